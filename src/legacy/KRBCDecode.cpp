#include "legacy/KRBCDecode.h"

namespace KRBCDecode {

namespace {

struct Colour {
    int r, g, b;
};

Colour widen565(unsigned value)
{
    const unsigned r = (value >> 11) & 31, g = (value >> 5) & 63, b = value & 31;
    return {static_cast<int>((r << 3) | (r >> 2)), static_cast<int>((g << 2) | (g >> 4)),
            static_cast<int>((b << 3) | (b >> 2))};
}

// The 64-bit little-endian word of bytes [first, first + count).
std::uint64_t littleEndian(const std::uint8_t* bytes, int first, int count)
{
    std::uint64_t word = 0;
    for (int i = count - 1; i >= 0; --i) {
        word = (word << 8) | bytes[first + i];
    }
    return word;
}

// Texels of a decoded block go to the image, skipping those outside it.
void placeBlock(std::vector<std::uint8_t>& image, int width, int height, int blockX, int blockY,
                const std::array<std::uint8_t, 64>& texels)
{
    for (int row = 0; row < 4; ++row) {
        const int y = blockY * 4 + row;
        for (int column = 0; column < 4; ++column) {
            const int x = blockX * 4 + column;
            if (x >= width || y >= height) {
                continue;
            }
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            for (int channel = 0; channel < 4; ++channel) {
                image[at + channel] = texels[static_cast<std::size_t>(row * 4 + column) * 4 + channel];
            }
        }
    }
}

int blockBytes(std::string_view fourCC)
{
    if (fourCC == "DXT1" || fourCC == "ATI1") {
        return 8;
    }
    if (fourCC == "DXT5" || fourCC == "ATI2") {
        return 16;
    }
    return 0;
}

void decodeBlock(std::string_view fourCC, const std::uint8_t* block, std::array<std::uint8_t, 64>& texels)
{
    std::array<std::uint8_t, 16> first{}, second{};
    if (fourCC == "DXT1") {
        decodeBC1Block(block, texels, false);
        return;
    }
    if (fourCC == "DXT5") {
        decodeBC4Block(block, first);
        decodeBC1Block(block + 8, texels, true);
        for (int i = 0; i < 16; ++i) {
            texels[static_cast<std::size_t>(i) * 4 + 3] = first[static_cast<std::size_t>(i)];
        }
        return;
    }
    decodeBC4Block(block, first);
    if (fourCC == "ATI2") {
        decodeBC4Block(block + 8, second);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        texels[i * 4] = first[i];
        texels[i * 4 + 1] = second[i];
        texels[i * 4 + 2] = 0;
        texels[i * 4 + 3] = 255;
    }
}

} // namespace

void decodeBC1Block(const std::uint8_t* block, std::array<std::uint8_t, 64>& rgba, bool forceFourColour)
{
    const unsigned p = static_cast<unsigned>(littleEndian(block, 0, 2));
    const unsigned q = static_cast<unsigned>(littleEndian(block, 2, 2));
    const Colour a = widen565(p), b = widen565(q);
    std::array<std::array<int, 4>, 4> palette{};
    palette[0] = {a.r, a.g, a.b, 255};
    palette[1] = {b.r, b.g, b.b, 255};
    if (forceFourColour || q < p) {
        palette[2] = {(2 * a.r + b.r + 1) / 3, (2 * a.g + b.g + 1) / 3, (2 * a.b + b.b + 1) / 3, 255};
        palette[3] = {(a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3, 255};
    } else {
        palette[2] = {(a.r + b.r) >> 1, (a.g + b.g) >> 1, (a.b + b.b) >> 1, 255};
        palette[3] = {0, 0, 0, 0};
    }
    const std::uint64_t indices = littleEndian(block, 4, 4);
    for (std::size_t texel = 0; texel < 16; ++texel) {
        const auto& colour = palette[(indices >> (texel * 2)) & 3];
        for (std::size_t channel = 0; channel < 4; ++channel) {
            rgba[texel * 4 + channel] = static_cast<std::uint8_t>(colour[channel]);
        }
    }
}

void decodeBC4Block(const std::uint8_t* block, std::array<std::uint8_t, 16>& values)
{
    const int a = block[0], b = block[1];
    std::array<int, 8> palette{a, b, 0, 0, 0, 0, 0, 0};
    if (b < a) {
        for (int i = 1; i <= 6; ++i) {
            palette[static_cast<std::size_t>(i) + 1] = ((7 - i) * a + i * b + 3) / 7;
        }
    } else {
        for (int i = 1; i <= 4; ++i) {
            palette[static_cast<std::size_t>(i) + 1] = ((5 - i) * a + i * b + 2) / 5;
        }
        palette[6] = 0;
        palette[7] = 255;
    }
    const std::uint64_t indices = littleEndian(block, 2, 6);
    for (std::size_t texel = 0; texel < 16; ++texel) {
        values[texel] = static_cast<std::uint8_t>(palette[(indices >> (texel * 3)) & 7]);
    }
}

std::vector<std::uint8_t> decodeLevel(std::string_view fourCC, const std::uint8_t* data, std::size_t length, int width,
                                      int height)
{
    const int bytesPerBlock = blockBytes(fourCC);
    if (bytesPerBlock == 0 || width < 1 || height < 1 || data == nullptr) {
        return {};
    }
    const std::uint64_t across = (static_cast<std::uint64_t>(width) + 3) / 4;
    const std::uint64_t down = (static_cast<std::uint64_t>(height) + 3) / 4;
    if (length < across * down * static_cast<std::uint64_t>(bytesPerBlock)) {
        return {};
    }
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    std::array<std::uint8_t, 64> texels{};
    const std::uint8_t* block = data;
    for (std::uint64_t y = 0; y < down; ++y) {
        for (std::uint64_t x = 0; x < across; ++x, block += bytesPerBlock) {
            decodeBlock(fourCC, block, texels);
            placeBlock(image, width, height, static_cast<int>(x), static_cast<int>(y), texels);
        }
    }
    return image;
}

} // namespace KRBCDecode
