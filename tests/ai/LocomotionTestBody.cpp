#include "LocomotionTestBody.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace krtest {
namespace {

glm::vec3 flatUnit(const glm::vec3& direction)
{
    const glm::vec3 flat(direction.x, 0.0f, direction.z);
    const float length = glm::length(flat);
    return length > 0.0f ? flat / length : glm::vec3(0.0f, 0.0f, 1.0f);
}

} // namespace

LocomotionTestBody::LocomotionTestBody(std::shared_ptr<V2MapFile> terrain, const glm::vec3& start,
                                       const glm::vec3& heading)
    : map(std::move(terrain)), position(start), facing(flatUnit(heading)), targetFacing(facing)
{
    position.y = restingHeight(position);
}

void LocomotionTestBody::setFixedHeight(bool fixed, float worldY)
{
    heightFixed = fixed;
    fixedHeight = worldY;
}

void LocomotionTestBody::SetTargetFacingDirection(const glm::vec3& direction)
{
    targetFacing = glm::normalize(direction);
}

void LocomotionTestBody::SetFacingDirection(const glm::vec3& direction)
{
    facing = targetFacing = glm::normalize(direction);
}

void LocomotionTestBody::updateSmoothTurning(double time)
{
    const float elapsed = lastTurnTime < 0.0 ? 0.0f : static_cast<float>(time - lastTurnTime);
    lastTurnTime = time;
    const float from = std::atan2(facing.x, facing.z);
    const float gap = std::remainder(std::atan2(targetFacing.x, targetFacing.z) - from, 6.2831853f);
    const float heading = from + std::clamp(gap, -kTurnRate * elapsed, kTurnRate * elapsed);
    facing = {std::sin(heading), 0.0f, std::cos(heading)};
}

float LocomotionTestBody::restingHeight(const glm::vec3& at) const
{
    return heightFixed ? fixedHeight : map->getInterpolatedGroundHeight(at.x, at.z) + heightOffset;
}

void LocomotionTestBody::MoveTo(const glm::vec3& target, float dt)
{
    const float reach = kAcceleration * dt;
    currentSpeed += std::clamp(targetSpeed - currentSpeed, -reach, reach);
    glm::vec3 way(target.x - position.x, 0.0f, target.z - position.z);
    const float distance = glm::length(way);
    if (distance < 0.01f) return;
    glm::vec3 next = position + way / distance * std::min(currentSpeed * dt, distance);
    const float side = static_cast<float>(map->getWidth()) * 16.0f;
    if (next.x < 0.0f || next.z < 0.0f || next.x >= side || next.z >= side) {
        ++refusedMoves;
        return;
    }
    next.y = 0.85f * restingHeight(next) + 0.15f * position.y;
    position = next;
}

} // namespace krtest
