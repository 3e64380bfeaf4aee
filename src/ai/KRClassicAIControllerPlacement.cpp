// Placement and collision checks: whether a creature may stand at a place on the legacy map (its
// border, NOWAY and object-blocked tiles, slope, water, steps, pain and fog, cliffs), whether its
// body runs into world objects, straight-line tests, side waypoints, and the tile history.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureStageTimer.h"
#include "ai/KRHeading.h"
#include "ai/KRLandingClearance.h"
#include "ai/KRPathfindingService.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRClock.h"
#include "world/KRStructureFootprint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr int kBorderTiles = 4;
constexpr std::uint16_t kNoWayFlag = 0x20;
constexpr std::uint16_t kObjectBlockedFlag = 2;
constexpr double kHistorySeconds = 60.0;

float horizontalLength(const glm::vec3& v)
{
    return std::hypot(v.x, v.z);
}

} // namespace

bool KRClassicAIController::CheckPlaceCollisionExcludingObjects(const glm::vec3& place, bool escapingTest, bool strict)
{
    const KRCreatureStageTimer timed(s_profile, KRCreatureStageCounters::Collision);
    if (!map) return false;
    const float tile = map->getTileLength();
    const int tx = static_cast<int>(place.x / tile);
    const int tz = static_cast<int>(place.z / tile);
    if (tx < kBorderTiles || tz < kBorderTiles || tx >= map->getWidth() - kBorderTiles ||
        tz >= map->getHeight() - kBorderTiles) {
        return true;
    }
    if (s_structure) {
        if (const auto floor = s_structure->floorAt({place.x, place.z})) {
            return s_structure->bodyBlocked({place.x, place.z}, std::max(2.0f * body.radius, 2.0f), *floor, blockerHeight);
        }
    }
    if (strict && (map->getFlagsAt(tx, tz) & kNoWayFlag) != 0) return true;
    const bool objectBlocked = (map->getWalkableFlagsAt({static_cast<float>(tx), static_cast<float>(tz)}) &
                                kObjectBlockedFlag) != 0;
    if (objectBlocked && !shouldIgnoreStaticObjectTileBlocking() && state != AIState::ACTIVE) return true;
    const float slope = map->getSlopeAngleAtWorldPosition(place);
    if (slope > (escapingTest ? 78.0f : 70.0f)) return true;
    if (blockedByWater(tx, tz, strict)) return true;
    if (blockedByStep(place, slope, escapingTest)) return true;
    updateHazardCache(tx, tz);
    if (strict && routeAvoidanceCost(place, krClockSeconds()) > 0.35f) return true;
    const bool ownTile = tx == static_cast<int>(position.x / tile) && tz == static_cast<int>(position.z / tile);
    return !escapingTest && state != AIState::ACTIVE && steepNearby && !ownTile;
}

bool KRClassicAIController::blockedByWater(int tx, int tz, bool strict) const
{
    const bool wet = map->hasWaterAt(tx, tz);
    const float depth = wet ? map->getWaterDepth(tx, tz, resources.get()) : 0.0f;
    if (config.avoidsWater) {
        const float wadeLimit = body.known ? body.waterline * 0.5f : 8.75f * config.scale;
        return wet && depth > wadeLimit && (strict || escapeLevel < 2);
    }
    const bool swimmer = config.waterMinDepth > 0.0f;
    const bool bounded = config.waterMaxDepth < FLT_MAX;
    if (!swimmer && !bounded) return false;
    const float tile = map->getTileLength();
    const int ownX = static_cast<int>(position.x / tile);
    const int ownZ = static_cast<int>(position.z / tile);
    const bool ownOnMap = ownX >= 0 && ownZ >= 0 && ownX < map->getWidth() && ownZ < map->getHeight();
    if (!strict && ownOnMap && map->hasWaterAt(ownX, ownZ)) {
        const float ownDepth = map->getWaterDepth(ownX, ownZ, resources.get());
        const bool outsideBand = swimmer ? ownDepth < config.waterMinDepth : ownDepth > config.waterMaxDepth;
        if (outsideBand) return !wet;
    }
    const bool ownDry = !ownOnMap || !map->hasWaterAt(ownX, ownZ);
    if (!strict && swimmer && ownDry) return false;
    if (!strict && !swimmer && !ownDry && map->getWaterDepth(ownX, ownZ, resources.get()) > config.waterMaxDepth) {
        return false;
    }
    if (swimmer && (!wet || depth < config.waterMinDepth)) return true;
    return wet && bounded && depth > config.waterMaxDepth;
}

