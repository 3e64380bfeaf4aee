// One dynamic light of a frame: a lamp, flashlight or ship light.
#pragma once
#include <glm/vec3.hpp>

struct KRLightSource {
    int kind = 0;                      // 1: spot
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    glm::vec3 color{1.0f};
    float intensity = 0.0f;
    float range = 0.0f;
    float innerConeDegrees = 0.0f;
    float outerConeDegrees = 0.01f;
    bool castsShadow = false;
    bool beamVisible = false;
    float beamIntensity = 0.0f;
};
