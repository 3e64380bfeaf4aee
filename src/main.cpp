// The program's entry point.
#include "main/KRProgram.h"

int main(int argc, char** argv) { return KRProgram::run(argc, argv); }