bool KRClassicAIController::blockedByStep(const glm::vec3& place, float slope, bool escapingTest) const
{
    float steep = 55.0f;
    if (config.terrainSlideEnabled) steep = std::min(steep, config.slideStartAngle);
    if (!(slope > steep)) return false;
    const float rise = resolveGround(place.x, place.z).height - resolveGround(position.x, position.z).height;
    if (!(std::fabs(rise) > hopStep())) return false;
    return rise > 0.0f || !escapingTest || slope > 65.0f;
}

bool KRClassicAIController::CheckPlaceCollision(const glm::vec3& place, bool escapingTest, bool strict)
{
    if (CheckPlaceCollisionExcludingObjects(place, escapingTest, strict)) return true;
    return body.radius > 0.0f && checkObjectCollision(place, body.radius);
}

WorldObjectHit KRClassicAIController::checkObjectCollisionDetailed(const glm::vec3& place, float radius,
                                                                   float groundHeight) const
{
    BodyVertical vertical;
    vertical.feetY = position.y - config.heightOffset;
    vertical.height = blockerHeight;
    vertical.targetFeetY = groundHeight;
    vertical.stepHeight = objectStepOver();
    ObjectYield yield;
    yield.strength = dead ? 0.0f : pushThroughTrunkRadius();
    if (yield.strength > 0.0f) yield.maxHeight = 1.5f * blockerHeight;
    return queryWorldObjectCollision(map.get(), resources.get(), place, position, radius, body.radius,
                                     {std::sin(alpha), 0.0f, std::cos(alpha)}, vertical, yield);
}

bool KRClassicAIController::checkObjectCollision(const glm::vec3& place, float radius) const
{
    return checkObjectCollisionDetailed(place, radius, std::numeric_limits<float>::quiet_NaN()).blocked;
}

float KRClassicAIController::surfaceStepUp() const
{
    return std::clamp(5.0f * config.scale, 3.0f, 16.0f);
}

float KRClassicAIController::hopStep() const
{
    return 5.0f * config.scale < 3.0f ? 9.0f : 3.0f * surfaceStepUp();
}

float KRClassicAIController::objectStepOver() const
{
    return config.stepHeight > 0.0f ? config.stepHeight : surfaceStepUp();
}

float KRClassicAIController::pushThroughTrunkRadius() const
{
    if (config.pushThroughTrunkRadius >= 0.0f) return config.pushThroughTrunkRadius;
    const float share = config.nominalScale > 0.0f ? config.scale / config.nominalScale : 1.0f;
    const float mass = share * share * share * config.weight;
    return mass < 2.5f ? 0.0f : 1.8f * std::cbrt(mass);
}

bool KRClassicAIController::canHop() const
{
    return !config.jumpAnim.empty() && config.jumpSpeed > 0.0f;
}

bool KRClassicAIController::canClimb() const
{
    return canHop() && body.width > 0.0f && body.width <= 10.0f;
}

bool KRClassicAIController::mayClimbObjects() const
{
    return state == AIState::ACTIVE && config.dangerous && !dead && !(config.waterMinDepth > 0.0f) &&
           behaviorType != BehaviorType::FLYING_AMBIENT && !inDeepWater;
}

bool KRClassicAIController::shouldIgnoreStaticObjectTileBlocking() const
{
    return body.radius >= config.staticObjectTileIgnoreRadius;
}

const KRLandingClearance* KRClassicAIController::activeLandingClearance() const
{
    if (!s_pathfindingService) return nullptr;
    const KRLandingClearance* clearance = s_pathfindingService->landingClearance();
    return clearance && clearance->isReady() && clearance->landingCount() > 0 ? clearance : nullptr;
}

bool KRClassicAIController::keepsClearOfLandings() const
{
    const bool calm = config.dangerous && !dead && state == AIState::PASSIVE && afraidTimeMs <= 0;
    const bool led = anchoredToLeader() || followsFormation() || (answeringCall && !spooked) || alliedToHunters;
    return calm && !led && behaviorType != BehaviorType::FLYING_AMBIENT && activeLandingClearance() != nullptr;
}

bool KRClassicAIController::inLandingKeepOut(const glm::vec3& place) const
{
    if (!keepsClearOfLandings() || !map) return false;
    const KRLandingClearance* clearance = activeLandingClearance();
    const float tile = map->getTileLength();
    return clearance->tilesToNearest(place.x / tile, place.z / tile) < clearance->keepOutRadius();
}

