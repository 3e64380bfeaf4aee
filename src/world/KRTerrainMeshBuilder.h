// Builds terrain chunk geometry on the CPU from a map's ground heights: the per-point normals of
// the whole map, shared-grid ("slim") chunks with 16-bit indices and per-tile ("fat") chunks
// with four vertices and 32-bit indices a tile. Every chunk build writes the ground level and
// slope of the tiles it covers back into the map; the walkability pass then reads those slopes.
//
// Height point (x, z) sits at the cell centre (16x + 8, h, 16z + 8). A tile's corners are A at
// (x, z), B at (x + 1, z), C at (x, z + 1) and D at (x + 1, z + 1), the neighbours clamped onto
// the last column and row (the map's last column and row are zero-width tiles). A tile splits
// into (A, D, B) and (A, C, D), or along B-C into (A, C, B) and (B, C, D) when its quad is rotated.
#pragma once
#include "world/KRTerrainChunkGrid.h"
#include "world/KRTerrainVertex.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class V2MapFile;

struct KRTerrainMesh {
    std::vector<KRTerrainSlimVertex> slimVertices;   // slim chunks
    std::vector<std::uint16_t> slimIndices;
    std::vector<KRTerrainVertex> vertices;           // per-tile chunks
    std::vector<std::uint32_t> indices;
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
};

class KRTerrainMeshBuilder {
public:
    static constexpr float walkableSlopeLimit = 35.0f;   // degrees; steeper tiles are not walkable

    // World height of height point (x, z); an edited map's heights come from its overlay.
    using HeightSource = std::function<float(int x, int z)>;

    explicit KRTerrainMeshBuilder(V2MapFile& map);

    // Heights for everything built after the call; empty: the map's ground heights.
    void setHeightSource(HeightSource source) { m_heightSource = std::move(source); }
    // Rebuilds lay the points past the last column and row one tile further out (heights still of
    // the last cell), where the start-up build leaves zero-width tiles.
    void setUnclampedFarEdges(bool on) { m_unclampedFarEdges = on; }

    // Texture coordinates of corners A, B, C, D for a texture direction (0..3; others as 0).
    static std::array<glm::vec2, 4> uvForDirection(int direction);

    // Fills the normal of every height point: the face normals of the tiles around it, summed
    // and normalised ((0, 1, 0) where they cancel or are all zero).
    void precomputeNormals();
    const std::vector<glm::vec3>& normals() const { return m_normals; }
    void releaseNormals();
    // Recomputes the normals of the cell rectangle [x0, x1) x [z0, z1) and a one-point ring around
    // it from the quads inside that area; each point weighs its quads' faces by how many of its
    // corners they cover (a corner A takes both triangles of its quad).
    void recomputeNormalsForRegion(int x0, int z0, int x1, int z1);

    // A shared-grid chunk over the tiles; the caller checks that its (columns + 1) x (rows + 1)
    // points fit 16-bit indices.
    KRTerrainMesh buildSlim(const KRTerrainTileRange& tiles);
    KRTerrainMesh buildPerTile(const KRTerrainTileRange& tiles);
    // The AI walkability flag of every cell: 1 on water or slopes above the limit, else 0.
    void markWalkability();

    // World position of height point (x, z) with the map's ground height there.
    glm::vec3 worldVertex(int x, int z) const;

private:
    struct Corners {
        glm::vec3 a, b, c, d;
    };
    Corners tileCorners(int x, int z) const;
    glm::vec3 edgePoint(int x, int z) const;
    int cell(int x, int z) const { return x + z * m_width; }
    glm::vec3 normalAt(int x, int z) const;
    void writeGroundLevel(int x, int z, const Corners& corners);
    void appendTile(KRTerrainMesh& mesh, int x, int z);

    V2MapFile& m_map;
    int m_width, m_height;
    std::vector<glm::vec3> m_normals;
    HeightSource m_heightSource;
    bool m_unclampedFarEdges = false;
};
