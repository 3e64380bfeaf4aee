// The GPU side of KRTexture: the process-wide device, albedo uploads, compressed DDS textures
// and the shared neutral surface array.
#include "legacy/KRTexture.h"

#include "legacy/KRDDSFile.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

KRRhiDevice* g_device = nullptr;
bool g_formatSupportLogged = false;

std::unique_ptr<KRRhiTexture>& neutralArraySlot()
{
    static std::unique_ptr<KRRhiTexture> array;
    return array;
}

KRRhiFormat formatForFourCC(const std::string& fourCC)
{
    if (fourCC == "DXT1") {
        return KRRhiFormat::BC1;
    }
    if (fourCC == "DXT5") {
        return KRRhiFormat::BC3;
    }
    return fourCC == "ATI1" ? KRRhiFormat::BC4 : KRRhiFormat::BC5;
}

} // namespace

void KRTexture::setDevice(KRRhiDevice* device)
{
    if (device != g_device) {
        neutralArraySlot().reset();
    }
    g_device = device;
}

KRRhiDevice* KRTexture::device()
{
    return g_device;
}

KRRhiDevice& KRTexture::requireDevice()
{
    if (!g_device) {
        throw std::runtime_error("KRTexture::setDevice was not called");
    }
    return *g_device;
}

void KRTexture::logCompressedFormatSupport()
{
    if (g_formatSupportLogged || !g_device) {
        return;
    }
    g_formatSupportLogged = true;
    const KRRhiCaps& caps = g_device->caps();
    std::printf("[KRTexture] Block-compressed format support: BC1/BC3 (S3TC) %s, BC4/BC5 (RGTC) %s\n",
                caps.bcTextures ? "yes" : "NO", caps.rgtcTextures ? "yes" : "NO");
    std::fflush(stdout);
}

void KRTexture::ensureLoadedToGPU()
{
    requireDevice();
    if (!m_uploaded) {
        uploadLegacyImage();
    }
    const std::vector<PendingMap> pending = std::move(m_pending);
    m_pending.clear();
    for (const PendingMap& map : pending) {
        if (map.kind == MapKind::HD) {
            applyHDOverride(map.path);
        } else if (map.kind == MapKind::SurfaceArray) {
            applySurfaceArray(map.path, map.secondPath);
        } else {
            applyMap(map.kind, map.path);
        }
    }
}

void KRTexture::bind(ShaderProgram& program, const std::string& sampler, int unit)
{
    requireDevice();
    program.program->setInt(sampler, unit);
    if (m_albedo) {
        program.program->bindTexture(sampler, m_albedo.get());
    }
}

int KRTexture::maxMipLevel(int uploadWidth) const
{
    return m_alphaFlags && m_opaqueShare >= 0.0f ? alphaMaxMip(uploadWidth) : 12;
}

void KRTexture::uploadLegacyImage()
{
    if (m_staging.empty()) {
        m_staging = stagingImage();
    }
    const int scale = m_upscale >= 2 ? m_upscale : 1;
    const int width = m_width * scale, height = m_height * scale;
    if (m_alphaFlags && m_opaqueShare >= 0.0f) {
        const int level = static_cast<int>(std::floor(std::log2(std::max(1.0f, m_opaqueShare * static_cast<float>(width)))));
        if (level <= 11) {
            std::printf("[KRTexture] Alpha texture (%dx%d) opaque coverage %.1f%% — clamping max mip to %d\n", width,
                        height, m_opaqueShare * 100.0f, std::max(2, level));
            std::fflush(stdout);
        }
    }
    // Enlarged and cut-out images clamp at their edges; plain legacy images repeat.
    const std::vector<std::uint8_t> staging = std::move(m_staging);
    uploadAlbedoRGBA8(staging, width, height, scale > 1 || m_alphaFlags);
}

