// One GPU mesh of the terrain: a block of cells, or one extra ground mesh (chunkX -1).
#pragma once
#include "rhi/KRRhiDevice.h"

#include <cfloat>
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

struct KRTerrainChunk {
    std::unique_ptr<KRRhiBuffer> vertexBuffer;
    std::unique_ptr<KRRhiBuffer> indexBuffer;
    std::uint32_t indexCount = 0;
    std::uint32_t vertexCount = 0;
    KRRhiIndexFormat indexFormat = KRRhiIndexFormat::UInt32;
    bool slim = false;                 // vertices are KRTerrainSlimVertex
    glm::vec3 boundsMin{FLT_MAX};      // world box of the vertex positions
    glm::vec3 boundsMax{-FLT_MAX};
    int chunkX = 0, chunkZ = 0;        // a ground mesh has chunkX -1
};
