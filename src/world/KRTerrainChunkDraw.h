// Drawing terrain chunks and ground meshes: the fixed-function state of the ground pass, one
// indexed draw per chunk through the device's cached pipelines, and the culling test.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <optional>

#include <glm/mat4x4.hpp>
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
    // Depth only passes: no culling or blending; the light's passes may ask for a depth bias
    // (constant 4, slope 2) against acne.
    static KRRhiFixedFunction depthState(bool bias);
    // Draws the chunk with the program (slim or per-tile vertex layout by the chunk), with the
    // fixed-function state when given; a chunk without buffers or indices draws nothing.
    static void draw(KRRhiDevice& device, const KRTerrainChunk& chunk, KRRhiShaderProgram& program,
                     const std::optional<KRRhiFixedFunction>& state);
    // The chunk's box grown by a tile on every side is in the frustum, or the camera stands
    // over it (its height aside).
    static bool inView(const KRTerrainChunk& chunk, const Frustum& frustum, const glm::vec3& camera);
    // The box's eight corners through the (orthographic) light matrix, x and y only, bound a
    // rectangle that overlaps the square -1..1, edges included; depth is not tested, and a box with
    // NaN corners passes.
    static bool inLightBox(const glm::mat4& lightSpace, const glm::vec3& boxMin, const glm::vec3& boxMax);
};
