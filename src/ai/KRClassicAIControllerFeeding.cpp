// Feeding and scavenging as others ask for them: a hunter's death or respawn seen by the creature,
// the mission director's carcass orders, and the blood a badly hurt creature sheds.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <algorithm>
#include <iostream>

namespace {

constexpr float kSameCarcassTiles = 1.0f;
constexpr float kFeedReachShare = 0.85f;
constexpr float kNearestFeedTiles = 0.5f;
constexpr float kFarthestFeedTiles = 8.0f;
constexpr float kBleedingHealthShare = 0.6f;
constexpr double kFastestSpurtSeconds = 0.5;
constexpr double kSpurtSlowdownSeconds = 2.5;

} // namespace

void KRClassicAIController::onPlayerDeath(bool killedByThisCreature)
{
    playerGone = true;
    if (killedByThisCreature) return;
    kill = KRCreatureKill{};
    if (state == AIState::PASSIVE && afraidTimeMs <= 0) return;
    state = AIState::PASSIVE;
    afraidTimeMs = 0;
    phase = AIPhase::WALK;
    fleeHold = false;
    SetNewTargetPlace(config.targetPlaceRadius);
    reportToDebugWindow("Player died (killed by another) - returning to passive");
    std::cout << "AI '" << config.name << "' lost interest - player killed by another\n";
}

void KRClassicAIController::onPlayerRespawn()
{
    if (!feeding) return;
    stopFeeding();
    phase = AIPhase::WALK;
    state = AIState::PASSIVE;
    afraidTimeMs = 0;
    SetNewTargetPlace(config.targetPlaceRadius);
    reportToDebugWindow("Player respawned - stopped feeding, returning to passive");
    std::cout << "AI '" << config.name << "' stopped feeding - player respawned\n";
}

void KRClassicAIController::onPlayerBecomeVisible()
{
    playerGone = false;
    nearestPlayerTiles = 0.0f;
    reportToDebugWindow("Player now visible to AI");
}

const char* KRClassicAIController::whyNotScavenge() const
{
    if (dead) return "dead";
    const bool meatEater = behaviorType == BehaviorType::AGGRESSIVE_PREDATOR ||
                           behaviorType == BehaviorType::APEX_PREDATOR;
    if (!meatEater || config.waterMinDepth > 0.0f) return "no meat-eater";
    if (!hasClip(config.eatAnim)) return "no eat clip";
    if (alliedToHunters) return "allied to the hunters";
    if (carried) return "carried";
    return nullptr;
}

bool KRClassicAIController::scavenge(const glm::vec3& carcass)
{
    if (whyNotScavenge()) return false;
    const float tile = tileLength();
    if (scavenging && KRHeading::groundDistance(carcassPosition, carcass) <= kSameCarcassTiles * tile) return true;
    if (feedingAtCarcass) leaveCarcass();
    carcassPosition = carcass;
    scavenging = true;
    const float reach = KRHeading::groundDistance(position, getEatAnimHeadPosition());
    feedDistance = std::clamp(kFeedReachShare * reach, kNearestFeedTiles * tile, kFarthestFeedTiles * tile);
    answeringCall = false;
    routingViaWaypoint = false;
    return true;
}

void KRClassicAIController::callOffScavenge()
{
    scavenging = false;
    if (feedingAtCarcass) leaveCarcass();
}

bool KRClassicAIController::shouldEmitBloodSpurt(double now)
{
    if (dead || lastHitTranquilizer || !(maxHealth > 0.0f)) return false;
    const float share = health / maxHealth;
    if (share > kBleedingHealthShare) return false;
    const double interval = kFastestSpurtSeconds + kSpurtSlowdownSeconds * std::max(share, 0.0f) / kBleedingHealthShare;
    if (now - lastBloodSpurt < interval) return false;
    lastBloodSpurt = now;
    return true;
}

glm::vec3 KRClassicAIController::getBloodSpurtPosition() const
{
    return position + glm::vec3(0.0f, config.hitCenterY * config.scale / 16.0f, 0.0f);
}
