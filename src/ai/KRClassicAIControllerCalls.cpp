// A hunter's animal call reaching a creature: whether it answers, heading for the call, and being
// spooked by calls that come too often. Also the fear a predator's call strikes. Applied on the
// main thread, outside the creature tasks.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <cmath>
#include <iostream>

namespace {

constexpr std::int32_t kSpookAfraidMs = 15000;
constexpr std::int32_t kCallsBeforeSpook = 2;
constexpr float kMovedCallUnits = 16.0f;

} // namespace

const char* KRClassicAIController::whyNotRespondToCall(const glm::vec3& source, float rangeTiles,
                                                       std::int32_t species) const
{
    if (dead) return "dead";
    if (spooked) return "spooked by too many calls";
    if (species < 0 && kindIndex < 0) return "not a huntable";
    if (species >= 0 && species != kindIndex) return "another species";
    if (afraidTimeMs > 0) return "afraid";
    if (state != AIState::PASSIVE) return "hunting or alerted";
    if (behaviorType == BehaviorType::FLYING_AMBIENT || behaviorType == BehaviorType::WATER_AMBIENT) {
        return "a flyer or a swimmer";
    }
    if (glm::length(source - position) > rangeTiles * 16.0f) return "out of range";
    return nullptr;
}

bool KRClassicAIController::shouldRespondToCall(const glm::vec3& source, float rangeTiles, std::int32_t species) const
{
    return whyNotRespondToCall(source, rangeTiles, species) == nullptr;
}

bool KRClassicAIController::processAnimalCall(const glm::vec3& source, float rangeTiles, std::int32_t species,
                                              double now)
{
    if (spooked && now > spookedUntil) {
        spooked = false;
        callCount = 0;
        reportToDebugWindow("Spook cooldown ended - listening to calls again");
    }
    if (!shouldRespondToCall(source, rangeTiles, species)) return false;
    const std::int32_t countBefore = now - lastCallTime <= kCallCountWindow ? callCount : 0;
    callCount = countBefore + 1;
    lastCallTime = now;
    if (countBefore >= kCallsBeforeSpook) {
        spooked = true;
        spookedUntil = now + kSpookSeconds;
        callCount = 0;
        answeringCall = false;
        state = AIState::ACTIVE;
        afraidTimeMs = kSpookAfraidMs;
        aimFlee(source, config.targetPlaceRadius);
        reportToDebugWindow("SPOOKED! Too many calls - fleeing!");
        std::cout << "AI '" << config.name << "' spooked by frequent calls - fleeing!\n";
        return false;
    }
    const bool moved = glm::length(source - callSource) > kMovedCallUnits;
    answeringCall = true;
    callSource = source;
    routeGoal = source;
    if (moved) {
        routingViaWaypoint = false;
        blockedChecks = 0;
        targetPlace = source;
    } else if (!routingViaWaypoint) {
        targetPlace = source;
    }
    tgalpha = KRHeading::wrap(std::atan2(targetPlace.x - position.x, targetPlace.z - position.z));
    reportToDebugWindow("Responding to animal call - heading to source");
    std::cout << "AI '" << config.name << "' responding to call at (" << source.x << ", " << source.z << ")\n";
    return true;
}

void KRClassicAIController::triggerFearResponse(const glm::vec3& where, std::int32_t afraidMs)
{
    if (dead || missionDriven) return;
    state = AIState::ACTIVE;
    afraidTimeMs = afraidMs;
    afraid = true;
    answeringCall = false;
    aimFlee(where, config.targetPlaceRadius);
    reportToDebugWindow("Fear triggered! Fleeing from predator call");
    std::cout << "AI '" << config.name << "' fleeing from predator call at (" << where.x << ", " << where.z << ")\n";
}
