// Escapes and the local way search: blocked frames start an escape that backs off and turns to a
// way out; further blocking escalates the search, free movement resets it; a chasing creature
// steps round a round obstacle; a zigzag that keeps hitting things is suppressed for a while.
#include "ai/KRClassicAIController.h"

#include "ai/ITerrainQuery.h"
#include "ai/KRHeading.h"
#include "ai/KRPathfindingService.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRClock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kDirectionSamplesMost = 20;
constexpr float kEscapeTurnRate = 3.0f;

struct EscalationStep {
    float searchTiles;
    float commitSeconds;
};
constexpr std::array<EscalationStep, 5> kEscalation{{{3, 0.5f}, {6, 1.0f}, {12, 2.0f}, {24, 3.5f}, {48, 5.0f}}};

constexpr std::array<float, 12> kOffsetsCalm{30, -30, 60, -60, 90, -90, 120, -120, 150, -150, 180, -180};
constexpr std::array<float, 11> kOffsetsEscalated{90, -90, 60, -60, 120, -120, 30, -30, 150, -150, 180};

} // namespace

void KRClassicAIController::setEscapeLevel(std::int32_t level)
{
    escapeLevel = level;
    escapeSearchTiles = kEscalation[static_cast<std::size_t>(level)].searchTiles;
    escapeCommitSeconds = kEscalation[static_cast<std::size_t>(level)].commitSeconds;
}

void KRClassicAIController::afterFreeStep(double now)
{
    if (escaping && KRHeading::folded(alpha - escapeHeading) < 0.3f) {
        escaping = false;
        reportToDebugWindow("Escape turn complete L" + std::to_string(escapeLevel));
    }
    if (zigzagApplied) easeZigzagSuppression(now);
    if (escapeLevel > 0 && !escaping && now - lastEscalationTime > 2.0 * escapeCommitSeconds) {
        escapeLevel = 0;
        escapeCommitSeconds = 0.5f;
        escapeSearchTiles = 0.0f;
        reportToDebugWindow("Escalation reset - sustained free movement");
    }
}

void KRClassicAIController::easeZigzagSuppression(double now)
{
    if (zigzagBlockCount > 0) --zigzagBlockCount;
    if (zigzagSuppressed || zigzagSuppressDuration <= 0.0f || zigzagBlockCount != 0) return;
    if (now - zigzagWindowStart <= 2.0 * zigzagSuppressDuration) return;
    zigzagSuppressDuration /= 2.0f;
    if (zigzagSuppressDuration < config.zigSuppressCooldown) zigzagSuppressDuration = 0.0f;
}

void KRClassicAIController::countZigzagBlock(double now)
{
    if (!zigzagApplied || zigzagSuppressed) return;
    if (zigzagBlockCount == 0 || now - zigzagWindowStart > config.zigBlockWindow) {
        zigzagBlockCount = 0;
        zigzagWindowStart = now;
    }
    if (++zigzagBlockCount < config.zigBlockThreshold) return;
    zigzagSuppressed = true;
    zigzagSuppressStart = now;
    zigzagSuppressDuration = zigzagSuppressDuration < 0.01f
                                 ? config.zigSuppressCooldown
                                 : std::min(zigzagSuppressDuration * config.zigSuppressCooldownGrowth, 15.0f);
    zigzagBlockCount = 0;
    reportToDebugWindow("Zigzag suppressed (direct charge) for " + std::to_string(zigzagSuppressDuration) + "s");
}

bool KRClassicAIController::isDirectCharge() const
{
    return config.chaseEscapeCone > 0.0f && mayRushHunter();
}

void KRClassicAIController::afterBlockedStep(double now)
{
    countZigzagBlock(now);
    const bool directCharge = isDirectCharge();
    if (escaping && now - lastEscalationTime > escapeCommitSeconds) escalate(now, directCharge);
    const std::int32_t threshold = directCharge ? config.chaseStuckFrames : 8;
    if (noWayCount > threshold) {
        if (escaping) {
            tgalpha = escapeHeading;
        } else {
            startEscape(now);
        }
        noWayCount = 0;
    } else if (escaping) {
        tgalpha = escapeHeading;
        noWayCount = 0;
    }
}

void KRClassicAIController::escalate(double now, bool directCharge)
{
    std::int32_t level = escapeLevel >= 4 ? 0 : escapeLevel + 1;
    if (directCharge && level > 1) level = 1;
    setEscapeLevel(level);
    LookForAWay(escapeSearchTiles);
    const float tile = map ? map->getTileLength() : 16.0f;
    const float fromOrigin = std::hypot(position.x - escapeOrigin.x, position.z - escapeOrigin.z);
    if (!directCharge && escapeLevel > 0 && fromOrigin < 4.0f * tile) breakAway();
    escapeHeading = tgalpha;
    lastEscalationTime = now;
    reportToDebugWindow("Escape escalation L" + std::to_string(escapeLevel) + ": search=" +
                        std::to_string(escapeSearchTiles) + " tiles, commit=" + std::to_string(escapeCommitSeconds) +
                        "s");
}

