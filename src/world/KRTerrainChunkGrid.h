// How a map's cells are cut into square chunks: 32 tiles a side, 64 on Mega and 128 on Mega2x
// maps; a side that is not a multiple gets a narrower last column and row of chunks. Chunks are
// row-major, index chunkX + chunkZ * across.
#pragma once
#include "legacy/KRMapType.h"

#include <cstddef>

struct KRTerrainTileRange {
    int x0 = 0, z0 = 0;      // first tile
    int columns = 0, rows = 0;
};

class KRTerrainChunkGrid {
public:
    KRTerrainChunkGrid(KRMapType type, int width, int height);

    static int chunkSizeFor(KRMapType type);
    static bool isHugeMap(KRMapType type);

    int chunkSize() const { return m_chunkSize; }
    int across() const { return m_across; }
    int down() const { return m_down; }
    int chunkCount() const { return m_across * m_down; }
    KRTerrainTileRange tilesOf(int chunkX, int chunkZ) const;
    // Bytes of vertices and indices of the whole grid, slim (shared 24-byte grid vertices and
    // 16-bit indices) or per-tile (four 40-byte vertices and six 32-bit indices a tile).
    std::size_t geometryBytes(bool slim) const;

private:
    int m_width, m_height;
    int m_chunkSize;
    int m_across, m_down;
};
