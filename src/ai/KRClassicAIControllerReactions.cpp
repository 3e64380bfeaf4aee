// The reactions every creature shares before its archetype runs: for now the path routing, which
// every 0.75 s checks whether the way to the route goal is clear and routes round what blocks it.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureStageTimer.h"
#include "ai/KRHeading.h"

#include <sstream>

namespace {

constexpr double kRoutingInterval = 0.75;
constexpr int kChaseClearSteps = 30;
constexpr int kWanderClearSteps = 25;
constexpr float kWaypointReached = 24.0f;
constexpr float kWaypointBeyondGoal = 8.0f;
constexpr float kDetourBeyondGoal = 16.0f;
constexpr std::int32_t kGiveUpAfterChecks = 5;

} // namespace

void KRClassicAIController::updatePathRouting(double now)
{
    if (lastPathRoutingTime == 0.0) {
        lastPathRoutingTime = now - static_cast<double>(uniqueId % 750) * 0.001;
        return;
    }
    if (now - lastPathRoutingTime < kRoutingInterval) return;
    lastPathRoutingTime = now;
    KRCreatureStageTimer timed(s_profile, KRCreatureStageCounters::PathRouting);
    if (inDeepWater || phase == AIPhase::DIE || phase == AIPhase::FLY_UP || phase == AIPhase::FLY_DOWN ||
        behaviorType == BehaviorType::FLYING_AMBIENT) {
        return;
    }
    const auto dropWaypoint = [this](const char* why) {
        targetPlace = routeGoal;
        routingViaWaypoint = false;
        blockedChecks = 0;
        reportToDebugWindow(why);
    };
    if (state == AIState::ACTIVE && routingViaWaypoint && isPathClear(position, routeGoal, kChaseClearSteps)) {
        dropWaypoint("PathRoute: Chase direct path clear \u2014 dropped stale waypoint");
        return;
    }
    if (routingViaWaypoint) {
        if (KRHeading::groundDistance(position, routeWaypoint) >= kWaypointReached) return;
        if (isPathClear(position, routeGoal, kChaseClearSteps)) {
            dropWaypoint("PathRoute: Reached waypoint, direct path now clear");
            return;
        }
        const glm::vec3 next = findIntermediateWaypoint(position, routeGoal);
        if (KRHeading::groundDistance(next, routeGoal) > kWaypointBeyondGoal) {
            routeWaypoint = targetPlace = next;
            reportToDebugWindow("PathRoute: New waypoint toward target");
        } else {
            targetPlace = routeGoal;
            routingViaWaypoint = false;
        }
        return;
    }
    if (isPathClear(position, routeGoal, kWanderClearSteps)) {
        blockedChecks = 0;
        return;
    }
    const std::int32_t before = blockedChecks++;
    if (blockedChecks < 2) return;
    const glm::vec3 around = findIntermediateWaypoint(position, routeGoal);
    if (KRHeading::groundDistance(around, routeGoal) > kDetourBeyondGoal) {
        routeWaypoint = targetPlace = around;
        routingViaWaypoint = true;
        if (debugWindow.attached()) {
            std::ostringstream line;
            line << "PathRoute: Routing around obstacle via waypoint at (" << around.x << ", " << around.z << ")";
            reportToDebugWindow(line.str());
        }
    } else if (before > kGiveUpAfterChecks && state == AIState::PASSIVE) {
        SetNewTargetPlace(config.targetPlaceRadius);
        blockedChecks = 0;
        reportToDebugWindow("PathRoute: Unreachable target, picking new wander destination");
    }
}
