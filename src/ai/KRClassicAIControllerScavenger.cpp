// A creature sent to a carcass: it walks to the point at its feeding distance from the carcass,
// feeds there, and gives up feeding only when pushed well away from it.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <cmath>
#include <iostream>

namespace {

constexpr float kStartFeedingTiles = 0.75f;
constexpr float kStopFeedingTiles = 3.0f;
constexpr float kOnTheCarcass = 1.0f;

} // namespace

void KRClassicAIController::advanceClipCycle(float dtMs)
{
    clipTimer += dtMs;
    clipCycled = animationDurationMs > 0 && clipTimer >= static_cast<float>(animationDurationMs);
    if (clipCycled) clipTimer = std::fmod(clipTimer, static_cast<float>(animationDurationMs));
}

void KRClassicAIController::leaveCarcass()
{
    feedingAtCarcass = false;
    if (const std::shared_ptr<KRAudioSource> sound = audio.voices().voice(config.eatAnim)) sound->stop();
    if (phase == AIPhase::IDLE && phaseClip == config.eatAnim) {
        phase = AIPhase::WALK;
        phaseClip.clear();
    }
}

void KRClassicAIController::AnimateScavenger(double, double dt, float dtMs)
{
    advanceClipCycle(dtMs);
    const float tile = tileLength();
    const float apart = KRHeading::groundDistance(position, carcassPosition);
    if (feedingAtCarcass && apart > feedDistance + kStopFeedingTiles * tile) {
        feedingAtCarcass = false;
    } else if (!feedingAtCarcass && apart <= feedDistance + kStartFeedingTiles * tile) {
        feedingAtCarcass = true;
        std::cout << "[AI] " << config.name << " feeds on the carcass\n";
    }
    if (feedingAtCarcass) {
        phase = AIPhase::IDLE;
        phaseClip = config.eatAnim;
        speed = 0.0f;
        routeGoal = carcassPosition;
        tgalpha = KRHeading::wrap(std::atan2(carcassPosition.x - position.x, carcassPosition.z - position.z));
    } else {
        glm::vec3 away{0.0f, 0.0f, 1.0f};
        if (apart > kOnTheCarcass) away = glm::vec3(position.x - carcassPosition.x, 0.0f, position.z - carcassPosition.z) / apart;
        glm::vec3 approach = carcassPosition + away * feedDistance;
        approach.y = resolveGround(approach.x, approach.z).height;
        routeGoal = approach;
        if (!routingViaWaypoint) targetPlace = approach;
        const glm::vec3 aim = routingViaWaypoint ? targetPlace : approach;
        tgalpha = KRHeading::wrap(std::atan2(aim.x - position.x, aim.z - position.z));
        phase = AIPhase::WALK;
        phaseClip.clear();
    }
    ProcessRotation(dt, dtMs, false);
    ProcessMovement(dt, dtMs);
    setAnimation(getPhaseAnimation(), true);
}
