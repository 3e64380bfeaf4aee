// endScene: resolve the scene, run the screen effects, then one composite pass to the window or
// through FXAA.
#include "render/KRPostProcessing.h"

#include "render/KRBloom.h"
#include "render/KRFogZoneUniforms.h"
#include "render/KRGpuTimeline.h"
#include "render/KRSSAO.h"
#include "render/KRVolumetricLight.h"
#include "render/KRVolumetricMist.h"

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <tuple>

namespace {

enum EffectBit : int { kBloom = 1, kVolumetric = 2, kSsao = 4, kAreaFog = 8, kDof = 16, kHdr = 32, kMist = 64 };

int g_lastReportedEffects = -1;

constexpr float kFxaaCrunchinessLimit = 0.001f;

} // namespace

void KRPostProcessing::resetEffectsReport()
{
    g_lastReportedEffects = -1;
}

void KRPostProcessing::endScene(bool isUnderwater, float waterDepth, float time, float waterLevel, float cameraY)
{
    resolveMSAA();
    if (sceneExceedsWindow()) {
        m_sceneColour->generateMips();
    }
    setCompositeFrameUniforms(isUnderwater, waterDepth, time, waterLevel, cameraY);
    const bool areaFogBlock = setAreaFogUniforms();
    KRRhiShaderProgram& composite = *m_compositeProgram->program;
    composite.setFloat("nearPlane", m_fog.nearPlane);
    composite.setFloat("farPlane", m_fog.farPlane);
    composite.setVec3("cameraPos", m_fog.cameraPos);
    composite.setMat4("inverseViewProjection", m_fog.inverseViewProjection);
    reportActiveEffects();
    const EffectOutputs effects = runEffects(time);

    const bool throughFxaa = compositeThroughFxaa();
    KRRhiPassDesc pass;
    pass.label = "Composite";
    if (throughFxaa) {
        pass.target = m_fxaaTarget.get();
        pass.color[0].load = KRRhiLoadUndefined;
    } else {
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        pass.depth.clearDepth = 1.0f;
    }
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.beginPass(pass);
    bindCompositeInputs(areaFogBlock, effects);
    drawQuad(*m_compositeProgram);
    cmd.endPass();
    if (throughFxaa) {
        runFxaaPass();
    }
}

bool KRPostProcessing::bloomRuns() const
{
    return m_settings.bloomEnabled && m_bloom && m_settings.hdrEnabled;
}

bool KRPostProcessing::mistRuns() const
{
    return m_settings.mistEnabled && m_volumetricMist && m_fog.areaFogEnabled && m_fog.mistActive;
}

KRPostProcessing::EffectOutputs KRPostProcessing::runEffects(float time)
{
    const Settings& s = m_settings;
    EffectOutputs out;
    KRGpuTimeline::mark("PP_Bloom");
    if (bloomRuns()) {
        out.bloom = m_bloom->process(*m_sceneColour, s.bloomThreshold);
    }
    KRGpuTimeline::mark("PP_Volumetric");
    if (s.volumetricLightEnabled && m_volumetricLight && s.sunVisible) {
        out.light = m_volumetricLight->process(*m_sceneDepth, *m_sceneColour, s.sunScreenPos, s.sunColor,
                                               s.volumetricLightIntensity, s.volumetricFogBoost, sunCloudCover, skyOpen);
    }
    m_lastVolumetricLightTexture = out.light;
    KRGpuTimeline::mark("PP_SSAO");
    if (s.ssaoEnabled && m_ssao) {
        out.occlusion = m_ssao->process(*m_sceneDepth, s.projection, s.view, m_fog.nearPlane, m_fog.farPlane,
                                        s.ssaoRadius, s.ssaoIntensity);
    }
    KRGpuTimeline::mark("PP_Mist");
    if (mistRuns()) {
        std::tie(out.mist, out.mistDepth) = m_volumetricMist->process(*m_sceneDepth, m_fog, s.mistSteps, time);
    }
    KRGpuTimeline::mark("PP_Composite");
    return out;
}

