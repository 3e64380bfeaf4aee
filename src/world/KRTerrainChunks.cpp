#include "world/KRTerrainChunks.h"

#include "legacy/assets/V2MapFile.h"
#include "rhi/KRRhiDevice.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <glm/common.hpp>

namespace {

constexpr int maxSlimGridPoints = 65536;

template <typename Element>
std::unique_ptr<KRRhiBuffer> staticBufferOf(KRRhiDevice& device, int kind, const std::vector<Element>& elements,
                                            const char* label)
{
    KRRhiBufferDesc desc;
    desc.kind = kind;
    desc.usage = KRRhiBufferStatic;
    desc.size = elements.size() * sizeof(Element);
    return device.createBuffer(desc, elements.data(), label);
}

void resetChunk(KRTerrainChunk& chunk, int chunkX, int chunkZ, const KRTerrainMesh& mesh)
{
    chunk.chunkX = chunkX;
    chunk.chunkZ = chunkZ;
    chunk.boundsMin = mesh.boundsMin;
    chunk.boundsMax = mesh.boundsMax;
}

void releaseBuffers(KRTerrainChunk& chunk)
{
    chunk.indexBuffer.reset();
    chunk.vertexBuffer.reset();
}

} // namespace

KRTerrainChunks::KRTerrainChunks(KRRhiDevice& device, std::shared_ptr<V2MapFile> map, bool slimGeometry)
    : m_device(device), m_map(std::move(map)),
      m_grid(m_map->mapType, m_map->getWidth(), m_map->getHeight()), m_builder(*m_map),
      m_slimGeometry(slimGeometry), m_hugeMap(KRTerrainChunkGrid::isHugeMap(m_map->mapType))
{
}

KRTerrainChunks::~KRTerrainChunks()
{
    releaseChunks();
}

bool KRTerrainChunks::slimGeometryRequested()
{
    return std::getenv("KR_TERRAIN_FAT_GEOMETRY") == nullptr;
}

void KRTerrainChunks::releaseChunks()
{
    for (auto chunk = m_chunks.rbegin(); chunk != m_chunks.rend(); ++chunk) {
        releaseBuffers(*chunk);
    }
    m_chunks.clear();
}

void KRTerrainChunks::build()
{
    const int size = m_grid.chunkSize();
    std::cout << "[Chunked] Building terrain: " << m_grid.across() << "x" << m_grid.down() << " chunks (" << size
              << "x" << size << " tiles each)" << std::endl;
    m_builder.precomputeNormals();
    releaseChunks();
    m_chunks.resize(static_cast<std::size_t>(m_grid.chunkCount()));
    for (int chunkZ = 0; chunkZ < m_grid.down(); ++chunkZ) {
        for (int chunkX = 0; chunkX < m_grid.across(); ++chunkX) {
            m_slimGeometry ? buildChunkSlim(chunkX, chunkZ) : buildChunk(chunkX, chunkZ);
        }
    }
    logGeometrySize();
    m_builder.markWalkability();
}

KRTerrainChunk& KRTerrainChunks::chunkAt(int chunkX, int chunkZ)
{
    return m_chunks[static_cast<std::size_t>(chunkX + chunkZ * m_grid.across())];
}

void KRTerrainChunks::buildChunk(int chunkX, int chunkZ)
{
    const KRTerrainMesh mesh = m_builder.buildPerTile(m_grid.tilesOf(chunkX, chunkZ));
    KRTerrainChunk& chunk = chunkAt(chunkX, chunkZ);
    resetChunk(chunk, chunkX, chunkZ, mesh);
    chunk.indexCount = static_cast<std::uint32_t>(mesh.indices.size());
    chunk.vertexCount = static_cast<std::uint32_t>(mesh.vertices.size());
    chunk.indexFormat = KRRhiIndexFormat::UInt32;
    chunk.slim = false;
    chunk.vertexBuffer = staticBufferOf(m_device, KRRhiVertexData, mesh.vertices, "Terrain chunk vertices");
    chunk.indexBuffer = staticBufferOf(m_device, KRRhiIndexData, mesh.indices, "Terrain chunk indices");
}

