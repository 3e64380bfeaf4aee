#include "render/KRTerrainRenderPass.h"
#include "render/KRPhaseServices.h"

#include "hud/KRRadarSystem.h"
#include "render/KRRainOcclusionMap.h"
#include "render/core/KRPBRMaterial.h"
#include "rhi/KRRhiTypes.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"

#include <algorithm>

KRTerrainRenderPass::KRTerrainRenderPass(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

int KRTerrainRenderPass::lightAmplificationMode(const KRRadarSystem* radar)
{
    if (radar == nullptr || !radar->nightVisionUsable || radar->nightVisionHeldOff) return 0;
    const int mode = radar->visionMode();
    return mode == KRRadarSystem::VisionGreen || mode == KRRadarSystem::VisionBlackWhite ? mode : 0;
}

void KRTerrainRenderPass::run(const Frame& frame)
{
    TerrainRenderer* terrain = KRResolveService(m_dependencies.terrain);
    if (terrain == nullptr || KRResolveService(m_dependencies.resources) == nullptr || frame.camera == nullptr) return;
    terrain->cameraUnderwater = m_dependencies.playerUnderwater && m_dependencies.playerUnderwater();
    if (m_dependencies.terrainTransform != nullptr) terrain->Update(*m_dependencies.terrainTransform, *frame.camera, false);
    terrain->setRainIntensity(frame.rainIntensity);
    applyWeather(*terrain, frame);
    const int mode = lightAmplificationMode(KRResolveService(m_dependencies.radar));
    terrain->appearance().setLightAmplificationMode(mode);
    KRGeometry::s_global_light_amp_mode = std::clamp(mode, 0, 2);
    if (m_dependencies.flashlightShadows) m_dependencies.flashlightShadows(frame.time);
    if (!frame.drawGround) return;
    const bool flag = m_dependencies.groundFlag != nullptr && *m_dependencies.groundFlag;
    terrain->RenderWithShadows(*frame.camera, KRResolveService(m_dependencies.shadows), flag, nullptr);
}

void KRTerrainRenderPass::applyWeather(TerrainRenderer& terrain, const Frame& frame) const
{
    terrain.weatherVeil = frame.weatherVeil;
    terrain.weatherVeilTint = frame.weatherVeilTint;
    KRPBRMaterial::s_globalWeatherVeil = frame.weatherVeil;
    KRPBRMaterial::s_globalWeatherVeilTint = frame.weatherVeilTint;
    const KRRainOcclusionMap* occlusion = KRResolveService(m_dependencies.rainOcclusion);
    const bool raining = occlusion != nullptr && frame.rainIntensity > 0.0f;
    terrain.rainOcclusionMap = raining ? occlusion->depthTexture() : nullptr;
    terrain.rainOcclusionMatrix = raining ? occlusion->lightSpaceMatrix() : glm::mat4(1.0f);
}
