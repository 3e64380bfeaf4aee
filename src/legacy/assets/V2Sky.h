// One sky of a legacy map: the 256 x 256 16-bit sky image of the resource file, the colour of that
// sky, and the draws of the sky box and of the cloud layer above the player. A V2 map has three
// (dawn, day, night), a V1 map one (day). The sky image doubles as the classic cloud texture,
// scrolled across a flat plane or mapped onto a dome; with generated clouds the cloud layer is
// drawn by the generated-cloud renderer instead.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "legacy/KRCloudLayer.h"
#include "rhi/KRRhiTypes.h"

class Camera;
class KRGeneratedClouds;
class KRRhiBuffer;
class KRRhiDevice;
class KRRhiTexture;
class KRTexture;
class ShaderProgram;
struct CloudFrame;

class V2Sky {
public:
    static constexpr int kImageSide = 256;
    static constexpr std::size_t kImageBytes = 131072;
    static constexpr float kPlaneExtent = 4000.0f;  // half-extent of the flat cloud plane
    static constexpr float kPlaneHeight = 50.0f;    // above the eye
    static constexpr float kDomeRadius = 3000.0f;
    static constexpr float kDomeLift = 50.0f;       // dome centre above the eye
    static constexpr int kDomeSegments = 32;
    static constexpr int kMaxFogZones = 16;

    // Flat triangle list of the cloud dome: positions and UVs in the same order.
    struct DomeGeometry {
        std::vector<glm::vec3> positions;
        std::vector<glm::vec2> uvs;
    };

    // Reads the 256 x 256 sky image (131072 bytes, little-endian 16-bit pixels) from the stream.
    V2Sky(KRRhiDevice& device, std::istream& stream, const std::string& shaderFolder);
    // Takes an already built sky image.
    V2Sky(KRRhiDevice& device, std::shared_ptr<KRTexture> image, const std::string& shaderFolder);
    ~V2Sky();
    V2Sky(const V2Sky&) = delete;
    V2Sky& operator=(const V2Sky&) = delete;

    // The shape of every sky made from now on, from the loaded map section's "sky": a dome for
    // "dome", else the flat plane (any text but "flat" or none is reported).
    static void setSkyType(const std::string& type);
    static bool domeSky() { return s_domeSky; }
    // The dome's triangle list; no triangles below 2 segments.
    static DomeGeometry generateDomeGeometry(int segments);
    // The fixed-function state of every sky draw.
    static KRRhiFixedFunction skyState();
    // Glow of the sunset for a sun direction: full within 5 degrees of the horizon, none beyond 15.
    static float sunsetGlowFor(const glm::vec3& sunDirection);

    void setRGBA(int r, int g, int b, float a);
    void setRainIntensity(float value) { m_rainIntensity = value; }
    void setLightningFlash(float value) { m_lightningFlash = value; }
    void setVisibilityMultiplier(float value) { m_visibilityMultiplier = value; }
    void setTimeOfDay(int value) { m_timeOfDay = value; }
    void setDawnFogIntensity(float value) { m_dawnFogIntensity = value; }
    // The other sky this one blends towards during a time-of-day transition.
    void setBlendTarget(int timeOfDayB, const glm::vec4& colourB, float visibilityB, float blend,
                        KRRhiTexture* cloudTextureB);
    // Continuous time of day: position 0 night, 1 dusk, 2 day, with the glow set by the caller.
    void setTimeOfDayPosition(float position, bool continuous, float sunsetGlow);
    void setCloudsEnabled(bool on) { m_cloudsEnabled = on; }
    void setCloudMode(int mode) { m_cloudMode = mode; }
    void setGeneratedClouds(KRGeneratedClouds* clouds) { m_generatedClouds = clouds; }
    // Per time of day (0 day, 1 dusk, 2 night) colours derived from the map's skies.
    void setDerivedColors(const std::array<glm::vec3, 3>& colours);
    void setWeather(float cover, float snowShare, const glm::vec2& windDirection, float windSpeed);
    void setStarfield(KRRhiTexture* texture) { m_starfield = texture; }
    void setFogData(int zoneCount, KRRhiTexture* fogMap, const std::array<glm::vec3, kMaxFogZones>& colours,
                    const std::array<float, kMaxFogZones>& limits, const std::array<float, kMaxFogZones>& maxOpacities,
                    float terrainWidth, float terrainHeight, float tileWidth);

    void Render(const Camera& camera);
    void Render(const Camera& camera, int cloudView);
    void RenderSky(const Camera& camera);
    void RenderClouds(const Camera& camera);
    void RenderClouds(const Camera& camera, int cloudView);

