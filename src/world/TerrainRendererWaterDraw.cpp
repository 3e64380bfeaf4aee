#include "world/TerrainRenderer.h"

#include "legacy/assets/V2MapFile.h"
#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "render/core/Frustum.h"
#include "render/core/KRRayVisibility.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRInstancedWater.h"
#include "world/KRTerrainFrameUniforms.h"

#include <glm/gtc/matrix_transform.hpp>

#include <iostream>

KRRhiFixedFunction TerrainRenderer::waterState(WaterDraw draw)
{
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.depth.compare = KRRhiCompare::Less;
    state.depth.write = draw != WaterDraw::EdgeSkirt;
    state.writeMask = 15;
    state.cull = 0;
    state.frontCounterClockwise = true;
    state.fill = 0;
    state.clipDistances = 0;
    state.alphaToCoverage = false;
    state.lineWidth = 1.0f;
    state.blend = draw != WaterDraw::OceanFloor && draw != WaterDraw::Rays;
    if (state.blend) {
        state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
        state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    }
    // Pulled towards the viewer so the water wins against the ground at the same depth on the shore.
    const bool biased = draw != WaterDraw::Editor && draw != WaterDraw::OceanFloor;
    state.depthBias = state.slopeBias = biased ? -1.0f : 0.0f;
    return state;
}

void TerrainRenderer::RenderWater()
{
    if (!editorMode) {
        RenderWater(nullptr, glm::mat4(1.0f));
        return;
    }
    if (!m_instancedWater || m_instancedWater->totalInstances() < 1 || !m_programs.waterEditor) return;
    m_device.cmd().clearScissor();
    KRRhiShaderProgram& p = *m_programs.waterEditor->program;
    p.setFloat("time", static_cast<float>(krClockSeconds()));
    p.setFloat("tileWidth", m_map->getTileLength());
    p.setVec4("oceanBorders", m_instancedWater->oceanBorders());
    p.setVec3("deathFocusPos", deathFocusPos);
    p.setFloat("deathFocusStrength", deathFocusStrength);
    p.setInt("basic_texture", 6);
    if (KRRhiTexture* textures = terrainTextureArray()) p.bindTexture("basic_texture", textures);
    KRViewDistanceManager::instance().applyToShader(&p);
    m_instancedWater->render(p, waterState(WaterDraw::Editor));
}

void TerrainRenderer::RenderWater(KRRhiTexture* reflectionTexture, const glm::mat4& reflectionVP)
{
    if (!m_instancedWater || m_instancedWater->totalInstances() < 1 || !m_programs.waterSurface) return;
    bindWaterSurfaceUniforms(m_programs.waterSurface.get(), reflectionTexture, reflectionVP);
    KRRhiShaderProgram& program = *m_programs.waterSurface->program;
    if (m_rays.rayVisibility) {
        waterRayVisibility ? waterRayVisibility->bind(program) : KRRayVisibility::clear(program);
    }
    m_instancedWater->renderCulled(program, Frustum::fromMatrix(frameMVP), waterState(WaterDraw::Surface));
}

void TerrainRenderer::RenderWaterRays(const Camera& camera, int stride)
{
    if (!m_instancedWater || m_instancedWater->totalInstances() < 1 || !m_programs.waterRays) return;
    KRRhiShaderProgram& program = *m_programs.waterRays->program;
    const glm::mat4 view = glm::lookAtRH(camera.position, camera.position + camera.forward, camera.up);
    const glm::mat4 mvp = camera.projection * view * frameModelMatrix;
    const auto now = static_cast<float>(krClockSeconds());
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::waterSurface(),
                                 frameValues(mvp, frameModelMatrix, camera, now));
    bindWaterSurfaceUniforms(m_programs.waterRays.get(), nullptr, glm::mat4(1.0f));
    program.setInt("rayReflectStride", stride);
    m_instancedWater->render(program, waterState(WaterDraw::Rays));
}

void TerrainRenderer::setWaterMapUniforms(const glm::vec4& skyColor)
{
    for (ShaderProgram* program : {m_programs.waterSurface.get(), m_programs.waterRays.get()}) {
        if (!program || !m_map) continue;
        KRRhiShaderProgram& p = *program->program;
        p.setFloat("terrainWidth", static_cast<float>(m_map->getWidth()));
        p.setFloat("terrainHeight", static_cast<float>(m_map->getHeight()));
        p.setFloat("tileWidth", m_map->getTileLength());
        p.setVec4("skyColor", skyColor);
    }
}

void TerrainRenderer::rebuildWater()
{
    if (!m_instancedWater) return;
    const std::vector<float> state = m_instancedWater->rebuild();
    if (!state.empty()) updateUnderwaterStateTexture(state);
}

void TerrainRenderer::updateUnderwaterStateTexture(const std::vector<float>& state)
{
    if (!m_underwaterState || !m_map) return;
    const std::size_t expected = std::size_t(m_map->getWidth()) * std::size_t(m_map->getHeight()) * 3;
    if (state.size() != expected) {
        std::cout << "[TerrainRenderer] underwater state rebuild has " << state.size() << " floats, expected "
                  << expected << "; kept the old state" << std::endl;
        return;
    }
    m_underwaterState->upload(0, 0, state.data(), state.size() * sizeof(float));
}
