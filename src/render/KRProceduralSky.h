// The procedural sky of a map: a gradient from the map's sky colour, a ray-marched cloud layer,
// grading for the hour and the rain, the horizon band, lightning and the sun's aureole. One
// full-screen triangle at the far plane, so it shows only where nothing nearer was drawn.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>

class Camera;
class KRRhiDevice;
class ShaderProgram;

class KRProceduralSky {
public:
    enum CloudType : int { Cumulus = 0, Stratus = 1, Cirrus = 2 };

    // Throws when the program cannot be built from shaderFolder.
    KRProceduralSky(KRRhiDevice& device, const std::string& shaderFolder);
    ~KRProceduralSky();
    KRProceduralSky(const KRProceduralSky&) = delete;
    KRProceduralSky& operator=(const KRProceduralSky&) = delete;

    // r, g and b from 0 to 255 into the sky and horizon colours; alpha as given.
    void setSkyColor(const glm::vec4& rgba);
    void setSunDirection(const glm::vec3& direction) ;
    void setSunColor(const glm::vec3& colour) { m_sunColor = colour; }
    void setWindDirection(const glm::vec2& direction) { m_windDirection = direction; }
    void setWindSpeed(float speed) { m_windSpeed = speed; }
    void setCloudCoverage(float coverage);
    void setCloudType(CloudType type) { m_cloudType = type; }
    void setRainIntensity(float intensity) { m_rainIntensity = intensity; }
    void setVisibilityMultiplier(float multiplier) { m_visibilityMultiplier = multiplier; }
    void setTimeOfDay(int timeOfDay) { m_timeOfDay = timeOfDay; }
    void setLightningFlash(float flash) { m_lightningFlash = flash; }

    // Draws the sky into the bound target for the camera.
    void Render(const Camera& camera);

    const glm::vec4& skyColor() const { return m_skyColor; }
    float cloudCoverage() const { return m_cloudCoverage; }

    // The colour at and below the skyline; the session writes the frame's horizon colour into it.
    glm::vec3 horizonColor{0.4f, 0.6f, 0.9f};

private:
    KRRhiDevice& m_device;
    std::unique_ptr<ShaderProgram> m_program;
    glm::vec4 m_skyColor{0.4f, 0.6f, 0.9f, 1.0f};
    glm::vec3 m_sunDirection{0.6f, 2.0f, 0.6f};
    glm::vec3 m_sunColor{1.0f, 0.95f, 0.85f};
    glm::vec2 m_windDirection{1.0f, 0.3f};
    float m_windSpeed = 1.0f;
    float m_cloudCoverage = 0.5f;
    CloudType m_cloudType = Cumulus;
    float m_rainIntensity = 0.0f;
    float m_visibilityMultiplier = 1.0f;
    int m_timeOfDay = 0;
    float m_lightningFlash = 0.0f;
};
