#include "world/KRTerrainAppearance.h"

#include "legacy/KRTexture.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

float widened(std::uint16_t pixel, int shift)
{
    const int v = (pixel >> shift) & 31;
    return static_cast<float>((v << 3) | (v >> 2)) / 255.0f;
}

float pixelLight(std::uint16_t pixel, float c, float f)
{
    const float luminance = 0.299f * widened(pixel, 10) + 0.587f * widened(pixel, 5) + 0.114f * widened(pixel, 0);
    const float h = std::clamp((luminance - 0.3f) * 5.0f, 0.0f, 1.0f);
    const float k = std::clamp((h - 0.55f) / 0.4f, 0.0f, 1.0f);
    const float s = k * k * (3.0f - 2.0f * k);
    const float direct = 1.0f + c * (0.82f + 0.2f * h - 1.0f);
    const float ambient = 1.0f + c * (0.28f + 0.72f * h - 1.0f);
    return (0.3f * direct + 0.7f * ambient) * (1.0f + f * s);
}

} // namespace

void KRTerrainAppearance::setVisibilityMultiplier(float multiplier)
{
    visibilityMultiplier = std::isnan(multiplier) ? 1.0f : std::clamp(multiplier, 0.1f, 1.0f);
}

void KRTerrainAppearance::setTimeOfDay(int value)
{
    timeOfDay = std::clamp(value, 0, 2);
}

void KRTerrainAppearance::setLightAmplificationMode(int mode)
{
    lightAmplificationMode = std::clamp(mode, 0, 2);
}

void KRTerrainAppearance::setFlashlightEnabled(bool on, KRShadowManager* shadowManager)
{
    flashlightEnabled = on;
    flashlightShadowManager = on ? shadowManager : nullptr;
}

void KRTerrainAppearance::setBlobShadows(const std::vector<glm::vec3>& positions, const std::vector<float>& radii)
{
    blobShadowPositions = positions;
    blobShadowRadii = radii;
}

float KRTerrainAppearance::cloudExposureOf(const std::vector<std::uint16_t>& skyPixels, float c, bool hdr)
{
    if (skyPixels.empty()) {
        return 1.0f;
    }
    const float f = hdr ? 0.85f : 0.0f;
    double sum = 0.0;
    for (const std::uint16_t pixel : skyPixels) {
        sum += pixelLight(pixel, c, f);
    }
    const double mean = sum / static_cast<double>(skyPixels.size());
    return mean > 0.0 ? static_cast<float>((0.3 * (1.0 + 0.02 * c) + 0.7) * (1.0 + f) / mean) : 1.0f;
}

float KRTerrainAppearance::cloudExposureFor(const KRTexture* daySky)
{
    if (daySky == m_exposureSky && cloudShadowStrength == m_exposureStrength && hdrEnabled == m_exposureHdr) {
        return cloudExposure;
    }
    cloudExposure = daySky ? cloudExposureOf(daySky->pixels(), cloudShadowStrength, hdrEnabled) : 1.0f;
    m_exposureSky = daySky;
    m_exposureStrength = cloudShadowStrength;
    m_exposureHdr = hdrEnabled;
    std::cout << "[Terrain] Cloud exposure " << cloudExposure << " (cloud shadow " << cloudShadowStrength << ", HDR "
              << (hdrEnabled ? "on" : "off") << ")" << std::endl;
    return cloudExposure;
}
