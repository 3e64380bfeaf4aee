#include "render/KRTerrainRenderPass.h"
#include "render/KRPhaseServices.h"

#include "config/KRGameConfiguration.h"
#include "hud/KRRadarSystem.h"
#include "platform/Camera.h"
#include "platform/KRProfiler.h"
#include "render/KRRainOcclusionMap.h"
#include "render/core/KRPBRMaterial.h"
#include "rhi/KRRhiTypes.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"

#include <algorithm>

namespace {

// A global's share of its configured full value, 1 when that value is not positive.
float shareOf(float value, float full) { return full > 0.0f ? std::min(value / full, 1.0f) : 1.0f; }

} // namespace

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
    applyPlayer(*terrain, frame.time);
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
    drawDecals(frame);
}

// The camera's side of the water, the sea state at the player's place and the death-water focus.
void KRTerrainRenderPass::applyPlayer(TerrainRenderer& terrain, double time) const
{
    Player* player = KRResolveService(m_dependencies.player);
    glm::vec3 point(0.0f);
    float radius = 0.0f;
    terrain.cameraUnderwater = player != nullptr && player->isUnderwater();
    if (player != nullptr) {
        const glm::vec3 at = player->position();
        player->setSeaState(terrain.waterWaveAmpScaleAt(at.x, at.z), terrain.waterSwellScaleAt(at.x, at.z), time);
        if (!player->deathWaterFocus(point, radius)) radius = 0.0f;
    }
    terrain.deathFocusPos = point;
    terrain.deathFocusStrength = radius;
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

KRTerrainRenderPass::DecalLighting KRTerrainRenderPass::decalLighting(const KRGameConfiguration* configuration,
                                                                      const KRShadowManager* shadows,
                                                                      const Camera& camera, float weatherVeil)
{
    DecalLighting lighting;
    lighting.sunColour = KRGeometry::s_global_sun_color;
    const float dayStrength = configuration != nullptr ? configuration->sun.dayStrength : 0.0f;
    const float ambientScale = configuration != nullptr ? configuration->sun.ambientScale : 0.0f;
    lighting.sunFactor = shareOf(KRGeometry::s_global_sun_strength, dayStrength);
    lighting.ambientFactor = shareOf(KRGeometry::s_global_ambient_scale, ambientScale);
    lighting.visibilityMultiplier = KRGeometry::s_global_visibility_multiplier;
    lighting.timeOfDay = KRGeometry::s_global_time_of_day;
    lighting.lightAmplificationMode = KRGeometry::s_global_light_amp_mode;
    lighting.weatherVeil = weatherVeil;
    lighting.cameraPosition = camera.position;
    if (shadows != nullptr) lighting.lightDirection = shadows->lightDirection;
    lighting.distanceColour = glm::vec3(KRGeometry::s_global_distance_color);
    return lighting;
}

void KRTerrainRenderPass::drawDecals(const Frame& frame) const
{
    struct Layer {
        Decals* decals;
        const char* scope;
    };
    const Layer layers[] = {{KRResolveService(m_dependencies.footprints), "Rendering_Footprints"},
                            {KRResolveService(m_dependencies.bloodTrail), "Rendering_BloodTrail"},
                            {KRResolveService(m_dependencies.scorch), "Rendering_Scorch"}};
    const bool any = std::any_of(std::begin(layers), std::end(layers),
                                 [](const Layer& layer) { return layer.decals != nullptr && layer.decals->hasDecals(); });
    if (!any) return;
    const DecalLighting lighting = decalLighting(m_dependencies.configuration, KRResolveService(m_dependencies.shadows),
                                                 *frame.camera, frame.weatherVeil);
    for (const Layer& layer : layers) {
        if (layer.decals == nullptr || !layer.decals->hasDecals()) continue;
        KRProfileScope scope(layer.scope);
        layer.decals->setLighting(lighting);
        layer.decals->render(*frame.camera, frame.time);
    }
}