void KRClassicAIController::breakAway()
{
    float heading = std::atan2(position.x - escapeOrigin.x, position.z - escapeOrigin.z) +
                    static_cast<float>(random.between(0, 208)) / 100.0f - 1.045f;
    if (KRHeading::folded(heading - tgalpha) < KRHeading::kPi / 3) {
        const float swing = KRHeading::kPi / 2 + static_cast<float>(random.between(0, 156)) / 100.0f;
        heading = random.between(0, 1) == 0 ? tgalpha + swing : tgalpha - swing;
    }
    tgalpha = KRHeading::wrap(heading);
}

void KRClassicAIController::startEscape(double now)
{
    if (escapeLevel == 0) {
        setEscapeLevel(0);
        escapeOrigin = position;
    }
    lastEscalationTime = now;
    LookForAWay(escapeSearchTiles);
    escapeHeading = tgalpha;
    escaping = true;
    backOff();
    reportToDebugWindow("Escape mode L" + std::to_string(escapeLevel) + ": turning to " +
                        std::to_string(escapeHeading / KRHeading::kDegree) + " deg");
}

void KRClassicAIController::backOff()
{
    const float step = 2.0f * config.scale;
    const glm::vec2 directions[3] = {{-std::sin(alpha), -std::cos(alpha)},
                                     {-std::cos(alpha), std::sin(alpha)},
                                     {std::cos(alpha), -std::sin(alpha)}};
    for (const glm::vec2& direction : directions) {
        const glm::vec3 place{position.x + direction.x * step, position.y, position.z + direction.y * step};
        if (CheckPlaceCollisionExcludingObjects(place, true, false)) continue;
        if (body.radius > 0.0f && checkObjectCollisionDetailed(place, body.radius, position.y).blocked) continue;
        position.x = place.x;
        position.z = place.z;
    }
}

void KRClassicAIController::startDetour(const WorldObjectHit& hit, const glm::vec3& candidate, float radius)
{
    if (state != AIState::ACTIVE || !config.chaseObjectAvoidanceNav || avoiding || escaping) return;
    const float obstacleRadius = hit.radius;
    const float tile = map ? map->getTileLength() : 16.0f;
    const bool knownWall = hit.isWall && hit.hasAnchor && obstacleRadius <= 2.0f * tile;
    glm::vec2 centre = knownWall ? hit.anchor
                                 : glm::vec2(candidate.x - hit.normal.x * (radius + obstacleRadius - hit.depth),
                                             candidate.z - hit.normal.z * (radius + obstacleRadius - hit.depth));
    if (!knownWall && obstacleRadius < body.radius) return;
    const double now = krClockSeconds();
    const bool sameObstacle = std::hypot(centre.x - lastDetourObstacle.x, centre.y - lastDetourObstacle.y) <=
                              obstacleRadius + tile;
    if (sameObstacle) {
        if (now - lastDetourEndTime < 1.0) return;
        if (detourRepeatCount++ >= 2) {
            noWayCount = 9;
            detourRepeatCount = 0;
            detourSide = 0;
        }
    } else {
        detourRepeatCount = 0;
        detourSide = 0;
    }
    placeDetour(centre, obstacleRadius, now);
}

void KRClassicAIController::placeDetour(const glm::vec2& centre, float obstacleRadius, double now)
{
    glm::vec2 toGoal{routeGoal.x - position.x, routeGoal.z - position.z};
    const float distance = std::hypot(toGoal.x, toGoal.y);
    if (distance < 1.0f) return;
    toGoal /= distance;
    if (detourSide == 0) {
        const float cross = (centre.y - position.z) * toGoal.x - (centre.x - position.x) * toGoal.y;
        detourSide = cross > 0.0f ? 1 : -1;
    }
    const glm::vec2 side = detourSide > 0 ? glm::vec2(toGoal.y, -toGoal.x) : glm::vec2(-toGoal.y, toGoal.x);
    const auto waypoint = [&](const glm::vec2& n) {
        const glm::vec2 point = centre + n * (obstacleRadius + 0.6f * body.radius) + toGoal * (obstacleRadius + body.radius);
        return glm::vec3(point.x, resolveGround(point.x, point.y).height, point.y);
    };
    glm::vec3 chosen = waypoint(side);
    if (CheckPlaceCollisionExcludingObjects(chosen, false, false)) {
        detourSide = -detourSide;
        chosen = waypoint(-side);
        if (CheckPlaceCollisionExcludingObjects(chosen, false, false)) return;
    }
    avoiding = true;
    detourWaypoint = chosen;
    detourStartTime = now;
    detourObstacle = {centre.x, 0.0f, centre.y};
    detourObstacleRadius = obstacleRadius;
}

