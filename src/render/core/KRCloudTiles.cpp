#include "render/core/KRCloudTiles.h"

#include <cstdint>
#include <vector>

#include <stb_image.h>

#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"

namespace {

struct CloudImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

CloudImage readImage(const std::filesystem::path& path, int channels)
{
    CloudImage image;
    int found = 0;
    stbi_uc* data = stbi_load(path.string().c_str(), &image.width, &image.height, &found, channels);
    if (data != nullptr && image.width > 0 && image.height > 0) {
        image.bytes.assign(data, data + static_cast<std::size_t>(image.width) * image.height * channels);
    } else {
        image.width = image.height = 0;
    }
    stbi_image_free(data);
    return image;
}

KRRhiTextureDesc tileDesc(KRRhiFormat format, const CloudImage& image)
{
    KRRhiTextureDesc desc;
    desc.format = format;
    desc.width = image.width;
    desc.height = image.height;
    desc.sampler.wrapS = desc.sampler.wrapT = 0;
    return desc;
}

} // namespace

std::unique_ptr<KRRhiTexture> KRCloudTiles::loadBlueNoise(KRRhiDevice& device, const std::filesystem::path& runtimeFolder)
{
    const std::filesystem::path path = runtimeFolder / kBlueNoisePath;
    const CloudImage image = readImage(path, 1);
    std::unique_ptr<KRRhiTexture> tile;
    if (image.width > 0 && image.width == image.height) {
        KRRhiTextureDesc desc = tileDesc(KRRhiFormat::R8, image);
        desc.sampler.minFilter = desc.sampler.magFilter = 0;
        tile = device.createTexture(desc, "Cloud blue noise");
    }
    if (!tile) {
        KRLogger::instance().stream(KRLogChannel::Console)
            << "[Sky] blue-noise tile not found or not square, the cloud march "
            << "jitters with white noise instead: " << path.string() << "\n";
        return nullptr;
    }
    tile->upload(0, 0, image.bytes.data(), image.bytes.size());
    return tile;
}

std::unique_ptr<KRRhiTexture> KRCloudTiles::loadDensity(KRRhiDevice& device, const std::filesystem::path& path, std::size_t layer)
{
    const CloudImage image = readImage(path, 2);
    std::unique_ptr<KRRhiTexture> tile;
    if (image.width > 0) {
        KRRhiTextureDesc desc = tileDesc(KRRhiFormat::RG8, image);
        desc.mipLevels = 0;
        desc.sampler.mipFilter = 2;
        tile = device.createTexture(desc, "Cloud density");
    }
    if (!tile) {
        KRLogger::instance().stream(KRLogChannel::Console)
            << "[Sky] cloud density tile not found, layer " << layer << " falls back to noise: " << path.string() << "\n";
        return nullptr;
    }
    tile->upload(0, 0, image.bytes.data(), image.bytes.size());
    tile->generateMips();
    return tile;
}
