// tarvok-fog-images <runtime folder>: writes the fog noise and fog flow images into the folder
// (game/images/particles/); the program's runtime/vkr holds the ones this writes.
#include "FogFieldImages.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: tarvok-fog-images <runtime folder>\n";
        return 2;
    }
    const std::string problem = FogFieldImages::writeTo(argv[1]);
    if (!problem.empty()) {
        std::cerr << "tarvok-fog-images: " << problem << "\n";
        return 1;
    }
    std::cout << "Fog images written below " << argv[1] << "\n";
    return 0;
}
