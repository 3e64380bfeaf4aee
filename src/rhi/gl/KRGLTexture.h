// A texture of the OpenGL back end: creation per kind, uploads, mips, sampling state and RGBA8 readback.
#pragma once
#include <array>
#include <cstdint>

#include "rhi/KRRhiDevice.h"

class KRGLTexture final : public KRRhiTexture {
public:
    KRGLTexture(const KRRhiTextureDesc& desc, const char* label);
    ~KRGLTexture() override;
    KRGLTexture(const KRGLTexture&) = delete;
    KRGLTexture& operator=(const KRGLTexture&) = delete;

    const KRRhiTextureDesc& desc() const override { return m_desc; }
    void upload(int mip, int layer, const void* data, std::size_t bytes) override;
    void uploadRegion(int mip, int layer, int x, int y, int width, int height, const void* data, std::size_t bytes) override;
    void generateMips() override;
    void setSampler(const KRRhiSamplerDesc& sampler) override;
    // Only single-sampled 2D textures and layers of 2D arrays, of colour formats that read back
    // as normalised RGBA, at levels that hold storage.
    bool readbackRGBA8(int mip, int layer, void* destination, std::size_t capacity) override;

    std::uint64_t serial() const { return m_serial; }
    unsigned name() const { return m_name; }
    unsigned target() const { return m_target; }

private:
    void bind() const;
    void unbind() const;
    void applySampler();
    void growStaging(std::size_t bytes);
    // Whether GL holds the level at the size the description gives it, so a read fits the caller's buffer.
    bool levelHolds(int mip, int width, int height, int layers) const;
    void readLayer(int mip, int layer, int layers, std::size_t layerBytes, void* destination) const;
    void uploadLayered(const struct KRGLFormat& format, int mip, int layer, int width, int height, const void* data,
                       std::size_t bytes);

    KRRhiTextureDesc m_desc;
    std::uint64_t m_serial;
    unsigned m_name = 0;
    unsigned m_target;
    std::array<unsigned, 2> m_staging{0, 0};
    std::uint64_t m_stagingCapacity = 0;
    int m_stagingIndex = 0;
};
