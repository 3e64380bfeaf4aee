// The settings of the post chain: each setter stores and clamps; HDR rebuilds the scene buffers
// because the scene colour format follows it.
#include "render/KRPostProcessing.h"

#include "render/KRBloom.h"
#include "render/KRSSAO.h"
#include "render/KRVolumetricLight.h"
#include "render/KRVolumetricMist.h"

#include <algorithm>
#include <exception>
#include <iostream>

template <typename Effect>
void KRPostProcessing::createEffect(std::unique_ptr<Effect>& effect, bool& failed, const char* name)
{
    if (effect || failed || m_shaderDirectory.empty()) {
        return;
    }
    try {
        effect = std::make_unique<Effect>(m_device, m_sceneWidth, m_sceneHeight, m_shaderDirectory);
    } catch (const std::exception& error) {
        failed = true;
        std::cout << "[PostFX] " << name << " unavailable (" << error.what() << "); " << name << " stays off\n";
    }
}

void KRPostProcessing::setDepthOfField(bool enabled, float focalDistance, float focalRange, float maxBlur)
{
    m_settings.dofEnabled = enabled;
    m_settings.dofFocalDistance = focalDistance;
    m_settings.dofFocalRange = focalRange;
    m_settings.dofMaxBlur = maxBlur;
}

void KRPostProcessing::setPaniniProjection(float d)
{
    m_settings.paniniD = std::clamp(d, 0.0f, 1.0f);
}

void KRPostProcessing::setPolarizedLens(bool enabled, float contrast, float saturation, float brightness, const glm::vec3& tint)
{
    m_settings.polarizedEnabled = enabled;
    m_settings.polarizedContrast = contrast;
    m_settings.polarizedSaturation = saturation;
    m_settings.polarizedBrightness = brightness;
    m_settings.polarizedTint = tint;
}

void KRPostProcessing::setNightVision(int mode, float greenIntensity, float greenTint, float greenContrast,
                                      float greenBrightness, const glm::vec3& greenColor, float bwContrast,
                                      float bwBrightness, float noiseFactor, float vignetteStrength,
                                      float scanlineIntensity, float bloomStrength)
{
    m_settings.nightVisionMode = mode;
    m_settings.nvGreenIntensity = greenIntensity;
    m_settings.nvGreenTint = greenTint;
    m_settings.nvGreenContrast = greenContrast;
    m_settings.nvGreenBrightness = greenBrightness;
    m_settings.nvGreenColor = greenColor;
    m_settings.nvBWContrast = bwContrast;
    m_settings.nvBWBrightness = bwBrightness;
    m_settings.nvNoiseFactor = noiseFactor;
    m_settings.nvVignetteStrength = vignetteStrength;
    m_settings.nvScanlineIntensity = scanlineIntensity;
    m_settings.nvBloomStrength = bloomStrength;
}

void KRPostProcessing::setNightVisionTransition(float progress, int previousMode)
{
    m_settings.nvTransitionProgress = progress;
    m_settings.nvPreviousMode = previousMode;
}

void KRPostProcessing::setColorCorrection(float gamma, float blackPoint)
{
    m_settings.ccGamma = gamma;
    m_settings.ccBlackPoint = blackPoint;
}

void KRPostProcessing::setCrunchiness(float crunchiness)
{
    m_settings.crunchiness = std::clamp(crunchiness, 0.0f, 1.0f);
}

void KRPostProcessing::setHDR(bool enabled, float exposure)
{
    const bool changed = enabled != m_settings.hdrEnabled;
    m_settings.hdrEnabled = enabled;
    m_settings.hdrExposure = exposure;
    if (changed && m_windowWidth >= 1 && m_windowHeight >= 1) {
        cleanupFramebuffer();
        setupFramebuffer(m_windowWidth, m_windowHeight);
    }
}

void KRPostProcessing::setHDRCalibration(float paperWhite, float peakBrightness, float shadowDetail)
{
    m_settings.hdrPaperWhite = paperWhite;
    m_settings.hdrPeakBrightness = peakBrightness;
    m_settings.hdrShadowDetail = shadowDetail;
}

