// HD albedo chains of a map's terrain textures: BC1 DDS files named TEX000.dds, TEX001.dds, ... in
// the map's HD folder, which replace the upscaled legacy textures in the terrain array.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace KRTerrainHDChains {

// For each of textureCount textures, its chain (the file's complete levels, level 0 first) or an
// empty vector, and its level count. Returns the common size S of the accepted files, 0 when none
// was accepted (no folder, HD surface materials off, folder missing or no usable file).
int loadHDTerrainChains(const std::string& folder, int textureCount, std::vector<std::vector<std::uint8_t>>& chains,
                        std::vector<int>& levelCounts);

// "TEX%03d" followed by suffix and ".dds", else ".DDS"; empty when neither exists.
std::string findSidecar(const std::string& folder, int texture, const std::string& suffix);
// Levels of a full chain from side x side down to 1 x 1.
int mipLevelCount(int side);
// Side at least minimum, width equal to height, a power of two.
bool isSquarePowerOfTwo(std::uint32_t width, std::uint32_t height, std::uint32_t minimum);

} // namespace KRTerrainHDChains
