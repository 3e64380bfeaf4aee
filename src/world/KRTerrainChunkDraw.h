// Drawing terrain chunks and ground meshes: the fixed-function state of the ground pass, one
// indexed draw per chunk through the device's cached pipelines, and the culling test.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <optional>

#include <glm/vec3.hpp>

class KRRhiDevice;
class KRRhiShaderProgram;
struct Frustum;
struct KRTerrainChunk;

class KRTerrainChunkDraw {
public:
    // Depth tested and written, no blending, counter-clockwise front faces; back faces culled,
    // or for the reflection passes (clipped) front faces culled with two clip distances.
    static KRRhiFixedFunction groundState(bool clipped);
    // Draws the chunk with the program (slim or per-tile vertex layout by the chunk), with the
    // fixed-function state when given; a chunk without buffers or indices draws nothing.
    static void draw(KRRhiDevice& device, const KRTerrainChunk& chunk, KRRhiShaderProgram& program,
                     const std::optional<KRRhiFixedFunction>& state);
    // The chunk's box grown by a tile on every side is in the frustum, or the camera stands
    // over it (its height aside).
    static bool inView(const KRTerrainChunk& chunk, const Frustum& frustum, const glm::vec3& camera);
};
