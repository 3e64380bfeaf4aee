// The map editor's free camera, flown by the editor input handler.
#pragma once
#include <glm/glm.hpp>

class KREditorController {
public:
    static constexpr float kSpeed = 50.0f; // world units per second at speed modifier 1

    void lookAt(const glm::vec3& direction) { viewDirection = direction; }
    void setSpeedModifier(float modifier) { speedModifier = modifier; }
    // Each takes a time step in seconds, scaled by the controller's speed and modifier.
    void moveForward(double step);
    void strafeRight(double step);
    void moveUp(double step);

    glm::vec3 position{0.0f};
    glm::vec3 viewDirection{0.0f, 0.0f, 1.0f};
    float speedModifier = 1.0f;
};
