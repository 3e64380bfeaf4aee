// How close a hunter must come before a creature turns on him, and the stuck escape of a chasing
// creature kept pointed roughly at the hunter.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

constexpr float kNightChargeScale = 1.6f;
constexpr float kEscapeTurnRate = 3.0f;

} // namespace

float KRClassicAIController::effectiveChargeThreshold() const
{
    float threshold = config.chargeThresholdDist * (0.625f + 0.75f * config.aggression) *
                      (0.625f + 0.375f * std::clamp(aiSensitivity, 0.0f, 2.0f));
    if (config.isNight && !timeOfDay.authored().aggression) threshold *= kNightChargeScale;
    return threshold;
}

void KRClassicAIController::biasEscapeTowardPlayer()
{
    const bool warned = proximity.valid && proximity.threatNearby;
    if (!(config.chaseEscapeCone > 0.0f) || dead || state != AIState::ACTIVE || !config.dangerous || warned || inFog ||
        zigzagApplied || KRHeading::groundDistance(position, playerPosition) > effectiveChargeThreshold()) {
        return;
    }
    const float bearing = std::atan2(playerPosition.x - position.x, playerPosition.z - position.z);
    const float off = KRHeading::wrapSigned(tgalpha - bearing);
    if (std::fabs(off) <= config.chaseEscapeCone) return;
    const float side = off < 0.0f ? -1.0f : 1.0f;
    tgalpha = escapeHeading = KRHeading::wrap(bearing + side * config.chaseEscapeCone);
    turnRate = side * kEscapeTurnRate;
    if (debugWindow.attached()) {
        std::ostringstream line;
        line << "Pursuit escape clamped to cone (" << off / KRHeading::kDegree << " -> "
             << side * config.chaseEscapeCone / KRHeading::kDegree << " deg off player)";
        reportToDebugWindow(line.str());
    }
}

bool KRClassicAIController::trackedHunterAlive() const
{
    if (playerGone) return false;
    for (const PlayerInfo& player : players) {
        if (player.id == targetPlayerId) return player.alive;
    }
    return true;
}
