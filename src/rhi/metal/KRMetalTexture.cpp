#include "rhi/metal/KRMetalTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "rhi/metal/KRMetalCommandList.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalFormats.h"

namespace {

int sourceBytesPerUnit(KRRhiFormat format)
{
    return krmetal::isDepth(format) ? 4 : KRRhiFormatBytesPerUnit(format);
}

int storedBytes(KRRhiFormat format)
{
    return krmetal::isDepth(format) ? 4 : krmetal::storedBytesPerUnit(format);
}

// Units of a rectangle: pixels, or 4x4 blocks of a compressed format.
KRMtlSize unitsOf(KRRhiFormat format, int width, int height)
{
    if (KRRhiFormatIsCompressed(format))
        return {(width + 3) / 4, (height + 3) / 4, 1};
    return {width, height, 1};
}

void convertRow(KRRhiFormat format, const std::uint8_t* source, std::uint8_t* destination, int units)
{
    if (krmetal::isDepth(format)) {
        for (int i = 0; i < units; ++i) {
            float depth = 0.0f;
            std::memcpy(&depth, source + i * 4, 4);
            depth = std::clamp(depth, 0.0f, 1.0f);
            std::memcpy(destination + i * 4, &depth, 4);
        }
    } else if (format == KRRhiFormat::RGB8 || format == KRRhiFormat::SRGB8) {
        for (int i = 0; i < units; ++i) {
            std::memcpy(destination + i * 4, source + i * 3, 3);
            destination[i * 4 + 3] = 255;
        }
    } else if (format == KRRhiFormat::RGB32F) {
        static constexpr float one = 1.0f;
        for (int i = 0; i < units; ++i) {
            std::memcpy(destination + i * 16, source + i * 12, 12);
            std::memcpy(destination + i * 16 + 12, &one, 4);
        }
    } else {
        std::memcpy(destination, source, static_cast<std::size_t>(units) * static_cast<std::size_t>(sourceBytesPerUnit(format)));
    }
}

float halfToFloat(std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float magnitude = 0.0f;
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa ? NAN : INFINITY;
    else
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

std::uint8_t unitToByte(float value)
{
    if (!(value == value))
        value = 0.0f;
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

bool readableAsRGBA8(KRRhiFormat format)
{
    switch (format) {
    case KRRhiFormat::R8: case KRRhiFormat::RG8: case KRRhiFormat::RGB8: case KRRhiFormat::RGBA8:
    case KRRhiFormat::SRGB8: case KRRhiFormat::SRGB8A8: case KRRhiFormat::RGBA16F: case KRRhiFormat::RGB32F:
    case KRRhiFormat::RGBA32F: return true;
    default: return false;
    }
}

void pixelToRGBA8(KRRhiFormat format, const std::uint8_t* source, std::uint8_t* rgba)
{
    switch (format) {
    case KRRhiFormat::R8: rgba[0] = source[0]; rgba[1] = 0; rgba[2] = 0; rgba[3] = 255; return;
    case KRRhiFormat::RG8: rgba[0] = source[0]; rgba[1] = source[1]; rgba[2] = 0; rgba[3] = 255; return;
    case KRRhiFormat::RGBA16F:
        for (int c = 0; c < 4; ++c) {
            std::uint16_t half = 0;
            std::memcpy(&half, source + c * 2, 2);
            rgba[c] = unitToByte(halfToFloat(half));
        }
        return;
    case KRRhiFormat::RGB32F:
    case KRRhiFormat::RGBA32F:
        for (int c = 0; c < 4; ++c) {
            float value = 0.0f;
            std::memcpy(&value, source + c * 4, 4);
            rgba[c] = unitToByte(value);
        }
        return;
    default: std::memcpy(rgba, source, 4); return;
    }
}

KRMtlTextureType textureType(const KRRhiTextureDesc& desc)
{
    const bool multisampled = desc.samples > 1;
    switch (desc.kind) {
    case KRRhiTexture2D: return multisampled ? KRMtlTextureType::Type2DMultisample : KRMtlTextureType::Type2D;
    case KRRhiTexture2DArray: return multisampled ? KRMtlTextureType::Type2DMultisampleArray : KRMtlTextureType::Type2DArray;
    case KRRhiTextureCube: return KRMtlTextureType::TypeCube;
    case KRRhiTexture3D: return KRMtlTextureType::Type3D;
    default: return KRMtlTextureType::Type2D;
    }
}

bool rendersInto(const KRRhiTextureDesc& desc)
{
    return (desc.usage & (KRRhiUsageColor | KRRhiUsageDepth)) != 0 || krmetal::isDepth(desc.format) || desc.samples > 1
        || (desc.kind != KRRhiTexture3D && !KRRhiFormatIsCompressed(desc.format));
}

} // namespace

int KRMetalTexture::mipCountFor(const KRRhiTextureDesc& desc)
{
    if (desc.samples > 1)
        return 1;
    if (desc.mipLevels != 0)
        return std::max(1, desc.mipLevels);
    int largest = std::max(desc.width, desc.height);
    if (desc.kind == KRRhiTexture3D)
        largest = std::max(largest, desc.depth);
    int levels = 1;
    while (largest > 1) {
        largest /= 2;
        ++levels;
    }
    return levels;
}

KRMtlTextureDescriptor KRMetalTexture::descriptor() const
{
    KRMtlTextureDescriptor descriptor;
    descriptor.type = textureType(m_desc);
    descriptor.pixelFormat = krmetal::pixelFormat(m_desc.format);
    descriptor.width = std::max(1, m_desc.width);
    descriptor.height = std::max(1, m_desc.height);
    descriptor.depth = m_desc.kind == KRRhiTexture3D ? std::max(1, m_desc.depth) : 1;
    descriptor.arrayLength = m_desc.kind == KRRhiTexture2DArray ? std::max(1, m_desc.depth) : 1;
    descriptor.mipmapLevelCount = m_mipCount;
    descriptor.sampleCount = std::max(1, m_desc.samples);
    descriptor.storage = KRMtlStorageMode::Private;
    descriptor.usage = rendersInto(m_desc) ? KRMtlUsageShaderRead | KRMtlUsageRenderTarget : KRMtlUsageShaderRead;
    return descriptor;
}

KRMetalTexture::KRMetalTexture(KRMetalDevice& device, const KRRhiTextureDesc& desc, const char* label)
    : m_device(device), m_desc(desc), m_label(label ? label : ""), m_mipCount(mipCountFor(desc))
{
    const KRMtlTextureDescriptor made = descriptor();
    m_texture = device.mtl().newTexture(made);
    if (!m_texture) {
        logRefusal(made);
        throw std::runtime_error("[Metal] texture refused: " + m_label);
    }
    if (!m_label.empty())
        m_texture->setLabel(m_label);
    m_sampler = device.states().samplerFor(desc.sampler);
}

void KRMetalTexture::logRefusal(const KRMtlTextureDescriptor& made) const
{
    std::printf("[Metal] texture %s: format %u %dx%dx%d layers %d mips %d samples %d was refused\n", m_label.c_str(),
                static_cast<unsigned>(made.pixelFormat), made.width, made.height, made.depth, made.arrayLength,
                made.mipmapLevelCount, made.sampleCount);
}

void KRMetalTexture::markUsed()
{
    m_usedSerial = m_device.submittedSerial() + 1;
}

bool KRMetalTexture::usedThisFrame() const
{
    return m_usedSerial == m_device.submittedSerial() + 1;
}

KRMtlBlitCommandEncoder& KRMetalTexture::orderedOrPrologueBlit()
{
    if (!usedThisFrame())
        return m_device.prologueBlit();
    markUsed();
    return m_device.commandList().blitEncoder();
}

void KRMetalTexture::upload(int mip, int layer, const void* data, std::size_t)
{
    if (!data || m_desc.samples >= 2)
        return;
    copyIn(mip, layer, 0, 0, std::max(1, m_desc.width >> mip), std::max(1, m_desc.height >> mip), data);
}

void KRMetalTexture::uploadRegion(int mip, int layer, int x, int y, int width, int height, const void* data, std::size_t)
{
    if (!data || width <= 0 || height <= 0 || m_desc.samples > 1)
        return;
    copyIn(mip, layer, x, y, width, height, data);
}

void KRMetalTexture::copyIn(int mip, int layer, int x, int y, int width, int height, const void* data)
{
    const KRMtlSize units = unitsOf(m_desc.format, width, height);
    const std::size_t sourcePitch = static_cast<std::size_t>(units.width) * static_cast<std::size_t>(sourceBytesPerUnit(m_desc.format));
    const std::size_t pitch = static_cast<std::size_t>(units.width) * static_cast<std::size_t>(storedBytes(m_desc.format));
    const std::size_t total = pitch * static_cast<std::size_t>(units.height);
    KRMetalDevice::UploadSlice slice = m_device.upload(total, 256);
    const auto* source = static_cast<const std::uint8_t*>(data);
    for (int row = 0; row < units.height; ++row)
        convertRow(m_desc.format, source + sourcePitch * static_cast<std::size_t>(row), slice.address + pitch * static_cast<std::size_t>(row), units.width);

    KRMtlBlitCommandEncoder::TextureRegion destination{m_texture, layer, mip, {x, y, 0}, {width, height, 1}, false};
    if (m_desc.kind == KRRhiTexture3D) {
        destination.slice = 0;
        destination.origin.z = layer;
    }
    destination.depthPlaneOnly = krmetal::hasStencil(m_texture->pixelFormat());
    orderedOrPrologueBlit().copyBufferToTexture({slice.buffer, slice.offset, pitch, total}, destination);
}

void KRMetalTexture::generateMips()
{
    if (m_mipCount <= 1 || m_desc.samples > 1)
        return;
    const KRRhiFormat format = m_desc.format;
    if (KRRhiFormatIsCompressed(format) || format == KRRhiFormat::RGBA8UI || krmetal::isDepth(format))
        return;
    const bool floats32 = format == KRRhiFormat::R32F || format == KRRhiFormat::RGB32F || format == KRRhiFormat::RGBA32F;
    if (floats32 && m_device.mtl().supports32BitFloatFiltering() != true) {
        std::printf("[Metal] %s: this GPU cannot filter 32-bit floats, so its mips stay empty\n", m_label.c_str());
        return;
    }
    orderedOrPrologueBlit().generateMipmaps(m_texture);
}

void KRMetalTexture::setSampler(const KRRhiSamplerDesc& sampler)
{
    m_desc.sampler = sampler;
    m_sampler = m_device.states().samplerFor(sampler);
}

bool KRMetalTexture::readbackRGBA8(int mip, int layer, void* destination, std::size_t capacity)
{
    if (!readableAsRGBA8(m_desc.format) || m_desc.samples > 1)
        return false;
    const int width = std::max(1, m_desc.width >> mip);
    const int height = std::max(1, m_desc.height >> mip);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (capacity < pixels * 4)
        return false;
    const std::size_t stored = static_cast<std::size_t>(storedBytes(m_desc.format));
    auto staging = m_device.mtl().newBuffer(stored * pixels, {});
    KRMtlBlitCommandEncoder::TextureRegion source{m_texture, layer, mip, {}, {width, height, 1}, false};
    if (m_desc.kind == KRRhiTexture3D) {
        source.slice = 0;
        source.origin.z = layer;
    }
    m_device.commandList().blitEncoder().copyTextureToBuffer(source, {staging, 0, stored * static_cast<std::size_t>(width), stored * pixels});
    markUsed();
    m_device.flush();
    const auto* bytes = static_cast<const std::uint8_t*>(staging->contents());
    auto* rgba = static_cast<std::uint8_t*>(destination);
    for (std::size_t i = 0; i < pixels; ++i)
        pixelToRGBA8(m_desc.format, bytes + i * stored, rgba + i * 4);
    return true;
}
