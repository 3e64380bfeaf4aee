// Flight from danger: aiming a flight away from a danger point (routed round terrain on land,
// round the banks in water), keeping a flight while it still leads away, and telling whether the
// flight runs into terrain just ahead.
#include "ai/KRClassicAIController.h"

#include "ai/ITerrainQuery.h"
#include "ai/KRHeading.h"
#include "platform/KRClock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr float kFleeSameSpot = 0.1f;
constexpr float kLandRayCountTiles = 40.0f;
constexpr float kShortestLookAheadTiles = 12.0f;
constexpr float kLongestLookAheadTiles = 24.0f;
constexpr float kBlockedAheadLookTiles = 3.0f;
constexpr float kBlockedAheadRunTiles = 2.0f;
constexpr float kAwayMargin = 0.35f;
constexpr std::array<float, 10> kWaterTurns{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.6f, -1.6f, 2.2f, -2.2f, 3.14159f};

glm::vec3 groundOffset(const glm::vec3& from, const glm::vec3& to)
{
    return {to.x - from.x, 0.0f, to.z - from.z};
}

glm::vec3 turnedAboutVertical(const glm::vec3& direction, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    return {direction.x * c + direction.z * s, 0.0f, -direction.x * s + direction.z * c};
}

} // namespace

KRFleeRoutePlanner::Ground KRClassicAIController::fleeGround() const
{
    const ai::ITerrainQuery* terrain = terrainQuery.get();
    const float wadeLimit = wadeThreshold();
    const bool avoidsWater = config.avoidsWater;
    const float steepest = config.slideStartAngle;
    KRFleeRoutePlanner::Ground ground;
    ground.height = [terrain](float x, float z) { return terrain->getHeightAt(x, z); };
    ground.blocked = [terrain, avoidsWater, wadeLimit](float x, float z) {
        return !terrain->isValidPosition(x, z) || (avoidsWater && terrain->getWaterDepthAt(x, z) > wadeLimit);
    };
    ground.steep = [terrain, steepest](float x, float z) { return terrain->getSlopeAngleAt(x, z) > steepest; };
    return ground;
}

KRFleeRoutePlanner::Params KRClassicAIController::fleeRouteParams(float distance) const
{
    KRFleeRoutePlanner::Params params;
    params.tileLength = terrainQuery ? terrainQuery->getTileLength() : tileLength();
    params.lookAhead = std::clamp(distance, kShortestLookAheadTiles * params.tileLength,
                                  kLongestLookAheadTiles * params.tileLength);
    params.rayCount = nearestPlayerTiles <= kLandRayCountTiles ? 16 : 8;
    return params;
}

void KRClassicAIController::aimFlee(const glm::vec3& danger, float distance)
{
    glm::vec3 direction = groundOffset(danger, position);
    const float apart = glm::length(direction);
    if (apart <= kFleeSameSpot) {
        const float heading = static_cast<float>(random.between(0, 627)) / 100.0f;
        direction = {std::sin(heading), 0.0f, std::cos(heading)};
    } else {
        direction /= apart;
    }
    direction = threatBlendedFleeDirection(danger, direction);
    float run = distance;
    const bool waterCreature = config.waterMinDepth > 0.0f;
    if (behaviorType != BehaviorType::FLYING_AMBIENT && !waterCreature && terrainQuery) {
        run = routeLandFlight(direction, distance);
    } else if (behaviorType != BehaviorType::FLYING_AMBIENT && waterCreature && map) {
        run = routeWaterFlight(direction, distance);
    }
    fleeDirection = direction;
    fleeAimOrigin = {position.x, position.z};
    fleeAimTime = krClockSeconds();
    glm::vec3 place = position + direction * run;
    place.y = resolveGround(place.x, place.z).height;
    targetPlace = place;
    routeGoal = place;
    routingViaWaypoint = false;
    tgalpha = KRHeading::wrap(std::atan2(direction.x, direction.z));
}

glm::vec3 KRClassicAIController::threatBlendedFleeDirection(const glm::vec3& danger, const glm::vec3& wanted) const
{
    const float tile = tileLength();
    if (!proximity.valid || !proximity.threatNearby) return wanted;
    const glm::vec3 fromThreat = groundOffset(proximity.threatPosition, position);
    const float threatDistance = glm::length(fromThreat);
    if (threatDistance <= kFleeSameSpot || KRHeading::groundDistance(proximity.threatPosition, danger) <= 2.0f * tile) {
        return wanted;
    }
    const float dangerDistance = KRHeading::groundDistance(danger, position);
    const glm::vec3 sum = fromThreat / threatDistance / std::max(threatDistance, tile) +
                          wanted / std::max(dangerDistance, tile);
    const float length = glm::length(sum);
    return length > 1e-6f ? sum / length : wanted;
}

