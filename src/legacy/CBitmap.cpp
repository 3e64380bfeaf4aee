#include "legacy/CBitmap.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Offsets in the header: the information header starts at byte 14.
constexpr std::size_t kWidthAt = 18, kHeightAt = 22, kBitCountAt = 28, kCompressionAt = 30;
// The biggest store SetBits makes (4 bytes a pixel).
constexpr std::uint64_t kMostPixels = 0x3FFFFFFFu;

void putLE(std::uint8_t* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t getLE(const std::uint8_t* at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

int lowestBit(std::uint32_t mask)
{
    return mask == 0 ? 0 : std::countr_zero(mask);
}

// A masked channel widened to 8 bits; freed low bits are filled with ones.
std::uint8_t unpackChannel(std::uint32_t texel, std::uint32_t mask)
{
    if (mask == 0) {
        return 0;
    }
    const int bits = std::popcount(mask);
    const std::uint32_t v = (texel & mask) >> lowestBit(mask);
    if (bits > 8) {
        return static_cast<std::uint8_t>(v >> (bits - 8));
    }
    return v == 0 ? 0 : static_cast<std::uint8_t>((v << (8 - bits)) | ((1u << (8 - bits)) - 1));
}

// An 8-bit channel narrowed or widened to the mask's bits and moved into place.
std::uint32_t packChannel(std::uint8_t c, std::uint32_t mask)
{
    if (mask == 0) {
        return 0;
    }
    const int bits = std::popcount(mask);
    std::uint32_t v = 0;
    if (bits < 8) {
        v = static_cast<std::uint32_t>(c) >> (8 - bits);
    } else if (c != 0) {
        v = (static_cast<std::uint32_t>(c) << (bits - 8)) | ((1u << (bits - 8)) - 1);
    }
    return (v << lowestBit(mask)) & mask;
}

std::uint32_t roundUpTo4(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>((bytes + 3) / 4 * 4);
}

std::vector<_BGRA> paletteFor(int bitsPerPixel)
{
    std::vector<_BGRA> palette;
    auto level = [](unsigned n, unsigned step) { return static_cast<std::uint8_t>(n == 0 ? 0 : step * n + step - 1); };
    if (bitsPerPixel == 8) {
        for (unsigned i = 0; i < 256; ++i) {
            palette.push_back({level(i >> 6, 64), level((i >> 3) & 7, 32), level(i & 7, 32), 255});
        }
    } else if (bitsPerPixel == 4) {
        static constexpr std::uint8_t reds[4] = {0, 127, 191, 255};
        for (unsigned i = 0; i < 16; ++i) {
            palette.push_back({static_cast<std::uint8_t>(i & 8 ? 255 : 0), static_cast<std::uint8_t>(i & 4 ? 255 : 0), reds[i & 3], 255});
        }
    } else if (bitsPerPixel == 1) {
        palette.push_back({0, 0, 0, 255});
        palette.push_back({255, 255, 255, 255});
    }
    return palette;
}

// The palette index of an RGBA pixel at 8, 4 or 1 bits.
unsigned paletteIndex(const std::uint8_t* rgba, int bitsPerPixel)
{
    const unsigned r = rgba[0], g = rgba[1], b = rgba[2];
    if (bitsPerPixel == 8) {
        return (r >> 5) | ((g >> 5) << 3) | ((b >> 6) << 6);
    }
    if (bitsPerPixel == 4) {
        return (r >> 6) | (g >= 128 ? 4 : 0) | (b >= 128 ? 8 : 0);
    }
    return (r + g + b) / 3 >= 128 ? 1 : 0;
}

} // namespace

CBitmap::CBitmap() = default;

int CBitmap::width() const
{
    return static_cast<std::int32_t>(getLE(&m_header[kWidthAt], 4));
}

int CBitmap::height() const
{
    return static_cast<std::int32_t>(getLE(&m_header[kHeightAt], 4));
}

std::uint32_t CBitmap::paddedRowBytes(int bitsPerPixel) const
{
    return roundUpTo4((static_cast<std::uint64_t>(bitsPerPixel) * static_cast<std::uint64_t>(std::abs(width())) + 7) / 8);
}

bool CBitmap::SetBits(const void* data, int width, int height, std::uint32_t redMask, std::uint32_t greenMask,
                      std::uint32_t blueMask, std::uint32_t alphaMask)
{
    const std::uint64_t count = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(width))) *
                                static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(height)));
    if (data == nullptr || count > kMostPixels) {
        return false;
    }
    m_header.fill(0);
    putLE(&m_header[kWidthAt], static_cast<std::uint32_t>(width), 4);
    putLE(&m_header[kHeightAt], static_cast<std::uint32_t>(height), 4);
    putLE(&m_header[kBitCountAt], 32, 2);
    putLE(&m_header[kCompressionAt], 3, 4);
    m_pixelCount = static_cast<std::uint32_t>(count);
    m_pixels.assign(static_cast<std::size_t>(count) * 4, 0);
    const int bits = std::popcount(redMask | greenMask | blueMask | alphaMask);
    const int texelBytes = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
    const auto* source = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t texel = getLE(source + i * static_cast<std::size_t>(texelBytes), texelBytes);
        m_pixels[i * 4] = unpackChannel(texel, redMask);
        m_pixels[i * 4 + 1] = unpackChannel(texel, greenMask);
        m_pixels[i * 4 + 2] = unpackChannel(texel, blueMask);
        m_pixels[i * 4 + 3] = unpackChannel(texel, alphaMask);
    }
    return true;
}

