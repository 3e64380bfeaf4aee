#include "world/KRTerrainTexelMaps.h"

#include "legacy/assets/V2MapFile.h"

#include <cmath>

namespace {

// The lattice hash, wrapping 32-bit arithmetic, mapped from (-1, 1] to (0, 1].
float latticeValue(std::int32_t key)
{
    const std::uint32_t k = static_cast<std::uint32_t>(key);
    const std::uint32_t n = (k << 13) ^ k;
    const std::uint32_t mixed = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
    const float v = 1.0f - static_cast<float>(mixed) / 1073741824.0f;
    return 0.5f * v + 0.5f;
}

float smoothstep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

// One octave over cells of cellSize texels, cellsAcross cells that wrap.
float octave(int x, int y, int cellSize, int cellsAcross, std::int32_t keyBase)
{
    const int cx = (x / cellSize) % cellsAcross;
    const int cy = (y / cellSize) % cellsAcross;
    const int nx = (cx + 1) % cellsAcross;
    const int ny = (cy + 1) % cellsAcross;
    const float fx = smoothstep(static_cast<float>(x % cellSize) / static_cast<float>(cellSize));
    const float fy = smoothstep(static_cast<float>(y % cellSize) / static_cast<float>(cellSize));
    const auto corner = [&](int i, int j) { return latticeValue(keyBase + j * 137 + i); };
    return mix(mix(corner(cx, cy), corner(nx, cy), fx), mix(corner(cx, ny), corner(nx, ny), fx), fy);
}

} // namespace

KRTerrainRotationMap KRTerrainTexelMaps::rotationMap(const V2MapFile& map)
{
    return rotationMap(map, KRTerrainTileRange{0, 0, map.getWidth(), map.getHeight()});
}

KRTerrainRotationMap KRTerrainTexelMaps::rotationMap(const V2MapFile& map, const KRTerrainTileRange& cells)
{
    KRTerrainRotationMap rotation;
    rotation.texels.reserve(static_cast<std::size_t>(cells.columns) * static_cast<std::size_t>(cells.rows));
    for (int z = cells.z0; z < cells.z0 + cells.rows; ++z) {
        for (int x = cells.x0; x < cells.x0 + cells.columns; ++x) {
            const int cell = x + z * map.getWidth();
            const int code = map.getTextureDirectionAt(cell) + (map.isQuadRotatedAt(cell) ? 4 : 0);
            rotation.texels.push_back(static_cast<std::uint8_t>(code));
            ++rotation.codeCounts[static_cast<std::size_t>(code)];
        }
    }
    return rotation;
}

std::vector<std::uint8_t> KRTerrainTexelMaps::secondaryIndexMap(const V2MapFile& map)
{
    return secondaryIndexMap(map, KRTerrainTileRange{0, 0, map.getWidth(), map.getHeight()});
}

std::vector<std::uint8_t> KRTerrainTexelMaps::secondaryIndexMap(const V2MapFile& map, const KRTerrainTileRange& cells)
{
    std::vector<std::uint8_t> texels;
    texels.reserve(static_cast<std::size_t>(cells.columns) * static_cast<std::size_t>(cells.rows) * 2);
    for (int z = cells.z0; z < cells.z0 + cells.rows; ++z) {
        for (int x = cells.x0; x < cells.x0 + cells.columns; ++x) {
            const auto id = static_cast<std::uint16_t>(map.getSecondaryTextureIDAt(x + z * map.getWidth()));
            texels.push_back(static_cast<std::uint8_t>(id & 0xFF));
            texels.push_back(static_cast<std::uint8_t>(id >> 8));
        }
    }
    return texels;
}

std::vector<std::uint8_t> KRTerrainTexelMaps::detailNoise()
{
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(detailNoiseSide * detailNoiseSide));
    for (int y = 0; y < detailNoiseSide; ++y) {
        for (int x = 0; x < detailNoiseSide; ++x) {
            const float a = octave(x, y, 16, 16, 0);
            const float b = octave(x, y, 8, 32, 13700 + 100);
            texels[static_cast<std::size_t>(x + y * detailNoiseSide)] =
                static_cast<std::uint8_t>((0.7f * a + 0.3f * b) * 255.0f);
        }
    }
    return texels;
}

std::array<std::uint32_t, 64> KRTerrainTexelMaps::surfaceMaterialSlots(const std::vector<int>& slots)
{
    std::array<std::uint8_t, 256> bytes;
    bytes.fill(255);
    for (std::size_t i = 0; i < slots.size() && i < bytes.size(); ++i) {
        if (slots[i] >= 0 && slots[i] <= 254) {
            bytes[i] = static_cast<std::uint8_t>(slots[i]);
        }
    }
    std::array<std::uint32_t, 64> words{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
    }
    return words;
}
