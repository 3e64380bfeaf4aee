// A Windows bitmap (BMP) writer over a store of 32-bit pixels (red, green, blue, alpha bytes,
// in the order given). Pixels come in through channel masks and go out as 32, 24 or 16 bits
// with masks, or as 8, 4 or 1 bits through a fixed palette.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One palette entry as a BMP colour table stores it.
struct _BGRA {
    std::uint8_t blue = 0, green = 0, red = 0, alpha = 0;
};

class CBitmap {
public:
    static constexpr std::size_t kHeaderBytes = 122;   // 14-byte file header and 108-byte version-4 header

    CBitmap();

    // Takes |width| x |height| packed little-endian texels whose size follows from the masks
    // together (up to 8 bits: 1 byte ... above 24: 4 bytes). False for null data.
    bool SetBits(const void* data, int width, int height, std::uint32_t redMask, std::uint32_t greenMask,
                 std::uint32_t blueMask, std::uint32_t alphaMask);
    // Packs the pixels with the masks into output (length bytes available); a null output or a
    // length of 0 asks for the size only. length receives the bytes written (or needed).
    bool GetBits(void* output, std::uint32_t& length, std::uint32_t redMask, std::uint32_t greenMask,
                 std::uint32_t blueMask, std::uint32_t alphaMask, bool padRows) const;
    // Palette indices of 8, 4 or 1 bits per pixel, with the palette unless noPalette.
    bool GetBitsWithPalette(void* output, std::uint32_t& length, int bitsPerPixel, std::vector<_BGRA>& palette,
                            bool noPalette, bool padRows) const;
    // Writes the file at 32, 24, 16, 8, 4 or 1 bits per pixel; false when it cannot.
    bool Save(const std::string& path, int bitsPerPixel) const;

    int width() const;
    int height() const;
    std::uint32_t pixelCount() const { return m_pixelCount; }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }   // RGBA, 4 bytes a pixel

private:
    std::uint32_t paddedRowBytes(int bitsPerPixel) const;

    std::array<std::uint8_t, kHeaderBytes> m_header{};
    std::vector<std::uint8_t> m_pixels;
    std::uint32_t m_pixelCount = 0;
};
