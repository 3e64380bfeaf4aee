#include "render/KRSkyRenderPass.h"

#include "legacy/assets/V2Sky.h"
#include "platform/KRProfiler.h"
#include "render/KRProceduralSky.h"
#include "render/KRSunRenderer.h"

#include <utility>

namespace {

template <typename T>
T* resolve(const std::function<T*()>& getter)
{
    return getter ? getter() : nullptr;
}

} // namespace

KRSkyRenderPass::KRSkyRenderPass(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void KRSkyRenderPass::run(const Frame& frame)
{
    KRProfileScope scope("Rendering_Sky_Early");
    if (frame.camera == nullptr) {
        return;
    }
    V2Sky* legacySky = drawSky(frame);
    drawSun(frame, legacySky);
    if (legacySky != nullptr && legacySky->cloudMode() != 1) {
        legacySky->RenderClouds(*frame.camera);
    }
}

V2Sky* KRSkyRenderPass::drawSky(const Frame& frame)
{
    if (KRProceduralSky* sky = resolve(m_dependencies.proceduralSky)) {
        sky->setRainIntensity(frame.rainIntensity);
        sky->setLightningFlash(0.0f);
        sky->Render(*frame.camera);
        return nullptr;
    }
    V2Sky* legacy = resolve(m_dependencies.legacySky);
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

void KRSkyRenderPass::drawSun(const Frame& frame, V2Sky* legacySky)
{
    KRSunRenderer* sun = resolve(m_dependencies.sun);
    if (sun == nullptr) {
        return;
    }
    sun->setRainIntensity(frame.rainIntensity);
    sun->skyClearance = legacySky != nullptr ? legacySky->clearSkyToward(sun->sunDirection()) : 1.0f;
    const int width = m_dependencies.renderWidth != nullptr ? *m_dependencies.renderWidth : 0;
    const int height = m_dependencies.renderHeight != nullptr ? *m_dependencies.renderHeight : 0;
    sun->render(*frame.camera, width, height);
    sun->cloudCoverTexture = legacySky != nullptr ? legacySky->cloudCoverTexture() : nullptr;
}