void KRTexture::uploadAlbedoRGBA8(const std::vector<std::uint8_t>& rgba, int width, int height, bool clamp)
{
    KRRhiDevice& device = requireDevice();
    m_staging.clear();
    m_staging.shrink_to_fit();
    m_uploaded = true;
    if (width < 1 || height < 1 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        m_albedo.reset();   // an empty image has nothing to sample
        return;
    }
    const bool nearest = m_nearest || s_forceNearestFiltering;
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture2D;
    desc.format = KRRhiFormat::RGBA8;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = 0;
    desc.sampler.minFilter = desc.sampler.magFilter = nearest ? 0 : 1;
    desc.sampler.mipFilter = nearest ? 1 : 2;
    desc.sampler.maxAnisotropy = nearest ? 1.0f : 16.0f;
    desc.sampler.wrapS = desc.sampler.wrapT = desc.sampler.wrapR = clamp ? 1 : 0;
    desc.sampler.maxLevel = maxMipLevel(width);
    m_albedo = device.createTexture(desc, "KRTexture");
    m_albedo->upload(0, 0, rgba.data(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    m_albedo->generateMips();
    m_uploadWidth = width;
    m_uploadHeight = height;
}

std::unique_ptr<KRRhiTexture> KRTexture::loadCompressedDDSTexture(const std::string& path, const std::string& label,
                                                                  KRRhiFormat* format)
{
    KRRhiDevice& device = requireDevice();
    KRDDSFile file;
    std::string error;
    if (!file.read(path, &error)) {
        std::printf("[KRTexture] %s DDS '%s' %s\n", label.c_str(), path.c_str(), error.c_str());
        std::fflush(stdout);
        return nullptr;
    }
    const int levels = file.levels();
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture2D;
    desc.format = formatForFourCC(file.fourCC);
    desc.width = file.levelWidth(0);
    desc.height = file.levelHeight(0);
    desc.mipLevels = levels;
    desc.sampler.minFilter = desc.sampler.magFilter = 1;
    desc.sampler.mipFilter = levels > 1 ? 2 : 0;
    desc.sampler.wrapS = desc.sampler.wrapT = desc.sampler.wrapR = 1;
    desc.sampler.maxAnisotropy = 16.0f;
    desc.sampler.maxLevel = levels - 1;
    std::unique_ptr<KRRhiTexture> texture = device.createTexture(desc, label.c_str());
    for (int level = 0; level < levels; ++level) {
        const auto data = file.levelData(level);
        texture->upload(level, 0, data.data(), data.size());
    }
    std::printf("[KRTexture] %s DDS applied: %s (%ux%u, %s, %d mips)\n", label.c_str(), path.c_str(), file.width,
                file.height, file.fourCC.c_str(), levels);
    std::fflush(stdout);
    if (format) {
        *format = desc.format;
    }
    return texture;
}

std::unique_ptr<KRRhiTexture> KRTexture::uploadMapRGBA8(const std::vector<std::uint8_t>& rgba, int width, int height,
                                                        const char* label, int layers)
{
    KRRhiTextureDesc desc;
    desc.kind = layers > 1 ? KRRhiTexture2DArray : KRRhiTexture2D;
    desc.format = KRRhiFormat::RGBA8;
    desc.width = width;
    desc.height = height;
    desc.depth = layers;
    desc.mipLevels = 0;
    desc.sampler.minFilter = desc.sampler.magFilter = 1;
    desc.sampler.mipFilter = 2;
    desc.sampler.wrapS = desc.sampler.wrapT = desc.sampler.wrapR = 1;
    desc.sampler.maxAnisotropy = 16.0f;
    std::unique_ptr<KRRhiTexture> texture = requireDevice().createTexture(desc, label);
    const std::size_t layerBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    for (int layer = 0; layer < layers; ++layer) {
        texture->upload(0, layer, rgba.data() + layerBytes * static_cast<std::size_t>(layer), layerBytes);
    }
    texture->generateMips();
    return texture;
}

KRRhiTexture& KRTexture::neutralSurfaceArray()
{
    requireDevice();
    std::unique_ptr<KRRhiTexture>& array = neutralArraySlot();
    if (!array) {
        const std::vector<std::uint8_t> texels = {255, 128, 0, 128, 128, 255, 128, 255};
        array = uploadMapRGBA8(texels, 1, 1, "NeutralSurfaceArray", 2);
    }
    return *array;
}
