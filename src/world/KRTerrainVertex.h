// The two vertex formats of terrain geometry. The per-tile vertex carries its own texture
// coordinates and the cell's two texture ids (ground meshes use it too); the shared-grid vertex
// holds only position and normal, the terrain shader taking textures from the index maps.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

struct KRTerrainVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    std::uint32_t textureIds[2] = {0, 0};   // primary, secondary
};
static_assert(sizeof(KRTerrainVertex) == 40);

struct KRTerrainSlimVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};
static_assert(sizeof(KRTerrainSlimVertex) == 24);

// Built once on first use and shared: stride 40 with position, normal, uv and the two ids at
// locations 0..3, and stride 24 with position and normal at locations 0 and 1.
const KRRhiVertexLayout& terrainVertexLayout();
const KRRhiVertexLayout& terrainSlimVertexLayout();
