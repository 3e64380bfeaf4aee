#include "render/KRPuddleReflectionPass.h"

#include "platform/KRClock.h"
#include "platform/KRProfiler.h"
#include "render/core/KRRayVisibility.h"
#include "render/core/KRTerrainRayScene.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/TerrainRenderer.h"

#include <exception>
#include <iostream>

#include <glm/matrix.hpp>

namespace {

enum PuddleUnit : int { kSceneColourUnit = 0, kSceneDepthUnit = 1, kPuddleBaseUnit = 2, kHeightmapUnit = 3,
                        kEnvironmentUnit = 4, kEnvironmentPreviousUnit = 5 };

void bindUnit(KRRhiShaderProgram& program, const char* sampler, int unit, KRRhiTexture* texture)
{
    program.setInt(sampler, unit);
    program.bindTexture(sampler, texture);
}

// Blended over the scene, no depth, back faces culled.
KRRhiFixedFunction overlayState()
{
    KRRhiFixedFunction state;
    state.depth = {false, false, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    return state;
}

} // namespace

KRPuddleReflectionPass::KRPuddleReflectionPass(KRRhiDevice& device, std::filesystem::path shaderDirectory)
    : m_device(device), m_shaderDirectory(std::move(shaderDirectory))
{
    try {
        m_plainProgram = std::make_unique<ShaderProgram>(device, (m_shaderDirectory / "puddle_reflection.vs").generic_string(),
                                                         (m_shaderDirectory / "puddle_reflection.fs").generic_string(), "", "");
    } catch (const std::exception& error) {
        std::cout << "[Puddles] reflection shader failed: " << error.what() << std::endl;
    }
}

KRPuddleReflectionPass::~KRPuddleReflectionPass() = default;

std::int64_t KRPuddleReflectionPass::programKey(const TerrainRenderer& terrain)
{
    const KRTerrainRayScene* scene = terrain.rayScene();
    return terrain.tracesReflections() && scene != nullptr ? static_cast<std::int64_t>(scene->generation) + 1 : 0;
}

ShaderProgram* KRPuddleReflectionPass::pickProgram(TerrainRenderer& terrain)
{
    KRTerrainRayScene* scene = terrain.rayScene();
    if (!terrain.tracesReflections() || scene == nullptr) return m_plainProgram.get();
    if (scene->generation != m_boundGeneration) {
        m_boundGeneration = scene->generation;
        buildRayProgram(terrain);
    }
    if (!m_rayProgram) return m_plainProgram.get();
    KRRhiShaderProgram& program = *m_rayProgram->program;
    terrain.bindRayReflectionInputs(program);
    if (m_device.caps().rayQueriesMultisampled) return m_rayProgram.get();
    if (terrain.terrainRayVisibility != nullptr) {
        terrain.terrainRayVisibility->bind(program);
    } else {
        KRRayVisibility::clear(program);
    }
    return m_rayProgram.get();
}

void KRPuddleReflectionPass::buildRayProgram(TerrainRenderer& terrain)
{
    const char* defines = m_device.caps().rayQueriesMultisampled ? "#define USE_RAY_QUERY 1" : "#define USE_RAY_VISIBILITY 1";
    try {
        m_rayProgram = std::make_unique<ShaderProgram>(m_device, (m_shaderDirectory / "puddle_reflection.vs").generic_string(),
                                                       (m_shaderDirectory / "puddle_reflection.fs").generic_string(), "",
                                                       defines);
        terrain.rayScene()->bindTo(*m_rayProgram->program);
    } catch (const std::exception& error) {
        std::cout << "[Puddles] ray variant failed: " << error.what() << std::endl;
        m_rayProgram.reset();
    }
}

void KRPuddleReflectionPass::run(TerrainRenderer& terrain, const Frame& frame)
{
    const KRTerrainHeightmap& heightmap = terrain.heightmap();
    if (!m_plainProgram || frame.sceneColour == nullptr || frame.sceneDepth == nullptr ||
        heightmap.texture() == nullptr || heightmap.getMapWidth() < 1) {
        return;
    }
    const KRTerrainAppearance& look = terrain.appearance();
    const bool active = look.puddleFill > 0.0f && look.puddleBaseTexture != nullptr;
    const std::int64_t key = programKey(terrain);
    if (!active && key == m_lastKey) return;
    m_lastKey = key;
    KRProfileScope scope("Rendering_PuddleReflections");
    ShaderProgram* program = pickProgram(terrain);
    if (program == nullptr) return;
    setUniforms(*program, terrain, frame, active);
    draw(*program, active);
}

void KRPuddleReflectionPass::setUniforms(ShaderProgram& shader, TerrainRenderer& terrain, const Frame& frame,
                                         bool active) const
{
    KRRhiShaderProgram& program = *shader.program;
    const KRTerrainHeightmap& heightmap = terrain.heightmap();
    const KRTerrainAppearance& look = terrain.appearance();
    program.setMat4("view", terrain.viewMatrix);
    program.setMat4("projection", terrain.projectionMatrix);
    program.setMat4("invViewProjection", glm::inverse(terrain.projectionMatrix * terrain.viewMatrix));
    program.setVec3("cameraPos", terrain.cameraPosition);
    program.setVec2("mapSize", glm::vec2(static_cast<float>(heightmap.getMapWidth()), static_cast<float>(heightmap.getMapHeight())));
    program.setFloat("tileWidth", heightmap.getMapTileLength());
    program.setFloat("puddleFill", active ? look.puddleFill : 0.0f);
    program.setFloat("rainIntensity", look.rainIntensity);
    program.setFloat("time", static_cast<float>(krClockSeconds()));
    program.setInt("uPuddleBase", kPuddleBaseUnit);
    if (active) program.bindTexture("uPuddleBase", look.puddleBaseTexture);
    bindUnit(program, "heightmapTexture", kHeightmapUnit, heightmap.texture());
    bindUnit(program, "sceneColorTex", kSceneColourUnit, frame.sceneColour);
    bindUnit(program, "sceneDepthTex", kSceneDepthUnit, frame.sceneDepth);
    if (frame.environment != nullptr) {
        bindUnit(program, "envCubemap", kEnvironmentUnit, frame.environment);
        bindUnit(program, "envCubemapPrev", kEnvironmentPreviousUnit,
                 frame.environmentPrevious != nullptr ? frame.environmentPrevious : frame.environment);
    }
    program.setFloat("envCubemapMix", frame.environmentPrevious != nullptr ? frame.environmentMix : 1.0f);
    program.setInt("hasEnvCubemap", frame.environment != nullptr ? 1 : 0);
}

void KRPuddleReflectionPass::draw(ShaderProgram& program, bool active)
{
    KRRhiPipelineDesc pipeline;
    pipeline.program = program.program.get();
    pipeline.fixedFunction = overlayState();
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(pipeline));
    if (!active) cmd.setScissor(0, 0, 1, 1);
    cmd.draw(3, 1, 0);
    if (!active) cmd.clearScissor();
}