void KRPostProcessing::setCompositeFrameUniforms(bool isUnderwater, float waterDepth, float time, float waterLevel, float cameraY)
{
    const Settings& s = m_settings;
    KRRhiShaderProgram& p = *m_compositeProgram->program;
    p.setBool("isUnderwater", isUnderwater);
    p.setFloat("waterDepth", waterDepth);
    p.setFloat("time", time);
    p.setFloat("waterLevel", waterLevel);
    p.setFloat("cameraY", cameraY);
    p.setFloat("underwaterFogDensity", s.underwaterFogDensity);
    p.setFloat("underwaterFogEnd", s.underwaterFogEnd);
    p.setInt("aquaticEyes", aquaticEyes);
    p.setFloat("sunStrength", sunStrength);
    p.setFloat("underwaterSightCap", underwaterSightCap);
    p.setBool("dofEnabled", s.dofEnabled);
    p.setFloat("dofFocalDistance", s.dofFocalDistance);
    p.setFloat("dofFocalRange", s.dofFocalRange);
    p.setFloat("dofMaxBlur", s.dofMaxBlur * m_appliedSceneScale);
    p.setFloat("sceneScale", m_appliedSceneScale);
    const bool projectionSet = std::abs(s.projection[0][0]) > 1e-6f && std::abs(s.projection[1][1]) > 1e-6f;
    p.setFloat("paniniD", projectionSet ? s.paniniD : 0.0f);
    p.setVec2("paniniTanHalf", projectionSet ? glm::vec2(1.0f / s.projection[0][0], 1.0f / s.projection[1][1]) : glm::vec2(1.0f));
    p.setBool("polarizedEnabled", s.polarizedEnabled);
    p.setFloat("polarizedContrast", s.polarizedContrast);
    p.setFloat("polarizedSaturation", s.polarizedSaturation);
    p.setFloat("polarizedBrightness", s.polarizedBrightness);
    p.setVec3("polarizedTint", s.polarizedTint);
    p.setFloat("ccGamma", s.ccGamma);
    p.setFloat("ccBlackPoint", s.ccBlackPoint);
    p.setFloat("sdrBrightness", sdrBrightness);
    p.setFloat("sunFill", sunFill);
    p.setBool("sunFillCovered", sunFill > 0.0f && sunCloudCover != nullptr);
    p.setVec2("sunFillUV", s.sunScreenPos * 0.5f + 0.5f);
    p.setInt("sunCloudCover", 12);
    p.bindTexture("sunCloudCover", sunCloudCover != nullptr ? sunCloudCover : m_sceneColour.get());
    p.setFloat("crunchiness", s.crunchiness);
    p.setInt("nightVisionMode", s.nightVisionMode);
    p.setFloat("nvGreenIntensity", s.nvGreenIntensity);
    p.setFloat("nvGreenTint", s.nvGreenTint);
    p.setFloat("nvGreenContrast", s.nvGreenContrast);
    p.setFloat("nvGreenBrightness", s.nvGreenBrightness);
    p.setVec3("nvGreenColor", s.nvGreenColor);
    p.setFloat("nvBWContrast", s.nvBWContrast);
    p.setFloat("nvBWBrightness", s.nvBWBrightness);
    p.setFloat("nvNoiseFactor", s.nvNoiseFactor);
    p.setFloat("nvVignetteStrength", s.nvVignetteStrength);
    p.setFloat("nvScanlineIntensity", s.nvScanlineIntensity);
    p.setFloat("nvBloomStrength", s.nvBloomStrength);
    p.setFloat("nvTransitionProgress", s.nvTransitionProgress);
    p.setInt("nvPreviousMode", s.nvPreviousMode);
    p.setBool("areaFogEnabled", m_fog.areaFogEnabled);
    p.setInt("fogWeightTexture", 4);
}

