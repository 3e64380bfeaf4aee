#include "render/KRSkyRenderPass.h"
#include "render/KRPhaseServices.h"

#include "legacy/assets/V2Sky.h"
#include "platform/KRProfiler.h"
#include "render/KRMoonRenderer.h"
#include "render/KRProceduralSky.h"
#include "render/KRSunRenderer.h"
#include "render/core/KRTimeOfDay.h"

#include <glm/vec3.hpp>

#include <utility>

KRSkyRenderPass::KRSkyRenderPass(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void KRSkyRenderPass::run(const Frame& frame)
{
    KRProfileScope scope("Rendering_Sky_Early");
    if (frame.camera == nullptr) {
        return;
    }
    V2Sky* legacySky = drawSky(frame);
    KRSunRenderer* sun = KRResolveService(m_dependencies.sun);
    drawMoon(frame, legacySky, sun);
    if (sun != nullptr) {
        drawSun(frame, legacySky, *sun);
    }
    if (legacySky != nullptr && legacySky->cloudMode() != 1) {
        legacySky->RenderClouds(*frame.camera);
    }
}

V2Sky* KRSkyRenderPass::drawSky(const Frame& frame)
{
    if (KRProceduralSky* sky = KRResolveService(m_dependencies.proceduralSky)) {
        sky->setRainIntensity(frame.rainIntensity);
        sky->setLightningFlash(0.0f);
        sky->Render(*frame.camera);
        return nullptr;
    }
    V2Sky* legacy = KRResolveService(m_dependencies.legacySky);
    if (legacy == nullptr) {
        return nullptr;
    }
    legacy->setRainIntensity(frame.rainIntensity);
    legacy->setLightningFlash(0.0f);
    legacy->RenderSky(*frame.camera);
    if (legacy->cloudMode() == 1) {
        legacy->RenderClouds(*frame.camera);
    }
    return legacy;
}

void KRSkyRenderPass::drawMoon(const Frame& frame, V2Sky* legacySky, KRSunRenderer* sun)
{
    KRMoonRenderer* moon = KRResolveService(m_dependencies.moon);
    if (moon == nullptr) {
        return;
    }
    const glm::vec3 base = sun != nullptr ? sun->sunDirection() : glm::vec3(-0.3f, 0.5f, 0.5f);
    glm::vec3 direction = base;
    float fade = 1.0f;
    if (m_dependencies.dayLength != nullptr && *m_dependencies.dayLength > 0.0f) {
        direction = -base;
        fade = timeOfDaySmoothstep((base.y - 0.02f) / -0.1f);
        if (fade <= 0.001f) {
            return;
        }
    }
    moon->raw = sun != nullptr && sun->discModel() != nullptr;
    float classic = 1.0f;
    if (moon->raw) {
        const float clearance = legacySky != nullptr ? legacySky->clearSkyToward(direction) : 1.0f;
        classic = (clearance / 2.75f + 0.3f) * 200.0f / 255.0f;
    }
    moon->opacity = (1.0f - 0.85f * frame.rainIntensity) * fade * classic;
    moon->render(*frame.camera, direction);
}

void KRSkyRenderPass::drawSun(const Frame& frame, V2Sky* legacySky, KRSunRenderer& sun)
{
    sun.setRainIntensity(frame.rainIntensity);
    sun.skyClearance = legacySky != nullptr ? legacySky->clearSkyToward(sun.sunDirection()) : 1.0f;
    const int width = m_dependencies.renderWidth != nullptr ? *m_dependencies.renderWidth : 0;
    const int height = m_dependencies.renderHeight != nullptr ? *m_dependencies.renderHeight : 0;
    sun.render(*frame.camera, width, height);
    sun.cloudCoverTexture = legacySky != nullptr ? legacySky->cloudCoverTexture() : nullptr;
}
