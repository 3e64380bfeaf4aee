// Engagement: the request to attack the tracked hunter that the engagement director weighs, and
// the hold pattern a creature walks around the hunter while the director refuses it the attack.
#include "ai/KRClassicAIController.h"

#include "ai/KREngagementSnapshot.h"
#include "ai/KRHeading.h"

namespace {

constexpr float kApexThreat = 3.0f;
constexpr float kContactThreat = 1.0f;
constexpr float kOtherThreat = 2.0f;

} // namespace

const KRClassicAIController::PlayerInfo* KRClassicAIController::trackedHunter() const
{
    for (const PlayerInfo& player : players) {
        if (player.id == targetPlayerId) return player.alive && !player.ignored ? &player : nullptr;
    }
    return nullptr;
}

float KRClassicAIController::engagementThreat() const
{
    if (config.threat >= 0.0f) return config.threat;
    if (config.contactDamage > 0.0f) return kContactThreat;
    return behaviorType == BehaviorType::APEX_PREDATOR ? kApexThreat : kOtherThreat;
}

bool KRClassicAIController::hunterAboveReach() const
{
    return playerPosition.y - (position.y - config.heightOffset) > hopHeight();
}

void KRClassicAIController::updateEngagementRequest()
{
    engagementRequest.reset();
    if (!engagement || !engagement->enabled()) return;
    const bool wantsHunter = !dead && state == AIState::ACTIVE && config.dangerous && !afraid && !feeding &&
                             phase != AIPhase::EAT && !playerGone && trackedHunter() && !alliedToHunters &&
                             !hunterAboveReach() && !holdsPackPosition();
    if (!wantsHunter) return;
    KREngagementRequest request;
    request.creature = uniqueId;
    request.player = targetPlayerId;
    request.cost = engagementThreat();
    request.distance = KRHeading::groundDistance(position, playerPosition);
    request.pack = packId > 0 ? static_cast<std::uint32_t>(packId) : 0u;
    request.budgeted =
        behaviorType != BehaviorType::APEX_PREDATOR && behaviorType != BehaviorType::DEFENSIVE_CHARGER;
    engagementRequest = request;
}

bool KRClassicAIController::holdForEngagement(double now, float tile)
{
    const auto grant = engagement && engagement->enabled() && engagementRequest
                           ? engagement->grantOf(uniqueId)
                           : std::optional<KREngagementSnapshot::Grant>{};
    if (!grant || grant->granted) {
        holdPattern.reset();
        return false;
    }
    const KRHoldPattern::Step step = holdPattern.step({position.x, position.z}, {playerPosition.x, playerPosition.z},
                                                      grant->holdRadius, tile, now, random.uniform());
    routeGoal = glm::vec3(step.goal.x, GetLandH(step.goal.x, step.goal.y), step.goal.y);
    if (!routingViaWaypoint) targetPlace = routeGoal;
    attackStep.aim = step.goal;
    attackStep.speedFactor = step.speedFactor;
    attackStep.active = step.active;
    return true;
}
