#include "render/core/KRFurSway.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace {

constexpr double kLongestGap = 0.25;
constexpr float kSmoothing = 0.08f;      // seconds of the body velocity's low-pass
constexpr float kMostAcceleration = 900.0f;
constexpr float kAccelerationScale = 300.0f;
constexpr float kStiffness = 77.37769f;  // (2 pi x 1.4 Hz)^2
constexpr float kDamping = 5.277876f;    // 2 x 0.3 x 2 pi x 1.4 Hz

glm::vec3 clippedTo(const glm::vec3& value, float length)
{
    const float current = glm::length(value);
    return current > length ? value * (length / current) : value;
}

} // namespace

glm::vec3 KRFurSway::reset(const glm::vec3& position, double now)
{
    offset = velocity = lastVelocity = glm::vec3(0.0f);
    lastPosition = position;
    lastTime = now;
    hasLast = false;
    return glm::vec3(0.0f);
}

glm::vec3 KRFurSway::bodyAcceleration(const glm::vec3& velocityNow, float dt) const
{
    return clippedTo((velocityNow - lastVelocity) / dt, kMostAcceleration);
}

void KRFurSway::integrate(const glm::vec3& target, float dt)
{
    const int steps = std::max(1, static_cast<int>(std::ceil(dt * 120.0f)));
    const float h = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        velocity += h * ((target - offset) * kStiffness - velocity * kDamping);
        offset += velocity * h;
    }
    if (glm::length(offset) > 1.0f) {
        offset = glm::normalize(offset);
        velocity *= 0.5f;
    }
}

glm::vec3 KRFurSway::step(const glm::vec3& position, const glm::mat3& rotation, double now)
{
    const double gap = now - lastTime;
    if (gap < 0.0 || lastTime < 0.0 || gap > kLongestGap) {
        return reset(position, now);
    }
    if (gap <= 1e-6) {
        return offset;
    }
    const float dt = static_cast<float>(gap);
    glm::vec3 bodyVelocity = (position - lastPosition) / dt;
    glm::vec3 acceleration(0.0f);
    if (hasLast) {
        const float follow = 1.0f - std::exp(-dt / kSmoothing);
        bodyVelocity = lastVelocity + (bodyVelocity - lastVelocity) * follow;
        acceleration = bodyAcceleration(bodyVelocity, dt);
    }
    glm::vec3 target;
    for (int column = 0; column < 3; ++column) {
        glm::vec3 axis = rotation[column];
        if (glm::length(axis) > 1e-6f) {
            axis = glm::normalize(axis);
        }
        target[column] = -glm::dot(axis, acceleration) / kAccelerationScale;
    }
    integrate(target, dt);
    lastPosition = position;
    lastVelocity = bodyVelocity;
    lastTime = now;
    hasLast = true;
    return offset;
}
