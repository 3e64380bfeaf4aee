// A GPU texture of 8-bit channels (1 to 4 a pixel) with a generated mip chain, for model,
// material and generated textures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;

class KRTextureRGBA {
public:
    // Uploads width x height pixels of `channels` bytes each (srgb: colour data is sRGB-encoded).
    // Throws std::invalid_argument when the pixels are fewer than the image needs; device errors pass on.
    KRTextureRGBA(KRRhiDevice& device, const std::vector<std::uint8_t>& pixels, int width, int height, int channels,
                  bool srgb);
    KRTextureRGBA(KRRhiDevice& device, const std::uint8_t* pixels, std::size_t length, int width, int height,
                  int channels, bool srgb);
    ~KRTextureRGBA();
    KRTextureRGBA(KRTextureRGBA&& other) noexcept;
    KRTextureRGBA& operator=(KRTextureRGBA&& other) noexcept;
    KRTextureRGBA(const KRTextureRGBA&) = delete;
    KRTextureRGBA& operator=(const KRTextureRGBA&) = delete;

    // Makes the texture anew from pixels of the stored size and uploads level 0.
    void uploadToGPU(KRRhiDevice& device, const std::uint8_t* pixels, int channels, bool srgb);
    // Sets the sampler to the unit and binds the texture when there is one.
    void bind(ShaderProgram& program, const std::string& sampler, int unit);
    // Level 0 as width x height x 4 bytes; empty without a texture or when it cannot be read.
    std::vector<std::uint8_t> readBackRGBA() const;

    KRRhiTexture* texture() const { return m_texture.get(); }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getChannels() const { return m_channels; }
    bool isSRGB() const { return m_srgb; }

private:
    std::unique_ptr<KRRhiTexture> m_texture;
    int m_width = 0;
    int m_height = 0;
    int m_channels = 4;
    bool m_srgb = false;
};
