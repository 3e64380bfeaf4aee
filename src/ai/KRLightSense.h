// The session's light sense: the frame's lights (the local player's held light and every other
// source the wiring collects), gathered once a frame on the main thread and then read by the
// creatures from their AI workers, each metering the brightest light that reaches its eye.
#pragma once
#include "render/core/KRLightSource.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

// What a point receives from its brightest light.
struct KRLightStimulus {
    float intensity = 0.0f;          // 0..1
    glm::vec3 color{1.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};   // unit, toward the light
    float distance = 0.0f;
    glm::vec3 lightPosition{0.0f};
    std::uint8_t ownerId = 0;
    bool ownerIsHunter = false;
};

class KRLightSense {
public:
    // One light with the player or hunter that owns it.
    struct Light {
        KRLightSource source;
        std::uint8_t ownerId = 0;
        bool ownerIsHunter = false;
    };

    struct Dependencies {
        std::function<std::optional<KRLightSource>()> heldLight;
        std::function<std::uint8_t()> localPlayerId;
        std::function<void(double, std::vector<Light>&)> collectLights;
        // Distance from origin to the first obstacle along the unit direction, up to the maximum.
        std::function<float(const glm::vec3&, const glm::vec3&, float)> occluderDistance;
    };

    explicit KRLightSense(Dependencies dependencies);

    // Gathers the frame's lights. Main thread, before the creatures run.
    void update(double now);
    // The brightest unobstructed light reaching a sphere of the radius at the point.
    std::optional<KRLightStimulus> at(const glm::vec3& point, float radius) const;
    // How strongly the light reaches the sphere, 0..1.
    static float irradiance(const KRLightSource& light, const glm::vec3& point, float radius);
    // The stimulus as a creature perceives it: half as bright outside its field of view, and a
    // faint light misplaced by up to 45 degrees and half its distance along the jitter (-1..1).
    static KRLightStimulus meter(const KRLightStimulus& stimulus, float scale, bool inFieldOfView, float jitter);

    const std::vector<Light>& lights() const { return m_lights; }

private:
    bool obstructed(const Light& light, const glm::vec3& point, float radius) const;

    Dependencies m_dependencies;
    std::vector<Light> m_lights;
};