float KRClassicAIController::routeLandFlight(glm::vec3& direction, float distance)
{
    const KRFleeRoutePlanner::Result chosen =
        KRFleeRoutePlanner::choose(fleeGround(), fleeRouteParams(distance), position, direction, fleeDirection);
    direction = chosen.direction;
    if (!chosen.first) {
        reportToDebugWindow(chosen.found ? "Flee: routed round terrain" : "Flee: no runnable heading, going straight");
    }
    return chosen.found && chosen.run < distance ? chosen.run : distance;
}

float KRClassicAIController::routeWaterFlight(glm::vec3& direction, float distance)
{
    const auto passes = [this](const glm::vec3& place) {
        if (CheckPlaceCollisionExcludingObjects(place, false, false)) return false;
        return !(body.radius > 0.0f) || !checkObjectCollisionDetailed(place, body.radius, std::numeric_limits<float>::quiet_NaN()).blocked;
    };
    for (const float share : {1.0f, 0.5f, 0.25f}) {
        const float run = distance * share;
        for (const float turn : kWaterTurns) {
            const glm::vec3 heading = turnedAboutVertical(direction, turn);
            glm::vec3 far = position + heading * run;
            glm::vec3 half = position + heading * (run * 0.5f);
            far.y = half.y = position.y;
            if (passes(far) && passes(half)) {
                direction = heading;
                return run;
            }
        }
    }
    return distance * 0.25f;
}

bool KRClassicAIController::fleeRouteBlockedAhead() const
{
    const glm::vec3 toGoal = groundOffset(position, routeGoal);
    const float length = glm::length(toGoal);
    if (length <= 0.01f || !terrainQuery) return false;
    KRFleeRoutePlanner::Params params = fleeRouteParams(0.0f);
    params.lookAhead = kBlockedAheadLookTiles * params.tileLength;
    return KRFleeRoutePlanner::runDistanceAlong(fleeGround(), params, position, toGoal / length) <
           kBlockedAheadRunTiles * params.tileLength;
}

void KRClassicAIController::holdFlee(const glm::vec3& danger, float distance, double holdSeconds)
{
    const bool set = glm::dot(fleeDirection, fleeDirection) > 0.25f;
    const bool recent = krClockSeconds() - fleeAimTime < holdSeconds;
    const bool farFromGoal = KRHeading::groundDistance(position, routeGoal) >= 2.0f * config.targetReachDist;
    if (set && recent && fleeHoldStillLeadsAway(danger) && farFromGoal &&
        (escaping || !shouldRunExpensiveUpdate() || !fleeRouteBlockedAhead())) {
        return;
    }
    aimFlee(danger, distance);
}

bool KRClassicAIController::fleeHoldStillLeadsAway(const glm::vec3& danger) const
{
    const auto cosineFrom = [&](const glm::vec3& point, float whenClose) {
        const glm::vec3 away = groundOffset(danger, point);
        const float length = glm::length(away);
        return length <= kFleeSameSpot ? whenClose : glm::dot(fleeDirection, away / length);
    };
    const float now = cosineFrom(position, 1.0f);
    const float atAim = cosineFrom({fleeAimOrigin.x, 0.0f, fleeAimOrigin.y}, 1.0f) - kAwayMargin;
    return !(now < 0.0f && now < atAim);
}

bool KRClassicAIController::hasZigzagRoom()
{
    if (!map) return true;
    const float reach = std::max(0.75f * tileLength(), 2.0f * body.radius);
    const glm::vec3 side{lookDirection.y * reach, 0.0f, -lookDirection.x * reach};
    const auto free = [this](const glm::vec3& place) {
        if (CheckPlaceCollisionExcludingObjects(place, false, false)) return false;
        return !(body.radius > 0.0f) ||
               !checkObjectCollisionDetailed(place, body.radius, std::numeric_limits<float>::quiet_NaN()).blocked;
    };
    return free(position + side) && free(position - side);
}