    // 0.2 .. 1: how clear the classic cloud texture is toward a direction (1 without texture clouds).
    float clearSkyToward(const glm::vec3& direction) const;
    // The generated clouds' cover texture when they are on, else null.
    KRRhiTexture* cloudCoverTexture() const;
    glm::vec3 frameSunDir() const;
    float frameSunsetGlow() const;
    // The colour the sky is drawn with for a time of day: rgba / 255, or the derived colour.
    glm::vec3 skyBaseColor(int timeOfDay, const glm::vec4& rgba) const;
    // The record the generated clouds draw one view from.
    CloudFrame cloudFrame(const Camera& camera, int cloudView) const;
    void saveTextureAsBMP(const std::string& path) const;

    // Advances the classic cloud scroll to the clock time now and writes the cloud UVs.
    void updateClouds(double now);

    bool isDome() const { return m_dome; }
    glm::vec4 skyColor() const { return m_skyColor; }
    glm::vec3 horizonColor() const { return m_horizonColor; }
    glm::vec3 zenithColor() const { return m_zenithColor; }
    int cloudMode() const { return m_cloudMode; }
    bool hasDerivedColors() const { return m_derivedColors.has_value(); }
    float cloudScroll() const { return m_cloudScroll; }
    const std::array<glm::vec2, 6>& cloudUVs() const { return m_cloudUVs; }
    int domeVertexCount() const { return static_cast<int>(m_dome ? m_domeGeometry.positions.size() : 0); }
    const KRTexture& image() const { return *m_image; }

private:
    static bool s_domeSky;

    void deriveZenithColor();
    void buildShaders(const std::string& shaderFolder);
    void loadIntoHardwareMemory();
    void setCommonUniforms(ShaderProgram& program, const Camera& camera) const;
    void drawCloudTexture(const Camera& camera);

    KRRhiDevice& m_device;
    std::shared_ptr<KRTexture> m_image;
    std::unique_ptr<ShaderProgram> m_skyShader;
    std::unique_ptr<ShaderProgram> m_cloudShader;
    std::unique_ptr<KRRhiTexture> m_skyCube;
    std::unique_ptr<KRRhiBuffer> m_vertices;
    std::unique_ptr<KRRhiBuffer> m_cloudUVBuffer;
    std::unique_ptr<KRRhiBuffer> m_domeVertices;
    std::unique_ptr<KRRhiBuffer> m_domeUVs;
    DomeGeometry m_domeGeometry;

    bool m_dome = false;
    glm::vec4 m_skyColor{0.0f};
    glm::vec3 m_horizonColor{0.7f, 0.8f, 0.9f};
    float m_rainIntensity = 0.0f;
    float m_lightningFlash = 0.0f;
    float m_visibilityMultiplier = 1.0f;
    float m_dawnFogIntensity = 0.0f;
    int m_timeOfDay = 0;
    int m_timeOfDayB = 0;
    glm::vec4 m_skyColorB{255.0f};
    float m_visibilityMultiplierB = 1.0f;
    float m_timeOfDayBlend = 0.0f;
    KRRhiTexture* m_cloudTextureB = nullptr;
    float m_timeOfDayPosition = 2.0f;
    bool m_continuous = false;
    float m_sunsetGlow = 0.0f;
    bool m_cloudsEnabled = true;
    int m_cloudMode = KRCloudModeTexture;
    glm::vec3 m_zenithColor{0.45f, 0.55f, 0.75f};
    std::optional<std::array<glm::vec3, 3>> m_derivedColors;
    KRGeneratedClouds* m_generatedClouds = nullptr;
    float m_weatherCover = 0.0f;
    float m_snowShare = 0.0f;
    glm::vec2 m_windDirection{1.0f, 0.3f};
    float m_windSpeed = 1.0f;
    KRRhiTexture* m_starfield = nullptr;
    int m_fogZoneCount = 0;
    KRRhiTexture* m_fogMap = nullptr;
    std::array<glm::vec3, kMaxFogZones> m_fogColours{};
    std::array<float, kMaxFogZones> m_fogLimits{};
    std::array<float, kMaxFogZones> m_fogMaxOpacities{};
    float m_terrainWidth = 0.0f, m_terrainHeight = 0.0f, m_tileWidth = 0.0f;
    float m_cloudScroll = 0.0f;
    double m_lastCloudTime = 0.0;
    std::array<glm::vec2, 6> m_cloudUVs{};
};
