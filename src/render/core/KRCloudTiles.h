// The images the cloud march reads: the blue-noise tile that jitters its steps and the density
// tiles that shape a layer. A missing image is logged and leaves its tile absent.
#pragma once
#include <filesystem>
#include <memory>

class KRRhiDevice;
class KRRhiTexture;

class KRCloudTiles {
public:
    static constexpr const char* kBlueNoisePath = "game/images/clouds/blue_noise_64.png";

    // One 8-bit channel, square, nearest and repeating; null (and a log line) when the image is
    // missing or not square.
    static std::unique_ptr<KRRhiTexture> loadBlueNoise(KRRhiDevice& device, const std::filesystem::path& runtimeFolder);
    // Grey and alpha as red and green, with a full trilinear mip chain, repeating; null (and a log
    // line naming the layer) when the image does not load.
    static std::unique_ptr<KRRhiTexture> loadDensity(KRRhiDevice& device, const std::filesystem::path& path, std::size_t layer);
};
