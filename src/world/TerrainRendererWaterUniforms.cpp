#include "world/TerrainRenderer.h"

#include "legacy/KRTerrainSurfaceMaterials.h"
#include "legacy/KRTerrainTextureSet.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRClock.h"
#include "render/core/KRViewerTorch.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRInstancedWater.h"
#include "world/KRWaterSwitches.h"
#include "world/core/KRShadowManager.h"

#include <algorithm>
#include <array>

namespace {

enum WaterUnit : int {
    surfaceMaterialUnit = 0,
    shadowUnit = 1,
    skyUnit = 2,
    heightmapUnit = 3,
    reflectionUnit = 4,
    terrainArrayUnit = 6,
    envCubemapUnit = 7,
    shoreDistanceUnit = 9,
    dynamicShadowUnit = 10,
    flowMapUnit = 11,
    envCubemapPrevUnit = 12,
    fogNoiseUnit = 13,
    fogFlowUnit = 14,
    creatureShadowUnit = 15,
};

// Gives the sampler its unit and binds the texture there when there is one.
void bindSampler(KRRhiShaderProgram& program, const char* name, int unit, KRRhiTexture* texture)
{
    program.setInt(name, unit);
    if (texture) program.bindTexture(name, texture);
}

} // namespace

void TerrainRenderer::bindWaterSurfaceUniforms(ShaderProgram* program, KRRhiTexture* reflectionTexture,
                                               const glm::mat4& reflectionVP)
{
    if (!program || !program->program || !m_map) return;
    KRRhiShaderProgram& p = *program->program;
    KRRhiTexture* sky = daySkyTexture();
    KRRhiTexture* heightmap = m_heightmap.texture();
    p.setFloat("time", static_cast<float>(krClockSeconds()));
    p.setFloat("tileWidth", m_map->getTileLength());
    p.setVec4("oceanBorders", m_instancedWater ? m_instancedWater->oceanBorders() : glm::vec4(0.0f));
    p.setVec3("deathFocusPos", deathFocusPos);
    p.setFloat("deathFocusStrength", deathFocusStrength);
    bindSampler(p, "basic_texture", terrainArrayUnit, terrainTextureArray());
    bindSampler(p, "skyTexture", skyUnit, sky);
    p.setFloat("cloudShadowStrength", m_appearance.cloudShadowStrength);
    bindSampler(p, "heightmapTexture", heightmapUnit, heightmap);
    p.setInt("hasHeightmap", heightmap ? 1 : 0);
    if (KRRhiTexture* shore = m_instancedWater ? m_instancedWater->shoreDistanceTexture() : nullptr) {
        bindSampler(p, "shoreDistanceTexture", shoreDistanceUnit, shore);
    }
    bindSampler(p, "reflectionTexture", reflectionUnit, reflectionTexture ? reflectionTexture : sky);
    p.setInt("hasReflection", reflectionTexture ? 1 : 0);
    p.setMat4("reflectionVP", reflectionVP);
    if (envCubemap) {
        bindSampler(p, "envCubemap", envCubemapUnit, envCubemap);
        bindSampler(p, "envCubemapPrev", envCubemapPrevUnit, envCubemapPrev ? envCubemapPrev : envCubemap);
        p.setFloat("envCubemapMix", envCubemapMix);
    }
    p.setInt("hasEnvCubemap", envCubemap ? 1 : 0);
    p.setFloat("reflectionBlend", reflectionBlend);
    p.setInt("reflectionIsUnderside", reflectionIsUnderside ? 1 : 0);
    p.setFloat("reflectionLodBias", reflectionLodBias);
    p.setInt("waterDebugMode", KRWaterSwitches::debugMode());
    p.setInt("hasSSR", 0);
    bindRefractionTextures(program);
    KRRhiTexture* flow = m_instancedWater ? m_instancedWater->flowMapTexture() : nullptr;
    if (flow) bindSampler(p, "flowMapTexture", flowMapUnit, flow);
    p.setInt("hasFlowMap", flow ? 1 : 0);
    m_fog.setupFogUniforms(&p, true, fogNoiseUnit, fogFlowUnit, -1);
    bindWaterSunShadows(program, sky);
    sendFlashlight(p, waterFlashlightShadowUnit);
    bindWaterSurfaceMaterials(program);
}

void TerrainRenderer::bindRefractionTextures(ShaderProgram* program)
{
    if (!program || !program->program) return;
    KRRhiShaderProgram& p = *program->program;
    KRRhiTexture* sky = daySkyTexture();
    const bool refraction = KRWaterSwitches::refraction() && sceneColorTex && sceneDepthTex;
    p.setInt("hasRefraction", refraction ? 1 : 0);
    p.setInt("hasSceneDepth", sceneDepthTex ? 1 : 0);
    bindSampler(p, "sceneColorTex", waterSceneColorUnit, refraction ? sceneColorTex : sky);
    bindSampler(p, "sceneDepthTex", waterSceneDepthUnit, sceneDepthTex ? sceneDepthTex : sky);
}

