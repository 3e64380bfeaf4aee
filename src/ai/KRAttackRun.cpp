#include "ai/KRAttackRun.h"

#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace {

constexpr float kRunFactor = 1.25f;
constexpr double kLongestLegSeconds = 4.0;
constexpr float kArrivedTiles = 0.75f;
constexpr float kStartTiles = 2.0f;
constexpr float kStartAngle = 25.0f * KRHeading::kDegree;
constexpr float kTurnedAngle = 30.0f * KRHeading::kDegree;
constexpr float kSharpestTurn = 70.0f * KRHeading::kDegree;
constexpr float kTurnAimTiles = 4.0f;
constexpr float kShortestOvershootTiles = 2.0f;
constexpr float kOvershootSpreadTiles = 4.0f;

} // namespace

void KRAttackRun::enter(State next, double now)
{
    state = next;
    stateStart = now;
}

KRAttackRun::Step KRAttackRun::step(const glm::vec2& position, float yaw, const glm::vec2& hunter, float tileLength,
                                    double now, float random)
{
    const glm::vec2 toHunter = hunter - position;
    const float bearingError = KRHeading::wrapSigned(std::atan2(toHunter.x, toHunter.y) - yaw);
    const float offAngle = std::fabs(bearingError);

    if (state == RunningThrough) {
        const glm::vec2 toEnd = runPoint - position;
        const bool arrived = glm::length(toEnd) <= kArrivedTiles * tileLength;
        const bool passed = glm::dot(toEnd, runDirection) < 0.0f;
        if (!arrived && !passed && now - stateStart <= kLongestLegSeconds) return {runPoint, kRunFactor, true};
        turnSide = bearingError < 0.0f ? -1.0f : 1.0f;
        enter(TurningBack, now);
    }
    if (state == TurningBack) {
        if (offAngle >= kTurnedAngle && now - stateStart <= kLongestLegSeconds) {
            const float turn = std::min(KRHeading::wrap(bearingError * turnSide), kSharpestTurn);
            const float heading = yaw + turn * turnSide;
            return {position + kTurnAimTiles * tileLength * glm::vec2(std::sin(heading), std::cos(heading)), 1.0f, true};
        }
        enter(Approach, now);
    }
    const float distance = glm::length(toHunter);
    const bool close = distance <= kStartTiles * tileLength;
    if (close && distance > 0.0f && offAngle < kStartAngle) {
        runDirection = toHunter / distance;
        const float overshoot = kShortestOvershootTiles + kOvershootSpreadTiles * std::clamp(random, 0.0f, 1.0f);
        runPoint = hunter + runDirection * (overshoot * tileLength);
        enter(RunningThrough, now);
        return {runPoint, kRunFactor, true};
    }
    return {hunter, close ? kRunFactor : 1.0f, false};
}
