#include "render/KRPostProcessPhase.h"

#include "config/KRGameConfiguration.h"
#include "platform/Camera.h"
#include "platform/KRProfiler.h"
#include "render/KRDayClock.h"
#include "render/KRGpuTimeline.h"
#include "render/KRLightningSystem.h"
#include "render/KRRenderOverrides.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRGeometry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

// What one run reads once and hands to its steps.
struct KRPostProcessPhase::Context {
    const Frame& frame;
    const Camera& camera;
    KRPostProcessing& chain;
    Terrain& terrain;
    Water water;
    std::optional<MenuValues> menu;
    const KRGameConfiguration* config = nullptr;
    glm::mat4 view{1.0f};
    float nearPlane = 1.0f;
    float viewDistance = 1.0f;
};

namespace {

float smoothUnit(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

KRPostProcessPhase::KRPostProcessPhase(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

KRPostProcessPhase::~KRPostProcessPhase() = default;

std::pair<glm::vec3, float> KRPostProcessPhase::skyLight(glm::vec3 direction, bool dayCycle, bool hasMoon)
{
    if (!dayCycle) {
        return {direction, 1.0f};
    }
    float weight = smoothUnit(std::clamp((direction.y + 0.08f) / 0.1f, 0.0f, 1.0f));
    if (hasMoon && weight < 0.5f) {
        direction = -direction;
        weight = 1.0f - weight;
    }
    return {direction, weight};
}

float KRPostProcessPhase::paniniScale(float d, float supersample, float fovDegrees, const glm::mat4& projection)
{
    if (d <= 0.001f || supersample <= 1.001f) {
        return 1.0f;
    }
    const float aspect = std::fabs(projection[0][0]) < 1e-6f ? 1.7777778f : projection[1][1] / projection[0][0];
    const float h = std::atan(std::tan(fovDegrees * 0.017453292f * 0.5f) * aspect);
    return std::min(supersample, (d + std::cos(h)) / ((d + 1.0f) * std::cos(h)));
}

void KRPostProcessPhase::run(const Frame& frame)
{
    KRProfileScope scope("PostProcessing");
    KRGpuTimeline::mark("PostProcess");
    if (m_deps.device) {
        m_deps.device->cmd().setWireframe(false);
    }
    KRPostProcessing* chain = m_deps.postProcessing ? m_deps.postProcessing() : nullptr;
    Terrain* terrain = m_deps.terrain ? m_deps.terrain() : nullptr;
    const std::optional<Water> water = m_deps.player ? m_deps.player() : std::nullopt;
    if (!chain || !terrain || !water || !frame.camera) {
        return;
    }
    Context context{frame, *frame.camera, *chain, *terrain, *water};
    context.menu = m_deps.menu ? m_deps.menu() : std::nullopt;
    context.config = m_deps.config;
    context.nearPlane = m_deps.nearPlane ? *m_deps.nearPlane : 1.0f;
    context.viewDistance = m_deps.viewDistance ? *m_deps.viewDistance : 1.0f;
    const Camera& camera = *frame.camera;
    context.view = glm::lookAt(camera.position, camera.position + camera.forward, camera.up);

    setAreaFog(context);
    setLensAndOverlays(context);
    setColourAndMenu(context);
    setProjectionAndSun(context);
    chain->setLightningFlash(m_deps.lightning ? m_deps.lightning->getFlashIntensity() : 0.0f);
    chain->setLightningAfterglow(m_deps.lightning ? m_deps.lightning->afterglow : 0.0f);
    chain->underwaterSightCap = terrain->underwaterFog();
    const bool underwaterLook = water->underwater && !KRRenderOverrides::underwaterPostDisabled();
    chain->endScene(underwaterLook, water->waterDepth, static_cast<float>(frame.now),
                    water->inWater ? water->waterLevel : 0.0f, water->inWater ? frame.camera->position.y : 0.0f);
}

void KRPostProcessPhase::setAreaFog(Context& context)
{
    Terrain& terrain = context.terrain;
    const KRGameConfiguration* config = context.config;
    if (!terrain.areaFogLocked()) {
        terrain.setAreaFog(context.menu ? context.menu->worldAreaFog : config && config->worldAreaFog);
    }
    const std::vector<FogZone> zones = terrain.fogZones();
    const bool haveZones = !zones.empty();
    const bool areaFogActive =
        (terrain.areaFog() || context.water.inWater || terrain.cameraInDenseFogZone()) && haveZones;
    const bool mist = terrain.areaFog() && haveZones;
    terrain.setMist(mist);
    const bool mistMarch = context.menu ? context.menu->volumetricMist : config && config->video.volumetricMist;
    context.chain.setVolumetricMist(mist, mistMarch && config ? config->video.volumetricMistSteps : 0);

    KRPostProcessing::AreaFogData fog;
    fog.nearPlane = context.nearPlane;
    fog.cameraPos = context.camera.position;
    fog.farPlane = context.camera.farPlane;
    fog.inverseViewProjection = glm::inverse(context.camera.projection * context.view);
    if (areaFogActive) {
        fog.areaFogEnabled = true;
        fog.mistActive = mist;
        fog.rayScene = terrain.shadowRayScene();
        fog.numFogZones = std::min(static_cast<int>(zones.size()), KRPostProcessing::kMaxFogZones);
        for (std::size_t i = 0; i < static_cast<std::size_t>(fog.numFogZones); ++i) {
            fog.fogColors[i] = zones[i].colour;
            fog.fogLimits[i] = zones[i].limit;
            fog.fogTransparencies[i] = zones[i].transparency;
            fog.fogMaxOpacities[i] = zones[i].maxOpacity;
            fog.fogAltitudes[i] = zones[i].altitude;
            fog.fogGroundLevels[i] = zones[i].groundLevel;
            fog.fogEmissive[i] = zones[i].emissive;
        }
        const glm::vec4 size = terrain.size();
        fog.terrainWidth = size.x;
        fog.terrainHeight = size.y;
        fog.tileWidth = size.z;
        fog.heightmapScale = size.w;
        fog.skyRayLength = context.viewDistance;
        const float p = KRTimeOfDayBlend::g_position;
        fog.duskWeight = KRTimeOfDayBlend::g_continuous ? std::clamp(1.0f - std::fabs(p - 1.0f), 0.0f, 1.0f)
                                                        : (terrain.timeOfDay() == 1 ? 1.0f : 0.0f);
        fog.nightWeight = KRTimeOfDayBlend::g_continuous ? std::clamp(1.0f - p, 0.0f, 1.0f)
                                                         : (terrain.timeOfDay() == 2 ? 1.0f : 0.0f);
    }
    context.chain.setAreaFogData(fog);
}

void KRPostProcessPhase::setLensAndOverlays(Context& context)
{
    KRPostProcessing& chain = context.chain;
    const std::optional<Scope> scope = m_deps.scope && !context.frame.weaponViewHidden ? m_deps.scope() : std::nullopt;
    if (scope && scope->texture && scope->screen.x >= 1 && scope->screen.y >= 1) {
        const float half = scope->rect.z / 2.0f;
        const glm::vec2 screen(scope->screen);
        chain.setScopeWarp(true, scope->texture,
                           {(scope->rect.x + half) / screen.x, 1.0f - (scope->rect.y + half) / screen.y},
                           {half / screen.x, half / screen.y}, scope->presence, scope->warpAmount, 0.14659f, 0.35f);
    } else {
        chain.setScopeWarp(false, nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, 1.0f, 0.0f, 0.14659f, 0.35f);
    }

    const bool dofOn = context.config && context.config->video.depthOfField;
    const std::optional<glm::vec3> focus = m_deps.ownFocus ? m_deps.ownFocus() : std::nullopt;
    if (dofOn && focus) {
        chain.setDepthOfField(true, focus->x, focus->y, focus->z);
    } else if (m_deps.closeFocus && m_deps.closeFocus()) {
        chain.setDepthOfField(dofOn, 96.0f, 520.0f, 4.5f);
    } else {
        chain.setDepthOfField(dofOn, 2000.0f, 4000.0f, 4.0f);
    }

    const std::optional<Equipment> kit = m_deps.equipment ? m_deps.equipment(context.frame.now) : std::nullopt;
    const Equipment gear = kit.value_or(Equipment{});
    if (gear.binocularsUp) {
        chain.setPolarizedLens(gear.lensOn, gear.lens.x, gear.lens.y, gear.lens.z, gear.lensColour);
    } else {
        chain.setPolarizedLens(false, 1.3f, 1.1f, 0.85f, {0.95f, 0.92f, 0.85f});
    }
    if (kit) {
        chain.setNightVisionTransition(gear.transitionProgress, gear.transitionMode);
    }
    const NightVision nv = gear.nightVisionOn ? gear.nightVision : NightVision{};
    chain.setNightVision(gear.nightVisionOn ? nv.mode : 0, nv.green[0], nv.green[1], nv.green[2], nv.green[3],
                         nv.colour, nv.rest[0], nv.rest[1], nv.rest[2], nv.rest[3], nv.rest[4], nv.rest[5]);

    const bool dials = m_deps.dialsVisible && m_deps.dialsVisible();
    if ((gear.nightVisionOn || gear.binocularsUp || dials) && m_deps.drawHudLayer) {
        chain.beginHudLayer();
        const bool redraw = !context.frame.weaponViewHidden && !context.frame.weaponRedrawHidden;
        m_deps.drawHudLayer(gear.nightVisionOn, gear.binocularsUp, gear.nightVisionOn && redraw);
        chain.endHudLayer();
    }
}

void KRPostProcessPhase::setColourAndMenu(Context& context)
{
    KRPostProcessing& chain = context.chain;
    const KRGameConfiguration* config = context.config;
    const auto live = [&](float menuValue, float configValue) { return context.menu ? menuValue : configValue; };
    const MenuValues menu = context.menu.value_or(MenuValues{});
    const float gamma = live(menu.gamma, config ? config->video.gamma : 1.2f);
    const float blackPoint = live(menu.blackPoint, config ? config->video.blackPoint : 0.088f);
    chain.setColorCorrection(gamma, blackPoint);
    chain.sdrBrightness =
        std::clamp(live(menu.textureBrightness, config ? config->video.textureBrightness : 1.0f), 0.5f, 2.0f);
    const std::optional<Sun> sun = m_deps.sun ? m_deps.sun() : std::nullopt;
    chain.sunFill = sun ? std::clamp(sun->discStrength, 0.0f, 1.0f) : 0.0f;
    chain.skyOpen = sun ? sun->discSecond : 1.0f;
    chain.sunCloudCover = sun ? sun->discTexture : nullptr;
    if (!context.menu || !config) {
        return;
    }
    const KRGameConfigurationRecords::VideoConfig& video = config->video;
    chain.setHDR(menu.hdr, video.hdrExposure);
    if (menu.hdr) {
        chain.setHDRCalibration(menu.paperWhite, menu.peakBrightness, menu.shadowDetail);
    }
    chain.setBloom(menu.hdr && menu.bloom, menu.bloom ? std::max(video.bloomIntensity, 0.8f) : 0.0f,
                   video.bloomThreshold);
    chain.setSSAO(menu.ssao, video.ssaoRadius, video.ssaoIntensity);
    chain.setUnderwaterVisibility(menu.underwaterVisibility);
    chain.setCrunchiness(menu.crunchiness);
    chain.setAntiAliasing(menu.msaaSamples, menu.fxaa);
    context.terrain.applyLighting(menu.hdr, std::clamp(menu.cloudShadowStrength, 0.0f, 1.0f),
                                  std::clamp(video.terrainSunSheen, 0.0f, 2.0f), menu.classicTerrainLighting);
    KRGeometry::s_global_hdr_enabled = menu.hdr;
}

void KRPostProcessPhase::setProjectionAndSun(Context& context)
{
    KRPostProcessing& chain = context.chain;
    const KRGameConfiguration* config = context.config;
    chain.setViewProjection(context.camera.projection, context.view);
    const float panini = config ? config->video.paniniProjection : 0.0f;
    chain.setPaniniProjection(panini);
    const float fov = m_deps.cameraFov ? *m_deps.cameraFov : (config ? config->camera.fov : 80.0f);
    float scale = paniniScale(panini, config ? config->video.paniniSupersample : 1.0f, fov, context.camera.projection);
    if (config) {
        scale *= std::clamp(config->video.renderScale, 0.5f, 1.0f);
        const int output = m_deps.outputHeight ? m_deps.outputHeight() : 0;
        if (config->video.fullscreen && config->video.height >= 1 && output > config->video.height) {
            scale *= static_cast<float>(config->video.height) / static_cast<float>(output);
        }
    }
    chain.setSceneScale(scale);

    const std::optional<Sun> sun = m_deps.sun ? m_deps.sun() : std::nullopt;
    if (!sun) {
        return;
    }
    const bool dayCycle = m_deps.dayClock && m_deps.dayClock->minutesPerDay > 0.0f;
    const auto [direction, weight] = skyLight(sun->direction, dayCycle, m_deps.hasMoon && m_deps.hasMoon());
    glm::vec2 screen(0.0f);
    const bool visible = weight > 0.001f && sun->projectToScreen && sun->projectToScreen(direction, screen);
    const glm::vec3 colour = config ? config->sun.color : glm::vec3(1.0f);
    chain.setSunScreenData(screen, colour, visible);
    const bool night = config && config->map.timeOfDay == 2;
    const float strength = weight * (night ? 0.2f : (config ? config->sun.intensity : 1.0f) * 0.6f);
    const float density = config ? std::clamp(config->map.dawnFogIntensity, 0.0f, 1.0f) : 0.0f;
    chain.setVolumetricLight(config && config->video.volumetricLight, strength, density);
}
