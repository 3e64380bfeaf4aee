#include "legacy/libZQ2Texture.h"

namespace libZQ2 {

void Texture::setPixels(std::uint32_t width, std::uint32_t height, const float* rgba)
{
    if (width == 0 || height == 0 || rgba == nullptr) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(width) * height;
    m_pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_pixels[i] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
    }
    m_width = width;
    m_height = height;
}

} // namespace libZQ2
