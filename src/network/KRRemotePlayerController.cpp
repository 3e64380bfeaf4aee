#include "network/KRRemotePlayerController.h"

#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRClock.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <utility>

KRRemotePlayerController::KRRemotePlayerController(std::shared_ptr<LocalAudioManager> audio,
                                                   std::shared_ptr<V2CarFile> model, std::shared_ptr<V2MapFile> map,
                                                   std::shared_ptr<V2MapRscFile> resources,
                                                   std::string startAnimation, std::string modelFile)
    : audio(std::move(audio)), model(std::move(model)), map(std::move(map)), resources(std::move(resources)),
      modelFile(std::move(modelFile)), currentAnimation(std::move(startAnimation))
{
    animationStartTime = krClockSeconds();
}

KRRemotePlayerController::~KRRemotePlayerController() = default;

void KRRemotePlayerController::setPosition(const glm::vec3& place)
{
    const double now = krClockSeconds();
    const double elapsed = now - positionTime;
    velocity = placed && elapsed > 0.0 ? (place - position) / static_cast<float>(elapsed) : glm::vec3(0.0f);
    position = place;
    positionTime = now;
    placed = true;
}

void KRRemotePlayerController::resetForReuse(const std::string& animation)
{
    currentAnimation = animation;
    animationStartTime = krClockSeconds();
    velocity = glm::vec3(0.0f);
    currentSpeed = 0.0f;
    targetSpeed = 0.0f;
    placed = false;
}

void KRRemotePlayerController::setNextAnimation(const std::string& clip, bool loop, int, double startTime)
{
    currentAnimation = clip;
    animationLooping = loop;
    animationStartTime = startTime < 0.0 ? krClockSeconds() : startTime;
}

bool KRRemotePlayerController::hasAnimationFinished(double time) const
{
    if (animationLooping) return false;
    const int durationMs = model ? model->getAnimationDurationMs(currentAnimation) : 0;
    return (time - animationStartTime) * 1000.0 >= durationMs;
}

namespace {

// The direction on the ground plane, normalised; nothing for a direction without one.
std::optional<glm::vec3> flatUnit(const glm::vec3& direction)
{
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (!(length > 1e-6f)) return std::nullopt;
    return glm::vec3(direction.x / length, 0.0f, direction.z / length);
}

} // namespace

void KRRemotePlayerController::setTargetSpeed(float tilesPerSecond)
{
    targetSpeed = tilesPerSecond * (map ? map->getTileLength() : 16.0f);
}

void KRRemotePlayerController::SetTargetFacingDirection(const glm::vec3& direction)
{
    if (const std::optional<glm::vec3> unit = flatUnit(direction)) targetFacing = unit;
}

void KRRemotePlayerController::SetFacingDirection(const glm::vec3& direction)
{
    const std::optional<glm::vec3> unit = flatUnit(direction);
    if (!unit) return;
    lookDirection = *unit;
    targetFacing = unit;
}

void KRRemotePlayerController::updateSmoothTurning(double seconds)
{
    if (!targetFacing || !(seconds > 0.0)) return;
    const float current = std::atan2(lookDirection.x, lookDirection.z);
    const float wanted = std::atan2(targetFacing->x, targetFacing->z);
    float turn = std::remainder(wanted - current, 6.2831853f);
    const float most = kTurnRate * static_cast<float>(std::min(seconds, 1.0));
    turn = std::clamp(turn, -most, most);
    lookDirection = {std::sin(current + turn), 0.0f, std::cos(current + turn)};
}

void KRRemotePlayerController::MoveTo(const glm::vec3& point, double seconds)
{
    moveTarget = point;
    const float dt = static_cast<float>(std::clamp(seconds, 0.0, 1.0));
    const float rate = targetSpeed > currentSpeed ? kAcceleration : kDeceleration;
    const float change = std::clamp(targetSpeed - currentSpeed, -rate * dt, rate * dt);
    currentSpeed = std::max(currentSpeed + change, 0.0f);
    const glm::vec3 toward{point.x - position.x, 0.0f, point.z - position.z};
    const float distance = std::sqrt(toward.x * toward.x + toward.z * toward.z);
    if (distance < 0.01f) return;
    const float step = std::min(currentSpeed * dt, distance);
    glm::vec3 next = position + toward / distance * step;
    if (map) {
        const float side = static_cast<float>(map->getWidth()) * map->getTileLength();
        if (!(next.x >= 0.0f && next.z >= 0.0f && next.x < side && next.z < side)) {
            std::cout << "WARNING: KRRemotePlayerController::MoveTo attempted move to OOB state. This shouldnt happen.\n";
            return;
        }
        const float ground = map->getHeightAtWorldPosition(next);
        const float wantedHeight = (fixedHeight ? fixedWorldHeight : ground) + heightOffset;
        next.y = 0.85f * wantedHeight + 0.15f * position.y;
        if (!fixedHeight && step > 0.0f) {
            pitch = std::clamp(std::atan2(ground - map->getHeightAtWorldPosition(position), step), -kMostTilt, kMostTilt);
        }
    }
    setPosition(next);
}

void KRRemotePlayerController::StopMovement()
{
    moveTarget.reset();
}
