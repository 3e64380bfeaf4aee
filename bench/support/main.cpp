// The entry point of every benchmark program: Google Benchmark's, with the ratio report.
#include "support/KRBenchRatioReporter.h"

int main(int argc, char** argv)
{
    return KRBenchRatioReporter::runMain(argc, argv);
}