void TerrainRenderer::bindWaterSunShadows(ShaderProgram* program, KRRhiTexture* fallback)
{
    if (!program || !program->program) return;
    KRRhiShaderProgram& p = *program->program;
    p.setBool("enableShadows", sunShadowMap != nullptr);
    bindSampler(p, "shadowMap", shadowUnit, sunShadowMap ? sunShadowMap : fallback);
    if (sunShadowMap) {
        p.setMat4("lightSpaceMatrix", sunLightSpaceMatrix);
        p.setFloat("shadowDepthRange", sunShadowDepthRange);
    }
    p.setVec3("rayLightDirection", rayLightDirection);
    bindRayReflectionInputs(p);
    p.setBool("enableDynamicShadows", dynamicShadowMap != nullptr);
    bindSampler(p, "dynamicShadowMap", dynamicShadowUnit, dynamicShadowMap ? dynamicShadowMap : fallback);
    if (dynamicShadowMap) {
        p.setMat4("dynamicLightSpaceMatrix", dynamicLightSpaceMatrix);
        p.setFloat("dynamicShadowDepthRange", dynamicShadowDepthRange);
        p.setFloat("localShadowReplacesStatic", localShadowReplacesStatic ? 1.0f : 0.0f);
    }
    bindSampler(p, "creatureShadowMap", creatureShadowUnit, fallback);
    p.setBool("enableCreatureShadows", false);   // no creature shadow service yet
}

void TerrainRenderer::bindWaterSurfaceMaterials(ShaderProgram* program)
{
    if (!program || !program->program || !m_rsc) return;
    KRRhiShaderProgram& p = *program->program;
    if (!m_fog.fogMap()) p.setInt("fogMapTexture", heightmapUnit);
    if (!flashlightLit()) p.setInt("flashlightShadowMap", heightmapUnit);
    if (!envCubemap) {
        p.setInt("envCubemap", envCubemapUnit);
        p.setInt("envCubemapPrev", envCubemapPrevUnit);
    }
    // The shore distances, the flow map and the fog noise keep their units while they are missing,
    // so no sampler falls to unit 0 and its texture array.
    if (!m_instancedWater || !m_instancedWater->shoreDistanceTexture()) p.setInt("shoreDistanceTexture", shoreDistanceUnit);
    if (!m_instancedWater || !m_instancedWater->flowMapTexture()) p.setInt("flowMapTexture", flowMapUnit);
    if (!m_fog.fogNoiseLoaded()) {
        p.setInt("fogNoiseTexture", fogNoiseUnit);
        p.setInt("fogFlowTexture", fogFlowUnit);
    }
    const KRTerrainSurfaceMaterials& materials = m_rsc->terrainTextures().surfaceMaterials();
    KRRhiTexture* surfaceArray = materials.array();
    bindSampler(p, "surfaceMaterialTex", surfaceMaterialUnit, surfaceArray ? surfaceArray : terrainTextureArray());
    p.setInt("hasSurfaceMaterials", surfaceArray ? 1 : 0);
    if (surfaceArray) {
        std::array<int, waterMaterialSlots> slots;
        slots.fill(-1);
        const std::vector<int>& table = materials.slots();
        std::copy_n(table.begin(), std::min<std::size_t>(table.size(), slots.size()), slots.begin());
        p.setIntArray("surfaceMaterialSlot", slots.data(), waterMaterialSlots);
    }
}

bool TerrainRenderer::flashlightLit() const
{
    return m_appearance.flashlightEnabled && m_appearance.flashlightShadowManager != nullptr;
}

void TerrainRenderer::sendFlashlight(KRRhiShaderProgram& program, int shadowUnit) const
{
    if (!flashlightLit()) {
        program.setBool("enableFlashlight", false);
        return;
    }
    const KRShadowManager& manager = *m_appearance.flashlightShadowManager;
    KRViewerTorch::Source torch;
    torch.spaceMatrix = manager.flashlightSpaceMatrix;
    torch.position = manager.flashlightPosition;
    torch.direction = manager.flashlightDirection;
    torch.right = manager.flashlightRight;
    torch.beamSeparation = manager.flashlightBeamSeparation;
    torch.convergence = manager.flashlightConvergence;
    torch.coneAngleDegrees = manager.flashlightConeAngle;
    torch.outerAngleDegrees = manager.flashlightOuterAngle;
    torch.range = manager.flashlightRange;
    torch.brightness = manager.flashlightBrightness;
    torch.color = manager.flashlightColor;
    torch.shadowMap = manager.flashlightMap.texture.get();
    KRViewerTorch::applySource(program, torch, shadowUnit);
}