void KRPostProcessing::setBloom(bool enabled, float intensity, float threshold)
{
    m_settings.bloomEnabled = enabled;
    m_settings.bloomIntensity = intensity;
    m_settings.bloomThreshold = threshold;
    if (enabled && m_settings.hdrEnabled) {
        createEffect(m_bloom, m_bloomFailed, "bloom");
    }
}

void KRPostProcessing::setUnderwaterVisibility(float visibility)
{
    const float v = std::clamp(visibility, 0.0f, 1.0f);
    m_settings.underwaterFogEnd = (1.0f - v) * 180.0f + v * 320.0f;
    // The haze starts 5 units from the eye and lets 75 % through at 72 % of the fog end.
    m_settings.underwaterFogDensity = 0.28768f / (0.72f * m_settings.underwaterFogEnd - 5.0f);
}

void KRPostProcessing::setSSAO(bool enabled, float radius, float intensity)
{
    m_settings.ssaoEnabled = enabled;
    m_settings.ssaoRadius = radius;
    m_settings.ssaoIntensity = intensity;
    if (enabled) {
        createEffect(m_ssao, m_ssaoFailed, "SSAO");
    }
}

void KRPostProcessing::setVolumetricMist(bool enabled, int marchSteps)
{
    m_settings.mistEnabled = enabled;
    m_settings.mistSteps = marchSteps;
    if (enabled) {
        createEffect(m_volumetricMist, m_volumetricMistFailed, "volumetric mist");
    }
}

void KRPostProcessing::setVolumetricLight(bool enabled, float intensity, float fogBoost)
{
    m_settings.volumetricLightEnabled = enabled;
    m_settings.volumetricLightIntensity = intensity;
    m_settings.volumetricFogBoost = fogBoost;
    if (enabled) {
        createEffect(m_volumetricLight, m_volumetricLightFailed, "volumetric light");
    }
}

void KRPostProcessing::setLightningFlash(float flash)
{
    m_settings.lightningFlash = flash;
}

void KRPostProcessing::setLightningAfterglow(float afterglow)
{
    m_settings.lightningAfterglow = std::clamp(afterglow, 0.0f, 1.0f);
}

void KRPostProcessing::setStormFog(float intensity, const glm::vec3& colour, float density, float skyHorizon, float skyZenith)
{
    m_settings.stormFogIntensity = intensity;
    m_settings.stormFogColor = colour;
    m_settings.stormFogDensity = density;
    m_settings.stormFogSkyHorizon = skyHorizon;
    m_settings.stormFogSkyZenith = skyZenith;
}

void KRPostProcessing::setVisionFog(float end, const glm::vec3& colour, const glm::vec3& centre)
{
    m_settings.visionFogEnd = end;
    m_settings.visionFogColor = colour;
    m_settings.visionCenter = centre;
}

void KRPostProcessing::setSunScreenData(const glm::vec2& positionNdc, const glm::vec3& colour, bool visible)
{
    m_settings.sunScreenPos = positionNdc;
    m_settings.sunColor = colour;
    m_settings.sunVisible = visible;
}

void KRPostProcessing::setViewProjection(const glm::mat4& projection, const glm::mat4& view)
{
    m_settings.projection = projection;
    m_settings.view = view;
}

void KRPostProcessing::setScopeWarp(bool active, KRRhiTexture* warpMap, const glm::vec2& centreUV,
                                    const glm::vec2& halfSizeUV, float strength, float edgeStretch, float maxOffset,
                                    float chromaticSplit)
{
    const float s = std::clamp(strength, 0.0f, 1.0f);
    m_settings.scopeWarpActive = active && warpMap != nullptr;
    m_settings.scopeWarpTexture = warpMap;
    m_settings.scopeRectCenterUV = centreUV;
    m_settings.scopeRectHalfUV = halfSizeUV;
    m_settings.scopeWarpMaxOffset = s * maxOffset;
    m_settings.scopeWarpCA = s * chromaticSplit;
    m_settings.scopeEdgeStretch = s * edgeStretch;
}
