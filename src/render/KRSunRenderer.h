// The sun (or at night the moon) as a screen-space disc behind the scene, its visible share
// measured by an occlusion query read one frame late, and the lens glare that share and the view
// toward the sun scale. The classic mode draws a legacy sun model instead of the disc and keeps the
// legacy glare level for the post chain.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <memory>
#include <string>

class Camera;
class KRRhiBuffer;
class KRRhiDevice;
class KRMoonRenderer;
class KRRhiOcclusionQuery;
class ShaderProgram;

class KRSunRenderer {
public:
    // A rectangle of pixels around the sun that the occlusion query draws.
    struct QueryRect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Throws when a program cannot be built from shaderFolder.
    KRSunRenderer(KRRhiDevice& device, const std::string& shaderFolder);
    ~KRSunRenderer();
    KRSunRenderer(const KRSunRenderer&) = delete;
    KRSunRenderer& operator=(const KRSunRenderer&) = delete;

    void setSunDirection(const glm::vec3& direction);
    void setSunColor(const glm::vec3& colour) { m_sunColor = colour; }
    void setSunIntensity(float intensity) { m_sunIntensity = intensity; }
    void setSunDisc(float sizeDegrees, float glare);
    void setGlareIntensity(float intensity) { m_glareIntensity = intensity; }
    void setGlareSize(float size) { m_glareSize = size; }
    void setGlareEnabled(bool enabled) { m_glareEnabled = enabled; }
    void setSunDiscEnabled(bool enabled) { m_discEnabled = enabled; }
    void setMoonMode(bool moon) { m_moonMode = moon; }
    void setRainIntensity(float intensity);
    // The legacy sun model: while one is set the classic mode draws it in place of the shader disc.
    void setDiscModel(std::unique_ptr<KRMoonRenderer> model);

    // The screen position (normalised device coordinates) of a direction; false when it is behind
    // the camera.
    static bool projectDirectionToScreen(const Camera& camera, const glm::vec3& direction, glm::vec2& ndc);
    bool getSunScreenPosition(const Camera& camera, glm::vec2& ndc) const;
    // 0 looking away, 1 looking straight at the sun, smooth in between.
    float calculateSunViewFactor(const Camera& camera) const;
    float sunSinElevation() const;
    // The query rectangle for the sun at ndc in a viewport; false when the sun is too far off screen.
    static bool queryRect(const glm::vec2& ndc, const std::array<int, 4>& viewport, QueryRect& rect);
    // The legacy glare level (0..1) for a view toward the sun (dot of forward and sun direction).
    static float classicGlareLevel(float towardSun, float brightness, float visibility, float rainIntensity);
    // The classic model's apparent size: largest with the sun near the view centre, smaller the
    // more clouds dim it.
    static float classicDiscScale(float towardSun, float baseScale, float brightness);

    // The frame's sun into the bound target.
    void render(const Camera& camera, int width, int height);
    // Reads the older query when its result is there; returns the visible share.
    float readOcclusionResult();

    const glm::vec3& sunDirection() const { return m_sunDirection; }
    float visibility() const { return m_visibility; }
    int expectedSamples() const { return m_expectedSamples; }
    const KRMoonRenderer* discModel() const { return m_discModel.get(); }
    float classicGlare() const { return m_classicGlare; }      // this frame's legacy glare level
    float classicBrightness() const { return m_classicBrightness; }
    float classicVisibility() const { return m_classicVisibility; }

    float skyClearance = 1.0f;                 // written by the sky pass
    KRRhiTexture* cloudCoverTexture = nullptr; // written by the sky pass

private:
    void submitOcclusionQuery(const glm::vec2& ndc, const std::array<int, 4>& viewport);
    void drawDisc(const Camera& camera, const glm::vec2& ndc, float viewFactor, const std::array<int, 4>& viewport);
    void drawGlare(const glm::vec2& ndc, float viewFactor);
    void easeClassicState();
    void drawClassicSun(const Camera& camera);
    void drawQuad(ShaderProgram& program, const KRRhiFixedFunction& state);

    KRRhiDevice& m_device;
    glm::vec3 m_sunDirection;
    glm::vec3 m_sunColor{1.0f, 0.95f, 0.85f};
    float m_sunIntensity = 1.0f;
    float m_discSize = 3.0f;
    float m_discGlare = 1.0f;
    float m_moonDiscSize = 8.0f;
    float m_glareIntensity = 0.8f;
    float m_glareSize = 0.3f;
    bool m_glareEnabled = true;
    bool m_discEnabled = true;
    bool m_moonMode = false;
    float m_rainIntensity = 0.0f;
    std::unique_ptr<KRRhiBuffer> m_quadBuffer;
    std::unique_ptr<ShaderProgram> m_sunProgram;
    std::unique_ptr<ShaderProgram> m_glareProgram;
    std::unique_ptr<ShaderProgram> m_occlusionProgram;
    int m_screenWidth = 1920, m_screenHeight = 1080;
    std::array<std::unique_ptr<KRRhiOcclusionQuery>, 2> m_queries;
    int m_queryIndex = 0;
    float m_visibility = 1.0f;
    int m_framesSubmitted = 0;
    int m_expectedSamples = 0;
    std::unique_ptr<KRMoonRenderer> m_discModel;
    float m_discModelScale = 7.2f;
    float m_classicBrightness = 1.0f;
    float m_classicVisibility = 0.0f;
    float m_classicGlare = 0.0f;
    double m_lastClassicTime = -1.0;
};
