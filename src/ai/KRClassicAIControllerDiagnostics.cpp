// What a creature with the "DEBUG" switch shows of its way finding in its AI debug window.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<const char*, 20> kPhaseNames{
    "RUN",   "WALK", "SLIDE", "SWIM",         "JUMP",         "DIE",  "EAT",    "SLEEP",   "IDLE",    "DETECT_SIGHT",
    "DETECT_SMELL", "ROAR", "FLY_UP", "FLY_DOWN", "FALL", "TAKEOFF", "LANDING", "LANDED", "AFLOAT", "STUNNED"};

std::string phaseName(AIPhase phase)
{
    const auto index = static_cast<std::size_t>(phase);
    return index < kPhaseNames.size() ? kPhaseNames[index] : "UNKNOWN";
}

} // namespace

void KRClassicAIController::updateDebugWindow()
{
    if (!debugWindow.attached()) return;
    PathfindingState shown;
    shown.mode = inDeepWater ? "InWater" : "None";
    shown.noWay = noWayCount;
    shown.distance = std::hypot(targetPlace.x - position.x, targetPlace.z - position.z);
    shown.speed = speed;
    shown.maxSpeed = phase == AIPhase::RUN ? config.runSpeed : config.walkSpeed;
    shown.friction = 1.0f;
    shown.playerDistanceUnits = glm::length(threatPosition - position);
    shown.playerDistanceTiles = shown.playerDistanceUnits / tileLength();
    shown.heightDiff = threatPosition.y - position.y;
    shown.turnAngle = KRHeading::wrapSigned(tgalpha - alpha) / KRHeading::kDegree;
    shown.turnRate = turnRate / KRHeading::kDegree;
    shown.bodyBendRadians = bodyBend;
    shown.bodyBendDegrees = bodyBend / KRHeading::kDegree;
    shown.attackState = phaseName(phase);
    shown.stateNumber = static_cast<std::int32_t>(phase);
    shown.attackTime = afraidTimeMs / 1000.0;
    shown.attackAnim = currentAnimation;
    shown.health = health;
    shown.maxHealth = config.maxHealth;
    debugWindow.updatePathfindingState(shown);
}
