// The fog noise and fog flow images of the runtime folder, generated from a seed so that the
// same seed always gives the same pixels. Both are square RGBA8 images that tile without a seam:
// every lattice of the noise repeats exactly across the image.
//   noise: big billows in red, mid-scale structure in green, grain in blue, a second big-billow
//          field in alpha;
//   flow:  a curl (divergence-free) field in red and green, 128 meaning zero, a phase in blue and
//          grain in alpha.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class FogFieldImages {
public:
    static constexpr int kSide = 256;
    static constexpr std::uint32_t kSeed = 0x7a2f0c11u;
    static constexpr const char* kNoiseFile = "game/images/particles/fog_noise.png";
    static constexpr const char* kFlowFile = "game/images/particles/fog_flow.png";

    struct Image {
        int side = kSide;
        std::vector<std::uint8_t> rgba;   // side x side texels, row-major
    };

    static Image noise(std::uint32_t seed = kSeed);
    static Image flow(std::uint32_t seed = kSeed);

    // Writes both images below a runtime folder (kNoiseFile, kFlowFile); an empty string on
    // success, else what went wrong.
    static std::string writeTo(const std::filesystem::path& runtimeFolder, std::uint32_t seed = kSeed);
};
