// tarvok-sample-world <folder>: writes the sample world into the folder.
#include "SampleWorld.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: tarvok-sample-world <folder>\n";
        return 2;
    }
    const std::string problem = SampleWorld::write(argv[1]);
    if (!problem.empty()) {
        std::cerr << "tarvok-sample-world: " << problem << "\n";
        return 1;
    }
    std::cout << "Sample world written to " << argv[1] << "\n";
    return 0;
}
