// A small spring that makes a coat lag behind its body's accelerations: stepped with the body's
// position and rotation every fur draw, it returns the coat's offset in model space as a share of
// the fur length (at most 1).
#pragma once
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

class KRFurSway {
public:
    // A pause above 0.25 s or a clock running backwards resets the spring to rest.
    glm::vec3 step(const glm::vec3& position, const glm::mat3& rotation, double now);

    glm::vec3 offset{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 lastPosition{0.0f};
    glm::vec3 lastVelocity{0.0f};
    double lastTime = -1.0;
    bool hasLast = false;

private:
    glm::vec3 reset(const glm::vec3& position, double now);
    glm::vec3 bodyAcceleration(const glm::vec3& velocityNow, float dt) const;
    void integrate(const glm::vec3& target, float dt);
};
