#include "world/KRTerrainChunkGrid.h"

#include <algorithm>

namespace {

int chunksAlong(int cells, int chunkSize)
{
    return (cells + chunkSize - 1) / chunkSize;
}

} // namespace

KRTerrainChunkGrid::KRTerrainChunkGrid(KRMapType type, int width, int height)
    : m_width(width), m_height(height), m_chunkSize(chunkSizeFor(type)),
      m_across(chunksAlong(width, m_chunkSize)), m_down(chunksAlong(height, m_chunkSize))
{
}

int KRTerrainChunkGrid::chunkSizeFor(KRMapType type)
{
    switch (type) {
    case KRMapType::Mega: return 64;
    case KRMapType::Mega2x: return 128;
    default: return 32;
    }
}

bool KRTerrainChunkGrid::isHugeMap(KRMapType type)
{
    return type == KRMapType::Mega || type == KRMapType::Mega2x;
}

KRTerrainTileRange KRTerrainChunkGrid::tilesOf(int chunkX, int chunkZ) const
{
    KRTerrainTileRange range;
    range.x0 = chunkX * m_chunkSize;
    range.z0 = chunkZ * m_chunkSize;
    range.columns = std::min(m_width, range.x0 + m_chunkSize) - range.x0;
    range.rows = std::min(m_height, range.z0 + m_chunkSize) - range.z0;
    return range;
}

std::size_t KRTerrainChunkGrid::geometryBytes(bool slim) const
{
    std::size_t bytes = 0;
    for (int chunkZ = 0; chunkZ < m_down; ++chunkZ) {
        for (int chunkX = 0; chunkX < m_across; ++chunkX) {
            const KRTerrainTileRange tiles = tilesOf(chunkX, chunkZ);
            const auto l = static_cast<std::size_t>(tiles.columns);
            const auto m = static_cast<std::size_t>(tiles.rows);
            bytes += slim ? (l + 1) * (m + 1) * 24 + l * m * 6 * 2 : l * m * 160 + l * m * 6 * 4;
        }
    }
    return bytes;
}