bool KRPostProcessing::setAreaFogUniforms()
{
    if (!m_fog.areaFogEnabled || m_fog.numFogZones < 1) {
        return false;
    }
    KRRhiShaderProgram& p = *m_compositeProgram->program;
    const int zones = std::min(m_fog.numFogZones, kMaxFogZones);
    p.setInt("numFogZones", zones);
    for (int i = 0; i < zones; ++i) {
        const auto zone = static_cast<std::size_t>(i);
        p.setVec3(KRFogZoneUniforms::name(KRFogZoneUniforms::Colors, i), m_fog.fogColors[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::Limits, i), m_fog.fogLimits[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::Transparencies, i), m_fog.fogTransparencies[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::MaxOpacities, i), m_fog.fogMaxOpacities[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::Altitudes, i), m_fog.fogAltitudes[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::GroundLevels, i), m_fog.fogGroundLevels[zone]);
    }
    p.setFloat("terrainWidth", m_fog.terrainWidth);
    p.setFloat("terrainHeight", m_fog.terrainHeight);
    p.setFloat("tileWidth", m_fog.tileWidth);
    p.setFloat("heightmapScale", m_fog.heightmapScale);
    p.setVec3("cameraPos", m_fog.cameraPos);
    p.setFloat("nearPlane", m_fog.nearPlane);
    p.setFloat("farPlane", m_fog.farPlane);
    return true;
}

void KRPostProcessing::reportActiveEffects() const
{
    int effects = 0;
    if (bloomRuns()) {
        effects |= kBloom;
    }
    if (m_settings.volumetricLightEnabled && m_volumetricLight && m_settings.sunVisible) {
        effects |= kVolumetric;
    }
    if (m_settings.ssaoEnabled && m_ssao) {
        effects |= kSsao;
    }
    if (mistRuns()) {
        effects |= kMist;
    }
    if (m_fog.areaFogEnabled) {
        effects |= kAreaFog;
    }
    if (m_settings.dofEnabled) {
        effects |= kDof;
    }
    if (m_settings.hdrEnabled) {
        effects |= kHdr;
    }
    if (effects == g_lastReportedEffects) {
        return;
    }
    g_lastReportedEffects = effects;
    std::cout << "[PostFX] active:";
    static constexpr const char* kNames[] = {" bloom", " volumetric", " ssao", " areafog", " dof", " hdr", " mist"};
    for (int bit = 0; bit < 7; ++bit) {
        if ((effects & (1 << bit)) != 0) {
            std::cout << kNames[bit];
        }
    }
    std::cout << "\n";
}

bool KRPostProcessing::compositeThroughFxaa() const
{
    return m_fxaaActive && m_fxaaTarget && m_fxaaProgram && m_settings.crunchiness <= kFxaaCrunchinessLimit;
}

