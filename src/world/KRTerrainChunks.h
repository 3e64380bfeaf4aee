// The terrain's chunk meshes on the GPU and the extra ground meshes that map segments add.
// Building the grid computes the map's normals, builds every chunk (shared-grid chunks unless
// KR_TERRAIN_FAT_GEOMETRY is set, per-tile chunks then and for grids too large for 16-bit
// indices), writes each tile's ground level and slope and then the AI walkability flags.
#pragma once
#include "world/KRTerrainChunk.h"
#include "world/KRTerrainChunkGrid.h"
#include "world/KRTerrainMeshBuilder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class KRRhiDevice;
class V2MapFile;

class KRTerrainChunks {
public:
    // slimGeometry: false when KR_TERRAIN_FAT_GEOMETRY is set (see slimGeometryRequested).
    KRTerrainChunks(KRRhiDevice& device, std::shared_ptr<V2MapFile> map, bool slimGeometry);
    ~KRTerrainChunks();
    KRTerrainChunks(const KRTerrainChunks&) = delete;
    KRTerrainChunks& operator=(const KRTerrainChunks&) = delete;

    static bool slimGeometryRequested();   // KR_TERRAIN_FAT_GEOMETRY not set

    // Builds the whole grid with its normals, ground levels and walkability.
    void build();
    void buildChunk(int chunkX, int chunkZ);       // per-tile vertices, 32-bit indices
    void buildChunkSlim(int chunkX, int chunkZ);   // shared grid, 16-bit indices

    // Stores a mesh drawn like a per-tile chunk; returns its id (1, 2, ... never reused), or 0
    // without keeping anything when either list is empty. Removing an unknown id does nothing.
    int addGroundMesh(const std::vector<KRTerrainVertex>& vertices, const std::vector<std::uint32_t>& indices);
    void removeGroundMesh(int id);
    // Called after a ground mesh was added or removed (the ray scene rebuilds on it).
    void setGroundMeshesChanged(std::function<void()> callback) { m_groundMeshesChanged = std::move(callback); }

    const KRTerrainChunkGrid& grid() const { return m_grid; }
    int chunkSize() const { return m_grid.chunkSize(); }
    bool hugeMap() const { return m_hugeMap; }
    bool slimGeometry() const { return m_slimGeometry; }
    const std::vector<KRTerrainChunk>& chunks() const { return m_chunks; }
    const std::map<int, KRTerrainChunk>& groundMeshes() const { return m_groundMeshes; }
    const std::vector<glm::vec3>& normalCache() const { return m_builder.normals(); }
    // Frees the whole-map normals once set-up is over (logged with the freed size).
    void releaseNormalCache();
    // Recomputes them when they were released; every rebuild starts with this.
    void ensureNormalCache();

    // ---- rebuilding after terrain edits ----
    // Heights for every later rebuild (the edit overlay's); empty: the map's.
    void setHeightSource(KRTerrainMeshBuilder::HeightSource source) { m_builder.setHeightSource(std::move(source)); }
    void recomputeNormalsForRegion(int x0, int z0, int x1, int z1) { m_builder.recomputeNormalsForRegion(x0, z0, x1, z1); }
    // Rebuilds one chunk and the normals under it; a chunk outside the grid is ignored.
    void rebuildChunk(int chunkX, int chunkZ);

private:
    KRTerrainChunk& chunkAt(int chunkX, int chunkZ);
    void releaseChunks();
    void logGeometrySize() const;

    KRRhiDevice& m_device;
    std::shared_ptr<V2MapFile> m_map;
    KRTerrainChunkGrid m_grid;
    KRTerrainMeshBuilder m_builder;
    bool m_slimGeometry;
    bool m_hugeMap;
    std::vector<KRTerrainChunk> m_chunks;
    std::map<int, KRTerrainChunk> m_groundMeshes;
    int m_nextGroundMeshId = 1;
    std::function<void()> m_groundMeshesChanged;
};