void KRClassicAIController::LookForAWay(float searchTiles)
{
    const float tile = map ? map->getTileLength() : 16.0f;
    const float distance = (searchTiles > 0.0f ? searchTiles : 3.0f) * tile;
    if (s_pathfindingService && (askPathService(distance) || takeVisionEscape())) return;
    const auto pick = [&](const auto& offsets) {
        float bestHeading = alpha + KRHeading::kPi;
        float bestScore = -999.0f;
        for (std::size_t index = 0; index < offsets.size(); ++index) {
            const float heading = alpha + offsets[index] * KRHeading::kDegree;
            const float score = directionScore(heading, distance);
            if (score >= 0.0f) return heading;
            if (score > bestScore) {
                bestScore = score;
                bestHeading = heading;
            }
        }
        return bestScore < -5.0f ? alpha + KRHeading::kPi : bestHeading;
    };
    turnToward(escapeLevel < 1 ? pick(kOffsetsCalm) : pick(kOffsetsEscalated));
}

void KRClassicAIController::turnToward(float heading)
{
    tgalpha = KRHeading::wrap(heading);
    turnRate = std::remainder(tgalpha - alpha, KRHeading::kTwoPi) >= 0.0f ? kEscapeTurnRate : -kEscapeTurnRate;
}

bool KRClassicAIController::askPathService(float distance)
{
    if (escapeRequestId == 0) {
        KRPathfindingService::PathRequest request;
        request.requesterId = uniqueId;
        request.start = position;
        request.goal = position + glm::vec3(std::sin(alpha), 0.0f, std::cos(alpha)) * distance;
        request.searchDistance = distance;
        request.maxRayDistance = config.vision * (map ? map->getTileLength() : 16.0f);
        request.bodySize = body.radius;
        request.objectIgnoreSize = config.staticObjectTileIgnoreRadius;
        request.avoidWater = config.avoidsWater;
        request.avoidDanger = true;
        request.preferWideTurns = true;
        escapeRequestId = s_pathfindingService->requestPath(request);
        return false;
    }
    const KRPathfindingService::PathResult result = s_pathfindingService->getPathResult(escapeRequestId);
    const bool usable = result.directClear || result.hasBestDirection;
    if (result.status > KRPathfindingService::Estimate && usable) {
        turnToward(result.heading);
        s_pathfindingService->cancelRequest(escapeRequestId);
        escapeRequestId = 0;
        return true;
    }
    if (result.status == KRPathfindingService::Complete) {
        s_pathfindingService->cancelRequest(escapeRequestId);
        escapeRequestId = 0;
    }
    return false;
}

bool KRClassicAIController::takeVisionEscape()
{
    const float range = config.vision * (map ? map->getTileLength() : 16.0f);
    const float heading = s_pathfindingService->findBestEscapeHeading(position, alpha, range, 20.0f * config.scale);
    const float clear = s_pathfindingService->getClearDistance(position, heading, range, 20.0f * config.scale);
    if (!(clear > 2.0f * (map ? map->getTileLength() : 16.0f))) return false;
    turnToward(heading);
    return true;
}

float KRClassicAIController::directionScore(float heading, float distance)
{
    const glm::vec3 direction{std::sin(heading), 0.0f, std::cos(heading)};
    const int samples = std::min(static_cast<int>(distance / 4.0f), kDirectionSamplesMost);
    float blocked = 0.0f;
    for (int index = 1; index <= samples; ++index) {
        const glm::vec3 point = position + direction * (4.0f * static_cast<float>(index));
        if (CheckPlaceCollisionExcludingObjects(point, false, false) ||
            (body.radius > 0.0f && checkObjectCollision(point, body.radius))) {
            blocked += 1.0f;
        }
    }
    const double now = krClockSeconds();
    const glm::vec3 far = position + direction * distance;
    const float novelty = getExplorationScore(far, now);
    const float hazard = hazardAt(far, 3.0f, 3.5f, now) + hazardAt(position + direction * (distance / 2.0f), 1.5f, 1.75f, now);
    return 0.5f * novelty - blocked - hazard - slopePenalty(direction);
}

float KRClassicAIController::hazardAt(const glm::vec3& point, float waterWeight, float costWeight, double now) const
{
    if (!map) return 0.0f;
    const int column = static_cast<int>(point.x / map->getTileLength());
    const int row = static_cast<int>(point.z / map->getTileLength());
    if (point.x < 0.0f || point.z < 0.0f || column >= map->getWidth() || row >= map->getHeight()) return 0.0f;
    float hazard = config.avoidsWater && isNearWaterEdge(column, row, 1) ? waterWeight : 0.0f;
    return hazard + costWeight * routeAvoidanceCost(point, now);
}

float KRClassicAIController::slopePenalty(const glm::vec3& direction) const
{
    if (!terrainQuery || !map) return 0.0f;
    const float tile = map->getTileLength();
    float steepest = 0.0f;
    for (const float tiles : {1.0f, 2.0f, 4.0f}) {
        const glm::vec3 point = position + direction * (tiles * tile);
        steepest = std::max(steepest, terrainQuery->getInterpolatedSlopeAngle(point.x, point.z));
    }
    if (steepest > 50.0f) return 5.0f;
    if (steepest > 35.0f) return 3.5f * (steepest - 35.0f) / 15.0f;
    return 0.0f;
}