void KRPostProcessing::bindCompositeInputs(bool areaFogBlock, const EffectOutputs& effects)
{
    const Settings& s = m_settings;
    KRRhiShaderProgram& p = *m_compositeProgram->program;
    p.setInt("screenTexture", 0);
    p.bindTexture("screenTexture", m_sceneColour.get());
    p.setInt("depthTexture", 1);
    p.bindTexture("depthTexture", m_sceneDepth.get());
    if (areaFogBlock) {
        const std::pair<const char*, KRRhiTexture*> fogTextures[] = {{"fogMapTexture", m_fog.fogMapTexture},
                                                                     {"fogWeightTexture", m_fog.fogWeightTexture}};
        for (const auto& [name, texture] : fogTextures) {
            if (texture != nullptr) {
                p.bindTexture(name, texture);
            }
        }
        p.setInt("fogMapTexture", 2);
    }
    // The underwater fog reads the bed from unit 3 in any frame: nothing there without a height map.
    p.setInt("heightmapTexture", 3);
    p.bindTexture("heightmapTexture", m_fog.heightmapTexture);
    p.setBool("scopeWarpActive", s.scopeWarpActive);
    if (s.scopeWarpActive && s.scopeWarpTexture != nullptr) {
        p.setInt("scopeWarpTexture", 8);
        p.bindTexture("scopeWarpTexture", s.scopeWarpTexture);
        p.setVec2("scopeRectCenterUV", s.scopeRectCenterUV);
        p.setVec2("scopeRectHalfUV", s.scopeRectHalfUV);
        p.setFloat("scopeWarpMaxOffset", s.scopeWarpMaxOffset);
        p.setFloat("scopeWarpCA", s.scopeWarpCA);
        p.setFloat("scopeEdgeStretch", s.scopeEdgeStretch);
    }
    p.setBool("hdrEnabled", s.hdrEnabled);
    p.setFloat("hdrExposure", s.hdrExposure);
    p.setFloat("hdrPaperWhiteExposure", hdrDisplayOutput ? 1.0f : s.hdrPaperWhite / 200.0f);
    p.setFloat("hdrPeakBrightness", s.hdrPeakBrightness);
    p.setFloat("hdrShadowDetail", s.hdrShadowDetail);
    p.setBool("hdrDisplayOutput", hdrDisplayOutput);
    p.setFloat("hdrDisplayHeadroom", hdrDisplayHeadroom);
    p.setBool("bloomEnabled", s.bloomEnabled && effects.bloom != nullptr);
    p.setFloat("bloomIntensity", s.bloomIntensity);
    if (effects.bloom != nullptr) {
        p.setInt("bloomTexture", 5);
        p.bindTexture("bloomTexture", effects.bloom);
    }
    p.setBool("ssaoEnabled", s.ssaoEnabled && effects.occlusion != nullptr);
    p.setInt("ssaoTexture", 6);
    p.bindTexture("ssaoTexture", effects.occlusion);
    p.setBool("volumetricLightEnabled", s.volumetricLightEnabled && effects.light != nullptr);
    p.setInt("volumetricLightTexture", 7);
    p.bindTexture("volumetricLightTexture", effects.light);
    const bool hudActive = m_hudLayerUsed && m_hudColour != nullptr;
    p.setBool("hudLayerActive", hudActive);
    if (hudActive) {
        p.setInt("hudTexture", 11);
        p.bindTexture("hudTexture", m_hudColour.get());
    }
    p.setBool("volumetricMistEnabled", effects.mist != nullptr);
    if (effects.mist != nullptr) {
        p.setInt("mistTexture", 9);
        p.bindTexture("mistTexture", effects.mist);
        p.setInt("mistDepthTexture", 10);
        p.bindTexture("mistDepthTexture", effects.mistDepth);
    }
    p.setFloat("lightningFlash", s.lightningFlash);
    p.setFloat("lightningAfterglow", s.lightningAfterglow);
    p.setFloat("stormFogIntensity", s.stormFogIntensity);
    p.setVec3("stormFogColor", s.stormFogColor);
    p.setFloat("stormFogDensity", s.stormFogDensity);
    p.setFloat("stormFogSkyHorizon", s.stormFogSkyHorizon);
    p.setFloat("stormFogSkyZenith", s.stormFogSkyZenith);
    p.setFloat("visionFogEnd", s.visionFogEnd);
    p.setVec3("visionFogColor", s.visionFogColor);
    p.setVec3("visionCenter", s.visionCenter);
}

void KRPostProcessing::runFxaaPass()
{
    KRGpuTimeline::mark("PP_FXAA");
    KRRhiPassDesc pass;
    pass.label = "FXAA";
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.beginPass(pass);
    KRRhiShaderProgram& p = *m_fxaaProgram->program;
    p.setInt("screenTexture", 0);
    p.bindTexture("screenTexture", m_fxaaColour.get());
    p.setVec2("inverseScreenSize", glm::vec2(1.0f / static_cast<float>(m_windowWidth), 1.0f / static_cast<float>(m_windowHeight)));
    drawQuad(*m_fxaaProgram);
    cmd.endPass();
}
