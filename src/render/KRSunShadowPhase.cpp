#include "render/KRSunShadowPhase.h"
#include "render/KRPhaseServices.h"

#include "config/KRGameConfiguration.h"
#include "platform/KRProfiler.h"
#include "render/KRGpuTimeline.h"
#include "world/KRStaticObjectManager.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRShadowManager.h"

KRSunShadowPhase::KRSunShadowPhase(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void KRSunShadowPhase::run(const Frame& frame)
{
    KRShadowManager* manager = KRResolveService(m_dependencies.shadowManager);
    TerrainRenderer* terrain = KRResolveService(m_dependencies.terrain);
    const bool rayShadows = terrain != nullptr && terrain->castsRayShadows();
    if (frame.dayCycleActive && manager != nullptr && !frame.staticBakePending && !rayShadows) {
        KRProfileScope scope("StaticShadow_Rebake");
        manager->updateStaticRebake(kRebakeDegrees, kRebakeInstanceBudget);
    }
    if (wantsLocalPass(frame, manager, terrain, rayShadows)) {
        drawLocalPass(frame, *manager, *terrain);
    } else if (terrain != nullptr) {
        resetLocalInputs(*terrain);
    }
}

bool KRSunShadowPhase::wantsLocalPass(const Frame& frame, const KRShadowManager* manager,
                                      const TerrainRenderer* terrain, bool rayShadows) const
{
    if (terrain == nullptr || manager == nullptr || !frame.localShadows || rayShadows) return false;
    if (KRShadowManager::s_classic_object_shadows_active) return false;
    const KRGameConfiguration* configuration = m_dependencies.configuration;
    const bool selfShadow = configuration == nullptr || configuration->video.terrainSelfShadow;
    const bool classicLighting = configuration != nullptr && configuration->video.classicTerrainLighting;
    return (selfShadow || frame.dayCycleActive) && !classicLighting;
}

void KRSunShadowPhase::drawLocalPass(const Frame& frame, KRShadowManager& manager, TerrainRenderer& terrain)
{
    KRProfileScope scope("LocalTerrainShadow_Pass");
    KRGpuTimeline::mark("LocalTerrainShadow");
    manager.beginDynamicShadowPass(frame.center, frame.radius);
    const KRGameConfiguration* configuration = m_dependencies.configuration;
    if ((configuration == nullptr || configuration->video.terrainSelfShadow) && m_dependencies.terrainDepth) {
        m_dependencies.terrainDepth(manager.localLightSpaceMatrix);
    }
    if (frame.dayCycleActive) {
        const KRRhiFixedFunction state = KRShadowManager::casterState();
        if (frame.casters != nullptr) manager.renderDynamicRigidCasters(*frame.casters, frame.center, frame.radius, terrain.casterLean());
        KRStaticObjectManager* staticObjects = KRResolveService(m_dependencies.staticObjects);
        if (staticObjects != nullptr && staticObjects->getTotalInstanceCount() > 0) {
            staticObjects->renderToShadowMap(manager.shadowProgram.get(), manager.localLightSpaceMatrix, state,
                                             StaticShadowPass::Frame);
        }
        if (m_dependencies.trophyAvatars) {
            m_dependencies.trophyAvatars(manager.animatedShadowProgram.get(), manager.localLightSpaceMatrix, state);
        }
    }
    manager.endDynamicShadowPass();
    terrain.dynamicShadowMap = manager.localMap.texture.get();
    terrain.dynamicLightSpaceMatrix = manager.localLightSpaceMatrix;
    terrain.dynamicShadowDepthRange = manager.localDepthRange;
    terrain.localShadowReplacesStatic = frame.dayCycleActive;
}

void KRSunShadowPhase::resetLocalInputs(TerrainRenderer& terrain)
{
    terrain.dynamicShadowMap = nullptr;
    terrain.dynamicLightSpaceMatrix = glm::mat4(1.0f);
    terrain.dynamicShadowDepthRange = 1000.0f;
    terrain.localShadowReplacesStatic = false;
}
