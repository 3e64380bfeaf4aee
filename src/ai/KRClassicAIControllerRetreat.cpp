// A roaming dangerous creature that strays near a landing, where hunters arrive, retreats to a
// point clear of every landing, and stops when it gets there, runs out of time, finds every way
// blocked or stops roaming.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"
#include "ai/KRLandingClearance.h"

#include <algorithm>
#include <iostream>

namespace {

constexpr double kRetreatSeconds = 60.0;
constexpr double kRetryPause = 5.0;
constexpr std::int32_t kLastAttempt = 4;
constexpr float kArrivalTiles = 4.0f;
constexpr float kApexArrivalFactor = 10.0f;
constexpr float kSameGoal = 1.0f;

} // namespace

float KRClassicAIController::tilesToLanding(const KRLandingClearance& clearance) const
{
    const float tile = tileLength();
    return clearance.tilesToNearest(position.x / tile, position.z / tile);
}

void KRClassicAIController::holdLandingRetreat(double now)
{
    const KRLandingClearance* clearance = activeLandingClearance();
    if (!keepsClearOfLandings()) {
        if (landingRetreatActive) {
            const char* reason = state != AIState::PASSIVE ? "engaged" : afraidTimeMs > 0 ? "afraid" : "no longer roaming";
            std::cout << "[LandingClearance] " << config.name << " stops retreating: " << reason << "\n";
            landingRetreatActive = false;
        }
        retreatAttempt = 0;
        return;
    }
    if (landingRetreatActive) {
        const float arrival = std::max(config.targetReachDist * (behaviorType == BehaviorType::APEX_PREDATOR ? kApexArrivalFactor : 1.0f),
                                       kArrivalTiles * tileLength());
        if (KRHeading::groundDistance(position, retreatPoint) <= arrival) {
            endRetreat(*clearance, "arrived");
        } else if (now - retreatStart > kRetreatSeconds) {
            endRetreat(*clearance, "out of time");
        } else if (KRHeading::groundDistance(routeGoal, retreatPoint) > kSameGoal) {
            if (tilesToLanding(*clearance) >= clearance->keepOutRadius()) {
                endRetreat(*clearance, "clear, way blocked");
            } else if (retreatAttempt > kLastAttempt || !seekRetreat(*clearance, now, retreatAttempt + 1)) {
                endRetreat(*clearance, "blocked every way");
                nextRetreatCheck = now + kRetryPause;
            }
        }
    } else if (!feeding && now >= nextRetreatCheck && tilesToLanding(*clearance) < clearance->retreatRadius()) {
        if (!seekRetreat(*clearance, now, 0)) nextRetreatCheck = now + kRetryPause;
    }
    if (!landingRetreatActive) return;
    routeGoal = retreatPoint;
    if (!routingViaWaypoint) targetPlace = retreatPoint;
}

bool KRClassicAIController::seekRetreat(const KRLandingClearance& clearance, double now, std::int32_t attempt)
{
    const float tile = tileLength();
    const auto accept = [this, tile](const glm::vec2& candidate) {
        glm::vec3 place{candidate.x * tile, 0.0f, candidate.y * tile};
        place.y = resolveGround(place.x, place.z).height;
        if (CheckPlaceCollisionExcludingObjects(place, false, false)) return false;
        if (body.radius > 0.0f && checkObjectCollisionDetailed(place, body.radius, place.y).blocked) return false;
        return swimmerCanRoamTo(place);
    };
    const std::optional<glm::vec2> found = clearance.retreatPoint({position.x / tile, position.z / tile}, accept, attempt);
    if (!found) return false;
    retreatPoint = {found->x * tile, 0.0f, found->y * tile};
    retreatPoint.y = resolveGround(retreatPoint.x, retreatPoint.z).height;
    landingRetreatActive = true;
    retreatStart = now;
    retreatAttempt = attempt;
    routingViaWaypoint = false;
    blockedChecks = 0;
    std::cout << "[LandingClearance] " << config.name << " " << tilesToLanding(clearance)
              << " tiles from a landing: retreating to (" << retreatPoint.x << ", " << retreatPoint.z << "), "
              << KRHeading::groundDistance(position, retreatPoint) / tile << " tiles"
              << (attempt > 0 ? ", another way" : "") << "\n";
    return true;
}

void KRClassicAIController::endRetreat(const KRLandingClearance& clearance, const std::string& reason)
{
    const float tiles = tilesToLanding(clearance);
    std::cout << "[LandingClearance] " << config.name << " stops retreating: " << reason << ", ";
    if (tiles < clearance.keepOutRadius()) {
        std::cout << tiles << " tiles from a landing\n";
    } else {
        std::cout << "clear of the landings\n";
    }
    landingRetreatActive = false;
    retreatAttempt = 0;
}
