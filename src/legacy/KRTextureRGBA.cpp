#include "legacy/KRTextureRGBA.h"

#include "legacy/KRTexture.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <stdexcept>

namespace {

KRRhiFormat formatFor(int channels, bool srgb)
{
    switch (channels) {
    case 1: return KRRhiFormat::R8;
    case 2: return KRRhiFormat::RG8;
    case 3: return srgb ? KRRhiFormat::SRGB8 : KRRhiFormat::RGB8;
    default: return srgb ? KRRhiFormat::SRGB8A8 : KRRhiFormat::RGBA8;
    }
}

} // namespace

KRTextureRGBA::KRTextureRGBA(KRRhiDevice& device, const std::vector<std::uint8_t>& pixels, int width, int height,
                             int channels, bool srgb)
    : KRTextureRGBA(device, pixels.data(), pixels.size(), width, height, channels, srgb)
{
}

KRTextureRGBA::KRTextureRGBA(KRRhiDevice& device, const std::uint8_t* pixels, std::size_t length, int width, int height,
                             int channels, bool srgb)
    : m_width(width), m_height(height), m_channels(channels), m_srgb(srgb)
{
    if (width < 1 || height < 1 || pixels == nullptr ||
        length < KRRhiMipSizeBytes(formatFor(channels, srgb), width, height)) {
        throw std::invalid_argument("KRTextureRGBA: " + std::to_string(length) + " bytes of pixels do not fill a " +
                                    std::to_string(width) + "x" + std::to_string(height) + " image of " +
                                    std::to_string(channels) + " channels");
    }
    uploadToGPU(device, pixels, channels, srgb);
}

KRTextureRGBA::~KRTextureRGBA() = default;

KRTextureRGBA::KRTextureRGBA(KRTextureRGBA&& other) noexcept
    : m_texture(std::move(other.m_texture)), m_width(other.m_width), m_height(other.m_height),
      m_channels(other.m_channels), m_srgb(other.m_srgb)
{
}

KRTextureRGBA& KRTextureRGBA::operator=(KRTextureRGBA&& other) noexcept
{
    if (this != &other) {
        m_texture = std::move(other.m_texture);
        m_width = other.m_width;
        m_height = other.m_height;
        m_channels = other.m_channels;
        m_srgb = other.m_srgb;
    }
    return *this;
}

void KRTextureRGBA::uploadToGPU(KRRhiDevice& device, const std::uint8_t* pixels, int channels, bool srgb)
{
    const bool nearest = KRTexture::s_forceNearestFiltering;
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture2D;
    desc.format = formatFor(channels, srgb);
    desc.width = m_width;
    desc.height = m_height;
    desc.depth = 1;
    desc.mipLevels = 0;
    desc.sampler.minFilter = desc.sampler.magFilter = nearest ? 0 : 1;
    desc.sampler.mipFilter = nearest ? 1 : 2;
    desc.sampler.maxAnisotropy = nearest ? 1.0f : 8.0f;
    desc.sampler.wrapS = desc.sampler.wrapT = desc.sampler.wrapR = 0;
    desc.sampler.maxLevel = -1;
    desc.sampler.compare = false;
    m_texture.reset();
    m_texture = device.createTexture(desc, "KRTextureRGBA");
    m_texture->upload(0, 0, pixels, static_cast<std::size_t>(KRRhiMipSizeBytes(desc.format, m_width, m_height)));
    m_texture->generateMips();
}

void KRTextureRGBA::bind(ShaderProgram& program, const std::string& sampler, int unit)
{
    program.program->setInt(sampler, unit);
    if (m_texture) {
        program.program->bindTexture(sampler, m_texture.get());
    }
}

std::vector<std::uint8_t> KRTextureRGBA::readBackRGBA() const
{
    if (!m_texture || m_width <= 0 || m_height <= 0) {
        return {};
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4, 0);
    if (!m_texture->readbackRGBA8(0, 0, pixels.data(), pixels.size())) {
        return {};
    }
    return pixels;
}
