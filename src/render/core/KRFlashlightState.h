// The hand-held flashlight as the lighting phase publishes it for the passes that light with it:
// where it is and points, its beam shape, reach and colour, and its shadow map when it has one.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRRhiTexture;

struct KRFlashlightState {
    glm::mat4 spaceMatrix{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    float beamSeparation = 0.0f;
    float convergence = 0.0f;
    float coneAngleDegrees = 25.0f;
    float outerAngleDegrees = 35.0f;
    float range = 800.0f;
    float brightness = 2.2f;
    glm::vec3 colour{1.0f, 0.95f, 0.85f};
    KRRhiTexture* shadowMap = nullptr; // not owned; none when the flashlight casts no shadow
};
