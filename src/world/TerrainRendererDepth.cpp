// The terrain drawn into depth targets: the light's shadow maps (the sun's and the flashlight's,
// culled to the light's square when asked) and the camera's depth prepass of the ray visibility
// phase, culled as the main view culls.
#include "world/TerrainRenderer.h"

#include "platform/Camera.h"
#include "render/core/Frustum.h"
#include "rhi/ShaderProgram.h"
#include "world/KRTerrainChunkDraw.h"

#include <glm/gtc/matrix_transform.hpp>

int TerrainRenderer::RenderChunksToDepth(const glm::mat4& lightSpaceMatrix, bool depthBias, bool cullToLight)
{
    if (!m_programs.terrainShadowDepth) return 0;
    KRRhiShaderProgram& program = *m_programs.terrainShadowDepth->program;
    program.setMat4("lightSpaceMatrix", lightSpaceMatrix);
    const KRRhiFixedFunction state = KRTerrainChunkDraw::depthState(depthBias);
    const auto seen = [&](const KRTerrainChunk& chunk) {
        return !cullToLight || KRTerrainChunkDraw::inLightBox(lightSpaceMatrix, chunk.boundsMin, chunk.boundsMax);
    };
    int drawn = 0;
    for (const KRTerrainChunk& chunk : m_chunks->chunks()) {
        if (!chunk.vertexBuffer || chunk.indexCount == 0 || !seen(chunk)) continue;
        KRTerrainChunkDraw::draw(m_device, chunk, program, state);
        ++drawn;
    }
    for (const auto& [id, mesh] : m_chunks->groundMeshes()) {
        if (!seen(mesh)) continue;
        KRTerrainChunkDraw::draw(m_device, mesh, program, state);
        ++drawn;
    }
    return drawn;
}

void TerrainRenderer::RenderToFlashlightShadowMap(ShaderProgram*, const glm::mat4& lightSpaceMatrix)
{
    RenderChunksToDepth(lightSpaceMatrix, false, true);
}

int TerrainRenderer::RenderChunksToCameraDepth(const Camera& camera, ShaderProgram& program)
{
    KRRhiShaderProgram& native = *program.program;
    const glm::mat4 view = glm::lookAtRH(camera.position, camera.position + camera.forward, camera.up);
    native.setMat4("lightSpaceMatrix", camera.projection * view);
    const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
    const KRRhiFixedFunction state = KRTerrainChunkDraw::depthState(false);
    int drawn = 0;
    const auto drawSeen = [&](const KRTerrainChunk& chunk) {
        if (!KRTerrainChunkDraw::inView(chunk, frustum, camera.position)) return;
        KRTerrainChunkDraw::draw(m_device, chunk, native, state);
        ++drawn;
    };
    for (const KRTerrainChunk& chunk : m_chunks->chunks()) {
        if (chunk.vertexBuffer && chunk.indexCount > 0) drawSeen(chunk);
    }
    for (const auto& [id, mesh] : m_chunks->groundMeshes()) drawSeen(mesh);
    return drawn;
}
