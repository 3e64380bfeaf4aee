// The leader bond: a creature that answered the call of a player-controlled creature is offered a
// bond, takes it when the caller calls again close by and in sight, and follows that leader until
// the leader is gone or too far away.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <iostream>

namespace {

constexpr float kBondBreakTiles = 90.0f;
constexpr float kBondTakeTiles = 30.0f;

} // namespace

void KRClassicAIController::onLeaderCallResponse(double now, std::int32_t caller)
{
    if (dead || bonded) return;
    bondPending = true;
    bondOfferUntil = now + kBondOfferSeconds;
    leaderId = caller;
}

void KRClassicAIController::updateLeaderBond(bool leaderPresent, const glm::vec3& leader, double now,
                                             bool leaderCalling)
{
    if (!leaderPresent || dead) {
        breakLeaderBond("leader gone");
        return;
    }
    leaderPosition = leader;
    leaderKnown = true;
    const float tiles = leaderDistTiles();
    if (bonded) {
        if (tiles > kBondBreakTiles) breakLeaderBond("out of range");
        return;
    }
    if (!bondPending) return;
    if (now > bondOfferUntil) {
        bondPending = false;
        leaderId = -1;
        return;
    }
    if (!leaderCalling || tiles > kBondTakeTiles || !hasLineOfSight(leader)) return;
    bonded = true;
    bondPending = false;
    answeringCall = false;
    SetNewTargetPlace(config.targetPlaceRadius);
    std::cout << "[Bond] '" << config.name << "' " << uniqueId << " bonded to the player's creature\n";
    reportToDebugWindow("Bonded - following the caller");
}

void KRClassicAIController::breakLeaderBond(const std::string& reason)
{
    if (bonded) {
        std::cout << "[Bond] '" << config.name << "' " << uniqueId << " unbonded: " << reason << "\n";
        reportToDebugWindow("Bond broken: " + reason);
    } else if (!bondPending) {
        return;
    }
    bonded = false;
    leaderKnown = false;
    bondPending = false;
    leaderId = -1;
    SetNewTargetPlace(config.targetPlaceRadius);
}

float KRClassicAIController::leaderDistTiles() const
{
    return KRHeading::groundDistance(position, leaderPosition) / tileLength();
}
