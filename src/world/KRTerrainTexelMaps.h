// The per-cell lookup textures the terrain shader reads, built on the CPU from the map: the
// rotation code of each cell, its secondary texture id, and the seamless detail noise. Cell
// (x, y) of a W x H map is texel x + y * W.
#pragma once
#include "world/KRTerrainChunkGrid.h"

#include <array>
#include <cstdint>
#include <vector>

class V2MapFile;

struct KRTerrainRotationMap {
    std::vector<std::uint8_t> texels;        // direction 0..3, plus 4 on a rotated quad
    std::array<int, 8> codeCounts{};         // cells per code
};

class KRTerrainTexelMaps {
public:
    static constexpr int detailNoiseSide = 256;

    static KRTerrainRotationMap rotationMap(const V2MapFile& map);
    // The texels of a cell rectangle inside the map, row by row.
    static KRTerrainRotationMap rotationMap(const V2MapFile& map, const KRTerrainTileRange& cells);
    // RG8: the secondary texture id's low byte, then its high byte.
    static std::vector<std::uint8_t> secondaryIndexMap(const V2MapFile& map);
    static std::vector<std::uint8_t> secondaryIndexMap(const V2MapFile& map, const KRTerrainTileRange& cells);
    // R8, detailNoiseSide squared: two octaves of wrapping value noise (16- and 8-texel cells).
    static std::vector<std::uint8_t> detailNoise();
    // The material slot of each of the first 256 terrain textures (255 for none or out of
    // 0..254), packed as 16 elements of four little-endian 32-bit words: byte i is byte i % 4 of
    // word (i / 4) % 4 of element i / 16.
    static std::array<std::uint32_t, 64> surfaceMaterialSlots(const std::vector<int>& slots);
};
