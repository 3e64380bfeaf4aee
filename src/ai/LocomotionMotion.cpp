#include "ai/LocomotionMotion.h"

#include "ai/ICreatureLocomotion.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace locomotion::motion {

bool usable(const CreatureLocomotionFrame& frame)
{
    return frame.body && frame.map && frame.dt > 0.0f;
}

float stepToward(float value, float target, float rate, float dt)
{
    const float reach = rate * dt;
    return value + std::clamp(target - value, -reach, reach);
}

float easeToward(float value, float target, float k, float dt)
{
    return value + (target - value) * (1.0f - std::exp(-k * dt));
}

glm::vec3 flatten(const glm::vec3& direction, const glm::vec3& fallback)
{
    const float length = std::hypot(direction.x, direction.z);
    if (length < 0.0001f) {
        return fallback;
    }
    return {direction.x / length, 0.0f, direction.z / length};
}

float turnInput(const CreatureLocomotionFrame& frame)
{
    return (frame.turnRight ? 1.0f : 0.0f) - (frame.turnLeft ? 1.0f : 0.0f);
}

glm::vec3 keyTurnFacing(const glm::vec3& flatHeading, float turn)
{
    const glm::vec3 side(-flatHeading.z, 0.0f, flatHeading.x);
    return glm::normalize(0.2f * flatHeading + turn * side);
}

} // namespace locomotion::motion