bool CBitmap::GetBits(void* output, std::uint32_t& length, std::uint32_t redMask, std::uint32_t greenMask,
                      std::uint32_t blueMask, std::uint32_t alphaMask, bool padRows) const
{
    const int texelBytes = (std::popcount(redMask | greenMask | blueMask | alphaMask) + 7) / 8;
    if (texelBytes > 4) {
        return false;
    }
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(texelBytes * std::abs(width()));
    const std::uint32_t rowsBytes = padRows ? roundUpTo4(rowBytes) : rowBytes;
    const std::uint32_t needed = rowsBytes * static_cast<std::uint32_t>(std::abs(height()));
    if (output == nullptr || length == 0) {
        length = roundUpTo4(rowBytes) * static_cast<std::uint32_t>(std::abs(height()));
        return true;
    }
    if (m_pixels.empty()) {
        length = 0;
        return true;
    }
    if (length < needed) {
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(output);
    std::size_t written = 0;
    const std::size_t rowPixels = static_cast<std::size_t>(std::abs(width()));
    for (std::size_t i = 0; i < m_pixelCount; ++i) {
        const std::uint8_t* p = &m_pixels[i * 4];
        const std::uint32_t packed = packChannel(p[0], redMask) | packChannel(p[1], greenMask) |
                                     packChannel(p[2], blueMask) | packChannel(p[3], alphaMask);
        putLE(out + written, packed, texelBytes);
        written += static_cast<std::size_t>(texelBytes);
        if (padRows && (i + 1) % rowPixels == 0) {
            for (; written % 4 != 0; ++written) {
                out[written] = 0;
            }
        }
    }
    length = static_cast<std::uint32_t>(written);
    return true;
}

bool CBitmap::GetBitsWithPalette(void* output, std::uint32_t& length, int bitsPerPixel, std::vector<_BGRA>& palette,
                                 bool noPalette, bool padRows) const
{
    if (bitsPerPixel > 16 || (bitsPerPixel != 8 && bitsPerPixel != 4 && bitsPerPixel != 1)) {
        return false;
    }
    const std::uint32_t rowBytes = paddedRowBytes(bitsPerPixel);
    if (output == nullptr || length == 0) {
        length = rowBytes * static_cast<std::uint32_t>(std::abs(height()));
        return true;
    }
    palette = noPalette ? std::vector<_BGRA>{} : paletteFor(bitsPerPixel);
    if (m_pixels.empty()) {
        length = 0;
        return true;
    }
    const std::size_t rowPixels = static_cast<std::size_t>(std::abs(width()));
    const std::size_t rows = static_cast<std::size_t>(std::abs(height()));
    const std::size_t packedRow = (static_cast<std::size_t>(bitsPerPixel) * rowPixels + 7) / 8;
    const std::size_t rowStride = padRows ? rowBytes : packedRow;
    if (length < rowStride * rows) {
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(output);
    std::memset(out, 0, rowStride * rows);
    const int perByte = 8 / bitsPerPixel;
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < rowPixels; ++x) {
            const unsigned index = paletteIndex(&m_pixels[(y * rowPixels + x) * 4], bitsPerPixel);
            const int slot = static_cast<int>(x % static_cast<std::size_t>(perByte));
            const int shift = 8 - bitsPerPixel * (slot + 1);   // the first pixel in the high bits
            out[y * rowStride + x / static_cast<std::size_t>(perByte)] |= static_cast<std::uint8_t>(index << shift);
        }
    }
    length = static_cast<std::uint32_t>(rowStride * rows);
    return true;
}

