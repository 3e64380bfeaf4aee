#include "render/KRWorldLightingPhase.h"
#include "render/KRPhaseServices.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRProfiler.h"
#include "render/KRGpuTimeline.h"
#include "render/KRLightBeamRenderer.h"
#include "render/KRLightReach.h"
#include "render/core/KRDynamicLights.h"
#include "render/core/KRTransientLightService.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/KRStaticObjectManager.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <iostream>

#include <glm/geometric.hpp>

namespace {

constexpr float kCasterReachOfRange = 1.5f;

template <typename Source, typename... Args>
void gatherFrom(const Source& source, Args&&... args)
{
    if (source) source(std::forward<Args>(args)...);
}

} // namespace

KRWorldLightingPhase::KRWorldLightingPhase(Dependencies dependencies) : m_dependencies(std::move(dependencies))
{
    if (m_dependencies.device != nullptr && !m_dependencies.shaderDirectory.empty()) {
        m_beams = std::make_unique<KRLightBeamRenderer>(*m_dependencies.device, m_dependencies.shaderDirectory);
    }
}

KRWorldLightingPhase::~KRWorldLightingPhase() = default;

void KRWorldLightingPhase::beginFrame(const glm::vec3& viewPosition, const glm::vec3& viewDirection, double time)
{
    KRDynamicLights::clear();
    KRDynamicLights::g_cameraPos = viewPosition;
    KRDynamicLights::g_count = 0;
    KRDynamicLights::g_dirty = true;
    m_frameLights.clear();
    gatherLights(time);
    clipSpotLights();
    for (const KRLightSource& light : m_frameLights) KRDynamicLights::add(light);
    fitFlashlight(viewPosition, viewDirection);
    KRViewerTorch::g_torch = m_torchActive ? &m_torch : nullptr;
}

void KRWorldLightingPhase::gatherLights(double time)
{
    gatherFrom(m_dependencies.heldLights, time, m_frameLights);
    if (m_dependencies.transientLights != nullptr) m_dependencies.transientLights->collect(time, m_frameLights);
    const Flashlight& flashlight = m_dependencies.flashlight;
    if (flashlight.isNight && flashlight.isNight()) gatherFrom(m_dependencies.nightLights, m_frameLights);
    gatherFrom(m_dependencies.timedLights, time, m_frameLights);
    gatherFrom(m_dependencies.structureLights, time, m_frameLights);
    gatherFrom(m_dependencies.effectLights, m_frameLights);
}

void KRWorldLightingPhase::clipSpotLights()
{
    const V2MapFile* map = KRResolveService(m_dependencies.map);
    const V2MapRscFile* resources = KRResolveService(m_dependencies.mapResources);
    if (map == nullptr || resources == nullptr) return;
    for (KRLightSource& light : m_frameLights) {
        if (light.kind != 1 || glm::length(light.direction) <= 1e-6f) continue;
        const float reach = KRLightReach::along(*map, *resources, light.position, glm::normalize(light.direction),
                                                light.range);
        if (reach < light.range) light.range = reach + 6.0f;
    }
}

void KRWorldLightingPhase::fitFlashlight(const glm::vec3& viewPosition, const glm::vec3& viewDirection)
{
    m_torchActive = false;
    KRShadowManager* manager = KRResolveService(m_dependencies.shadowManager);
    const Flashlight& flashlight = m_dependencies.flashlight;
    if (manager == nullptr || !flashlight.isOn || !flashlight.isOn() || !flashlight.lightAt) return;
    m_torchLight = flashlight.lightAt(viewPosition, viewDirection);
    m_torchActive = true;
    manager->calculateFlashlightMatrices(m_torchLight.position, m_torchLight.direction);
    m_torch = manager->viewerTorch();
}

void KRWorldLightingPhase::renderFlashlightShadowPass(double time)
{
    KRShadowManager* manager = KRResolveService(m_dependencies.shadowManager);
    TerrainRenderer* terrain = KRResolveService(m_dependencies.terrain);
    const bool runs = m_torchActive && manager != nullptr && terrain != nullptr;
    if (!runs) {
        if (terrain != nullptr) terrain->appearance().setFlashlightEnabled(false, nullptr);
        return;
    }
    KRProfileScope scope("Flashlight_ShadowPass");
    KRGpuTimeline::mark("FlashlightShadow");
    manager->beginFlashlightShadowPass(m_torchLight.position, m_torchLight.direction);
    if (terrain->castsRayShadows()) {
        if (logDue(time)) std::cout << "[Flashlight] shadows cast by ray; the map is cleared only" << std::endl;
    } else {
        drawFlashlightCasters(*manager, *terrain, time);
    }
    manager->endFlashlightShadowPass();
    m_torch = manager->viewerTorch();
    terrain->appearance().setFlashlightEnabled(true, manager);
}

void KRWorldLightingPhase::drawFlashlightCasters(KRShadowManager& manager, TerrainRenderer& terrain, double time)
{
    gatherFrom(m_dependencies.terrainDepth, manager.flashlightSpaceMatrix);
    std::vector<KRWorldModel*> models;
    if (const V2MapRscFile* resources = KRResolveService(m_dependencies.mapResources)) {
        for (int index = 0; index < resources->getWorldModelCount(); ++index) {
            if (KRWorldModel* model = resources->getWorldModel(index)) models.push_back(model);
        }
    }
    const float reach = kCasterReachOfRange * manager.flashlightRange;
    manager.renderFlashlightCasters(models, m_torchLight.position, reach, terrain.casterLean());
    int creatures = 0;
    if (manager.animatedShadowProgram && m_dependencies.creatureCasters) {
        KRRhiShaderProgram& program = *manager.animatedShadowProgram->program;
        program.setMat4("lightSpaceMatrix", manager.flashlightSpaceMatrix);
        program.setBool("enableAlphaTest", false);
        creatures = m_dependencies.creatureCasters(*manager.animatedShadowProgram, m_torchLight.position, reach);
    }
    if (logDue(time)) {
        std::cout << "[Flashlight] shadow casters: " << models.size() << " models (instanced), " << creatures
                  << " creatures" << std::endl;
    }
}

bool KRWorldLightingPhase::logDue(double time)
{
    if (time - m_lastLog < kLogInterval) return false;
    m_lastLog = time;
    return true;
}

void KRWorldLightingPhase::applyToStaticObjects()
{
    KRStaticObjectManager* staticObjects = KRResolveService(m_dependencies.staticObjects);
    if (staticObjects == nullptr) return;
    KRShadowManager* manager = KRResolveService(m_dependencies.shadowManager);
    if (m_torchActive && manager != nullptr) {
        m_flashlightState = manager->flashlightState();
        staticObjects->setFlashlightParameters(&m_flashlightState);
    } else {
        staticObjects->setFlashlightParameters(nullptr);
    }
}

void KRWorldLightingPhase::renderBeams(const Camera& camera, KRRhiTexture* sceneDepth, int width, int height)
{
    if (!m_beams) return;
    const float day = m_dependencies.dayStrength ? m_dependencies.dayStrength() : kDefaultDayStrength;
    const float daylight = day > 0.0f ? std::min(KRGeometry::s_global_sun_strength / day, 1.0f) : 1.0f;
    KRLightBeamRenderer::Frame frame;
    frame.camera = &camera;
    frame.sceneDepth = sceneDepth;
    frame.screenWidth = width;
    frame.screenHeight = height;
    frame.daylight = daylight;
    frame.airScatter = 1.0f;
    m_beams->render(frame);
}
