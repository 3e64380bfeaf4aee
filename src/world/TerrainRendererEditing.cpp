// Terrain editing: rebuilding the chunks an edit overlay marked dirty from its heights, and
// refreshing what the shaders read per cell (heights, texture rotation, secondary ids and the
// texture index map) over the edited rectangle so that every edit, undo and redo shows at once.
#include "world/TerrainRenderer.h"

#include "legacy/assets/V2MapFile.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/KRTerrainTexelMaps.h"

#include <algorithm>
#include <iostream>

void TerrainRenderer::bindModificationSystem(KRTerrainModificationSystem* system)
{
    m_modificationSystem = system;
    if (!system) {
        m_chunks->setHeightSource({});
        m_heightmap.setHeightSource({});
        return;
    }
    m_chunks->setHeightSource([this](int x, int z) { return getModifiedHeightAt(x, z); });
    m_heightmap.setHeightSource([this](int x, int z) {
        return m_modificationSystem->isModified(x, z) ? getModifiedHeightAt(x, z)
                                                      : m_map->getTerrainHeightAt(x + z * m_map->getWidth());
    });
}

float TerrainRenderer::getModifiedHeightAt(int x, int z) const
{
    if (m_modificationSystem && m_modificationSystem->isModified(x, z)) {
        return static_cast<float>(m_modificationSystem->getModifiedHeight(x, z)) * m_map->getHeightmapScale();
    }
    return m_map->getHeightAt(x + z * m_map->getWidth());
}

void TerrainRenderer::rebuildChunk(int chunkX, int chunkZ)
{
    const int size = m_chunks->chunkSize();
    m_chunks->rebuildChunk(chunkX, chunkZ);
    if (chunkX < 0 || chunkZ < 0 || chunkX >= m_chunks->grid().across() || chunkZ >= m_chunks->grid().down()) return;
    refreshEditedRegion(chunkX * size, chunkZ * size, (chunkX + 1) * size, (chunkZ + 1) * size);
}

void TerrainRenderer::rebuildChunks(const std::set<std::pair<int, int>>& dirty)
{
    if (dirty.empty()) return;
    m_chunks->ensureNormalCache();
    if (m_chunks->chunks().empty() || m_chunks->normalCache().empty()) {
        std::cout << "[TerrainRenderer] rebuildChunks called but terrain is not in chunked mode" << std::endl;
        return;
    }
    int minX = dirty.begin()->first, maxX = minX, minZ = dirty.begin()->second, maxZ = minZ;
    for (const auto& [chunkX, chunkZ] : dirty) {
        minX = std::min(minX, chunkX);
        maxX = std::max(maxX, chunkX);
        minZ = std::min(minZ, chunkZ);
        maxZ = std::max(maxZ, chunkZ);
    }
    const int size = m_chunks->chunkSize();
    m_chunks->recomputeNormalsForRegion(minX * size, minZ * size, (maxX + 1) * size, (maxZ + 1) * size);
    refreshEditedRegion(minX * size, minZ * size, (maxX + 1) * size, (maxZ + 1) * size);
    for (const auto& [chunkX, chunkZ] : dirty) m_chunks->rebuildChunk(chunkX, chunkZ);
    std::cout << "[TerrainRenderer] Rebuilt " << dirty.size() << " chunks" << std::endl;
}

void TerrainRenderer::refreshEditedRegion(int x0, int z0, int x1, int z1)
{
    m_heightmap.refreshRegion(x0, z0, x1, z1);
    // A cell's hard-edge bits in the index map depend on its east and south neighbours.
    const int left = std::max(x0 - 1, 0), top = std::max(z0 - 1, 0);
    const int right = std::min(x1, m_map->getWidth()), bottom = std::min(z1, m_map->getHeight());
    if (right <= left || bottom <= top) return;
    uploadSurfaceMapsRegion({left, top, right - left, bottom - top});
}

void TerrainRenderer::uploadSurfaceMapsRegion(const KRTerrainTileRange& cells)
{
    const auto upload = [&cells](KRRhiTexture* texture, const std::vector<std::uint8_t>& texels) {
        if (texture) texture->uploadRegion(0, 0, cells.x0, cells.z0, cells.columns, cells.rows, texels.data(), texels.size());
    };
    upload(m_rotationMap.get(), KRTerrainTexelMaps::rotationMap(*m_map, cells).texels);
    if (m_secondaryIndexMap) upload(m_secondaryIndexMap.get(), KRTerrainTexelMaps::secondaryIndexMap(*m_map, cells));
    if (m_textureIndexMap) upload(m_textureIndexMap.get(), m_edges.indexMap(*m_map, cells).texels);
}