bool CBitmap::Save(const std::string& path, int bitsPerPixel) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        const int error = errno;
        std::printf("File failed to open: %s\n%s\n", path.c_str(), std::strerror(error));
        std::fflush(stdout);
        return false;
    }
    std::vector<std::uint8_t> image;
    std::vector<_BGRA> palette;
    std::uint32_t length = 0;
    if (bitsPerPixel == 32) {
        image = m_pixels;
    } else if (bitsPerPixel == 24 || bitsPerPixel == 16) {
        const std::uint32_t r = bitsPerPixel == 24 ? 0xFF0000 : 0xF800, g = bitsPerPixel == 24 ? 0xFF00 : 0x07E0;
        const std::uint32_t b = bitsPerPixel == 24 ? 0xFF : 0x001F;
        GetBits(nullptr, length, r, g, b, 0, true);
        image.resize(length);
        if (length > 0 && !GetBits(image.data(), length, r, g, b, 0, true)) {
            return false;
        }
        image.resize(length);
    } else if (bitsPerPixel < 16) {
        GetBitsWithPalette(nullptr, length, bitsPerPixel, palette, false, true);
        image.resize(length);
        if (!GetBitsWithPalette(image.data(), length, bitsPerPixel, palette, false, true)) {
            return false;
        }
        image.resize(length);
    } else {
        return false;
    }
    const std::uint32_t paletteBytes = static_cast<std::uint32_t>(palette.size() * 4);
    std::array<std::uint8_t, kHeaderBytes> header{};
    header[0] = 0x42;
    header[1] = 0x4D;
    putLE(&header[2], static_cast<std::uint32_t>(kHeaderBytes) + paletteBytes + static_cast<std::uint32_t>(image.size()), 4);
    putLE(&header[10], static_cast<std::uint32_t>(kHeaderBytes) + paletteBytes, 4);
    putLE(&header[14], 108, 4);
    putLE(&header[kWidthAt], static_cast<std::uint32_t>(std::abs(width())), 4);
    putLE(&header[kHeightAt], static_cast<std::uint32_t>(std::abs(height())), 4);
    putLE(&header[26], 1, 2);
    putLE(&header[kBitCountAt], static_cast<std::uint32_t>(bitsPerPixel), 2);
    putLE(&header[kCompressionAt], bitsPerPixel == 16 || bitsPerPixel == 32 ? 3 : 0, 4);
    putLE(&header[34], paddedRowBytes(bitsPerPixel) * static_cast<std::uint32_t>(std::abs(height())), 4);
    putLE(&header[38], 3780, 4);
    putLE(&header[42], 3780, 4);
    const std::uint32_t masks32[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    const std::uint32_t masks16[4] = {0xF800, 0x07E0, 0x001F, 0};
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t mask = bitsPerPixel == 32 ? masks32[i] : bitsPerPixel == 16 ? masks16[i] : 0;
        putLE(&header[54 + static_cast<std::size_t>(i) * 4], mask, 4);
    }
    file.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    for (const _BGRA& entry : palette) {
        const char bytes[4] = {static_cast<char>(entry.blue), static_cast<char>(entry.green), static_cast<char>(entry.red),
                               static_cast<char>(entry.alpha)};
        file.write(bytes, 4);
    }
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return true;
}