bool KRClassicAIController::isPathClear(const glm::vec3& from, const glm::vec3& to, int maxSteps)
{
    const float distance = std::hypot(to.x - from.x, to.z - from.z);
    if (distance < 1.0f) return true;
    const float tile = map ? map->getTileLength() : 16.0f;
    const float step = distance < 3.0f * tile ? tile / 4.0f : distance < 8.0f * tile ? tile / 2.0f : tile;
    const int steps = std::max(std::min(static_cast<int>(distance / step), maxSteps), 1);
    const glm::vec3 direction = glm::vec3(to - from) / std::sqrt(glm::dot(to - from, to - from));
    const bool active = state == AIState::ACTIVE;
    const float radius = active ? body.radius * 0.35f : body.radius;
    const KRLandingClearance* clearance = keepsClearOfLandings() ? activeLandingClearance() : nullptr;
    const float floor = clearance ? clearance->routeFloor(from.x / tile, from.z / tile) : 0.0f;
    glm::vec3 point = from;
    for (int index = 0; index < steps; ++index) {
        point.x += direction.x * step;
        point.z += direction.z * step;
        if (CheckPlaceCollisionExcludingObjects(point, active, false)) return false;
        if (clearance && clearance->tilesToNearest(point.x / tile, point.z / tile) < floor) return false;
        if (radius > 0.0f && checkObjectCollision(point, radius)) return false;
    }
    return true;
}

int KRClassicAIController::CheckPossiblePath(const glm::vec3& from, float heading, float distance)
{
    const int samples = std::min(static_cast<int>(distance / 4.0f), 20);
    int blocked = 0;
    for (int index = 1; index <= samples; ++index) {
        const float reach = 4.0f * static_cast<float>(index);
        const glm::vec3 point{from.x + std::sin(heading) * reach, from.y, from.z + std::cos(heading) * reach};
        if (CheckPlaceCollisionExcludingObjects(point, false, false) ||
            (body.radius > 0.0f && checkObjectCollision(point, body.radius))) {
            ++blocked;
        }
    }
    return blocked;
}

glm::vec3 KRClassicAIController::findIntermediateWaypoint(const glm::vec3& from, const glm::vec3& to)
{
    const float distance = std::hypot(to.x - from.x, to.z - from.z);
    if (distance < 16.0f) return to;
    const float tile = map ? map->getTileLength() : 16.0f;
    const float heading = std::atan2(to.z - from.z, to.x - from.x);
    const float quarter = KRHeading::kPi / 4.0f;
    const float offsets[8] = {2 * quarter, -2 * quarter, quarter, -quarter, 3 * quarter, -3 * quarter,
                              4.0f * quarter / 3.0f, -4.0f * quarter / 3.0f};
    std::optional<glm::vec3> best;
    float bestScore = -1.0f;
    for (const float ring : {4.0f, 8.0f}) {
        const float bonus = ring == 4.0f ? 0.1f : 0.0f;
        for (const float offset : offsets) {
            glm::vec3 point{from.x + std::cos(heading + offset) * ring * tile, 0.0f,
                            from.z + std::sin(heading + offset) * ring * tile};
            point.y = resolveGround(point.x, point.z).height;
            if (CheckPlaceCollisionExcludingObjects(point, false, true)) continue;
            if (body.radius > 0.0f && checkObjectCollision(point, body.radius)) continue;
            if (!isPathClear(from, point, 12)) continue;
            const float score = (distance - horizontalLength(to - point)) / distance + bonus;
            if (score > 0.25f) return point;
            if (score > bestScore) {
                bestScore = score;
                best = point;
            }
        }
        if (best && bestScore > 0.0f) return *best;
    }
    return best ? *best : to;
}

void KRClassicAIController::updateTileTracking(double now)
{
    if (!map) return;
    const int column = static_cast<int>(position.x / map->getTileLength());
    const int row = static_cast<int>(position.z / map->getTileLength());
    if (column == tileX && row == tileZ) return;
    if (tileX >= 0 && tileZ >= 0) {
        tileHistory[static_cast<std::size_t>(tileHistoryNext)] = {tileX, tileZ, now};
        tileHistoryNext = (tileHistoryNext + 1) % static_cast<std::int32_t>(tileHistory.size());
    }
    tileX = column;
    tileZ = row;
    tileEnterTime = now;
}

float KRClassicAIController::getExplorationScore(const glm::vec3& place, double now) const
{
    if (!map) return 1.0f;
    const int column = static_cast<int>(place.x / map->getTileLength());
    const int row = static_cast<int>(place.z / map->getTileLength());
    if (column == tileX && row == tileZ) return 0.0f;
    for (const TileVisit& visit : tileHistory) {
        if (visit.x != column || visit.z != row) continue;
        const double age = now - visit.leftAt;
        if (age < kHistorySeconds) return static_cast<float>(age / kHistorySeconds);
    }
    return 1.0f;
}
