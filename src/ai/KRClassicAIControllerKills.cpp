// A creature's side of a kill: settling down to feed on the body, or, for a creature that does
// not feed on kills, going back to wandering.
#include "ai/KRClassicAIController.h"

#include <iostream>

void KRClassicAIController::startFeeding(double now, const glm::vec3& where, std::uint8_t victim)
{
    const bool feedsOnKills = behaviorType == BehaviorType::AGGRESSIVE_PREDATOR ||
                              behaviorType == BehaviorType::APEX_PREDATOR ||
                              behaviorType == BehaviorType::DEFENSIVE_CHARGER;
    if (!feedsOnKills || !hasClip(config.eatAnim)) {
        state = AIState::PASSIVE;
        afraidTimeMs = 0;
        phase = AIPhase::WALK;
        SetNewTargetPlace(config.targetPlaceRadius);
        reportToDebugWindow("Kill confirmed - returning to passive wandering");
        std::cout << "AI '" << config.name << "' killed player, returning to passive\n";
        return;
    }
    feeding = true;
    feedStartTime = now;
    killPosition = where;
    eatenPlayerId = victim;
    lastEatenPlayerId = victim;
    targetPlace = where;
    phase = AIPhase::EAT;
    speed = 0.0f;
    turnRate = 0.0f;
    state = AIState::PASSIVE;
    afraidTimeMs = 0;
    tgalpha = alpha;
    animationStartTime = now;
    reportToDebugWindow("Started feeding on kill for 30 seconds");
    std::cout << "AI '" << config.name << "' started feeding at kill location\n";
}
