// tarvok-navbake <map> <rsc> [out]: bakes the map's navigation data file (by default beside the
// map, with the extension ".navdata").
#include "KRNavBake.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: tarvok-navbake <map> <rsc> [out]\n";
        return 2;
    }
    const std::string out = argc == 4 ? argv[3] : KRNavBake::defaultOutput(argv[1]);
    const std::string problem = KRNavBake::bake(argv[1], argv[2], out);
    if (!problem.empty()) {
        std::cerr << "tarvok-navbake: " << problem << "\n";
        return 1;
    }
    std::cout << "[NavBake] Baked " << out << "\n";
    return 0;
}
