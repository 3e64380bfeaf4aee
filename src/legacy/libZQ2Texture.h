// A legacy float image: width x height RGBA pixels, rows in order.
#pragma once
#include <cstdint>
#include <vector>

namespace libZQ2 {

class Texture {
public:
    struct Pixel {
        float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    };

    std::uint32_t getWidth() const { return m_width; }
    std::uint32_t getHeight() const { return m_height; }
    std::vector<Pixel> getPixels() const { return m_pixels; }
    const std::vector<Pixel>& getPixelsInternal() const { return m_pixels; }

    // Copies width x height x 4 floats (r, g, b, a per pixel); ignored when a size is 0 or
    // there is no data.
    void setPixels(std::uint32_t width, std::uint32_t height, const float* rgba);

private:
    std::vector<Pixel> m_pixels;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
};

} // namespace libZQ2
