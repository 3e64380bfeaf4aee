// Decoding of block-compressed images (BC1, BC3, BC4, BC5 as DDS FourCCs) back into RGBA8 pixels.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace KRBCDecode {

// One level of width x height texels as row-major RGBA8; empty when the FourCC is not "DXT1",
// "DXT5", "ATI1" or "ATI2", a size is below 1, or length is smaller than the level needs.
std::vector<std::uint8_t> decodeLevel(std::string_view fourCC, const std::uint8_t* data, std::size_t length, int width,
                                      int height);

// One 8-byte BC1 block into 16 RGBA8 texels (row by row). forceFourColour: always the
// four-colour mode (as the colour half of a BC3 block is).
void decodeBC1Block(const std::uint8_t* block, std::array<std::uint8_t, 64>& rgba, bool forceFourColour);

// One 8-byte BC4 block into 16 values (row by row).
void decodeBC4Block(const std::uint8_t* block, std::array<std::uint8_t, 16>& values);

} // namespace KRBCDecode
