// Makes a legacy texture of arbitrary pixels and size (two size bytes, a switch byte: bit 0 cut-out,
// bit 1 nearest, bits 2-3 the upscale factor; then the pixels, short data padded), which pads
// its cut-out edges and prepares and uploads its GPU image, then asks the transparency queries
// at coordinates taken from the input.
#include "fuzz_support.h"

#include "legacy/KRTexture.h"
#include "rhi/null/KRRhiNullDevice.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace {

// A coordinate from two input bytes, spread over a few repeats of the image either side of 0.
float coordinateOf(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    const int raw = (data[at % size] << 8) | data[(at + 1) % size];
    return static_cast<float>(raw - 32768) / 8192.0f;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    static KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRTexture::setDevice(&device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const int width = data[0] % 48;
    const int height = data[1] % 48;
    const bool alphaFlags = (data[2] & 1) != 0;
    const bool nearest = (data[2] & 2) != 0;
    const int upscale = (data[2] >> 2) & 3;
    std::vector<std::uint16_t> pixels((size - 3) / 2);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint16_t>(data[3 + 2 * i] | (data[4 + 2 * i] << 8));
    }
    KRTexture texture(pixels, pixels.size(), height, width, nearest, alphaFlags, upscale);
    texture.alphaMaxMip(texture.getWidth());
    for (std::size_t i = 0; i + 6 <= size && i < 48; i += 6) {
        const glm::vec2 a(coordinateOf(data, size, i), coordinateOf(data, size, i + 2));
        const glm::vec2 b(coordinateOf(data, size, i + 4), a.x);
        texture.isPixelTransparent(a);
        texture.computeTransparencyInUVTriangle(a, b, {a.y, b.x});
    }
    texture.ensureLoadedToGPU();
    return 0;
}