void KRTerrainChunks::buildChunkSlim(int chunkX, int chunkZ)
{
    const KRTerrainTileRange tiles = m_grid.tilesOf(chunkX, chunkZ);
    if ((tiles.columns + 1) * (tiles.rows + 1) > maxSlimGridPoints) {
        std::cout << "[Chunked] Chunk grid " << tiles.columns + 1 << "x" << tiles.rows + 1
                  << " exceeds 16-bit index range; falling back to fat geometry" << std::endl;
        buildChunk(chunkX, chunkZ);
        return;
    }
    const KRTerrainMesh mesh = m_builder.buildSlim(tiles);
    KRTerrainChunk& chunk = chunkAt(chunkX, chunkZ);
    resetChunk(chunk, chunkX, chunkZ, mesh);
    chunk.indexCount = static_cast<std::uint32_t>(mesh.slimIndices.size());
    chunk.vertexCount = static_cast<std::uint32_t>(mesh.slimVertices.size());
    chunk.indexFormat = KRRhiIndexFormat::UInt16;
    chunk.slim = true;
    chunk.vertexBuffer = staticBufferOf(m_device, KRRhiVertexData, mesh.slimVertices, "Terrain slim chunk vertices");
    chunk.indexBuffer = staticBufferOf(m_device, KRRhiIndexData, mesh.slimIndices, "Terrain slim chunk indices");
}

void KRTerrainChunks::releaseNormalCache()
{
    const std::size_t bytes = m_builder.normals().size() * sizeof(glm::vec3);
    if (bytes == 0) return;
    m_builder.releaseNormals();
    std::cout << "[Terrain] Released normal cache (" << bytes / 1048576
              << " MiB); it will be recomputed on demand if the terrain is edited" << std::endl;
}

void KRTerrainChunks::ensureNormalCache()
{
    if (!m_builder.normals().empty()) return;
    std::cout << "[Terrain] Normal cache was released; recomputing for terrain edit" << std::endl;
    m_builder.precomputeNormals();
}

void KRTerrainChunks::rebuildChunk(int chunkX, int chunkZ)
{
    ensureNormalCache();
    if (chunkX < 0 || chunkZ < 0 || chunkX >= m_grid.across() || chunkZ >= m_grid.down() || m_chunks.empty()) return;
    releaseBuffers(chunkAt(chunkX, chunkZ));
    const KRTerrainTileRange tiles = m_grid.tilesOf(chunkX, chunkZ);
    m_builder.recomputeNormalsForRegion(tiles.x0, tiles.z0, tiles.x0 + tiles.columns, tiles.z0 + tiles.rows);
    m_builder.setUnclampedFarEdges(true);
    m_slimGeometry ? buildChunkSlim(chunkX, chunkZ) : buildChunk(chunkX, chunkZ);
    m_builder.setUnclampedFarEdges(false);
}

void KRTerrainChunks::logGeometrySize() const
{
    std::ostringstream mebibytes;
    mebibytes << std::fixed << std::setprecision(1)
              << static_cast<double>(m_grid.geometryBytes(m_slimGeometry)) / (1024.0 * 1024.0);
    std::cout << "[Chunked] Built " << m_chunks.size() << " terrain chunks; geometry " << mebibytes.str() << " MiB ("
              << (m_slimGeometry ? "shared grid, 16-bit indices" : "per-tile vertices, 32-bit indices") << ")"
              << std::endl;
}

int KRTerrainChunks::addGroundMesh(const std::vector<KRTerrainVertex>& vertices,
                                   const std::vector<std::uint32_t>& indices)
{
    if (vertices.empty() || indices.empty()) {
        return 0;
    }
    KRTerrainChunk mesh;
    for (const KRTerrainVertex& vertex : vertices) {
        mesh.boundsMin = glm::min(mesh.boundsMin, vertex.position);
        mesh.boundsMax = glm::max(mesh.boundsMax, vertex.position);
    }
    mesh.vertexBuffer = staticBufferOf(m_device, KRRhiVertexData, vertices, "Ground mesh vertices");
    mesh.indexBuffer = staticBufferOf(m_device, KRRhiIndexData, indices, "Ground mesh indices");
    mesh.indexCount = static_cast<std::uint32_t>(indices.size());
    mesh.vertexCount = static_cast<std::uint32_t>(vertices.size());
    mesh.chunkX = -1;
    const int id = m_nextGroundMeshId++;
    m_groundMeshes.emplace(id, std::move(mesh));
    if (m_groundMeshesChanged) {
        m_groundMeshesChanged();
    }
    return id;
}

void KRTerrainChunks::removeGroundMesh(int id)
{
    if (m_groundMeshes.erase(id) > 0 && m_groundMeshesChanged) {
        m_groundMeshesChanged();
    }
}
