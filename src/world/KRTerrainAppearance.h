// The small state set on the terrain between frames: visibility, time of day, light
// amplification, rain, puddles, blob shadows, the flashlight, HDR and the cloud exposure that
// keeps cloud shadows from darkening the whole ground under an overcast sky.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

class KRRhiTexture;
class KRShadowManager;
class KRTexture;

class KRTerrainAppearance {
public:
    void setVisibilityMultiplier(float multiplier);   // 0.1..1, NaN gives 1
    void setTimeOfDay(int timeOfDay);                 // 0..2
    void setLightAmplificationMode(int mode);         // 0..2
    // The manager is kept only while the flashlight is on.
    void setFlashlightEnabled(bool on, KRShadowManager* shadowManager);
    void setBlobShadows(const std::vector<glm::vec3>& positions, const std::vector<float>& radii);

    // The exposure that lifts a pixel lit as a cloudless one back to 1, over the sky's legacy
    // 5-5-5 pixels; 1 without pixels.
    static float cloudExposureOf(const std::vector<std::uint16_t>& skyPixels, float cloudShadowStrength, bool hdr);
    // The exposure for the day sky, recomputed (and logged) only when the sky, the strength or
    // the HDR switch changed.
    float cloudExposureFor(const KRTexture* daySky);

    float visibilityMultiplier = 1.0f;
    int timeOfDay = 0;
    int lightAmplificationMode = 0;
    KRRhiTexture* puddleBaseTexture = nullptr;
    float puddleFill = 0.0f;
    float rainIntensity = 0.0f;
    bool flashlightEnabled = false;
    KRShadowManager* flashlightShadowManager = nullptr;
    std::vector<glm::vec3> blobShadowPositions;
    std::vector<float> blobShadowRadii;
    bool hdrEnabled = false;
    float cloudShadowStrength = 0.0f;
    float cloudExposure = 1.0f;

private:
    const KRTexture* m_exposureSky = nullptr;
    float m_exposureStrength = -1.0f;
    bool m_exposureHdr = false;
};
