// The position step: one horizontal displacement tried against the building footprint, the
// placement rules and the world objects (sliding along them), the blocked-frame bookkeeping that
// drives escapes, and the height settling with its falls.
#include "ai/KRClassicAIController.h"

#include "legacy/assets/V2MapFile.h"
#include "platform/KRClock.h"
#include "world/KRStructureFootprint.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr float kSmallestStride = 0.0001f;
constexpr float kFallAcceleration = 768.0f;
constexpr float kFallSpeedLimit = 480.0f;

} // namespace

void KRClassicAIController::MoveCharacter(float dx, float dz, double dt)
{
    trackWalking(dx, dz, dt);
    const glm::vec3 current = position;
    glm::vec3 candidate{position.x + dx, position.y, position.z + dz};
    const std::int32_t outcome = tryStep(candidate, dx, dz, dt);
    if (outcome == Moved) {
        position.x = candidate.x;
        position.z = candidate.z;
    }
    blockReason = outcome;
    if (!nudging) {
        if (outcome == Moved) {
            noteMoved();
        } else {
            noteBlocked(outcome);
        }
    }
    settleHeight(current, std::hypot(dx, dz), dt);
}

std::int32_t KRClassicAIController::tryStep(glm::vec3& candidate, float dx, float dz, double dt)
{
    if (!footprintAllows(candidate, dx, dz)) return BlockedByStructure;
    if (CheckPlaceCollisionExcludingObjects(candidate, escaping, false)) return BlockedByPlacement;
    const float radius = body.radius * (avoiding ? 0.5f : state == AIState::ACTIVE ? 0.35f : 1.0f);
    objectTestSkipped = onSurface || radius <= 0.0f;
    if (objectTestSkipped) return Moved;
    const WorldObjectHit hit = checkObjectCollisionDetailed(candidate, radius, resolveGround(candidate.x, candidate.z).height);
    reportWallBlock(hit, dt);
    if (hit.yielding && hit.yieldEntering && phase != AIPhase::DIE) {
        const float trunk = pushThroughTrunkRadius();
        if (trunk > 0.0f) speed *= 1.0f - 0.2f * std::clamp(hit.yieldRadius / trunk, 0.0f, 1.0f);
    }
    if (!hit.blocked) return Moved;
    return slideAlongObject(hit, candidate, radius, dx, dz);
}

bool KRClassicAIController::footprintAllows(glm::vec3& candidate, float dx, float dz) const
{
    if (!s_structure) return true;
    const float radius = std::max(2.0f * body.radius, 2.0f);
    const auto allows = [&](const glm::vec3& place) {
        return !s_structure->bodyBlocked({place.x, place.z}, radius, resolveGround(place.x, place.z).height, blockerHeight);
    };
    if (allows(candidate)) return true;
    const glm::vec3 alongX{position.x + dx, position.y, position.z};
    if (std::fabs(dx) > kSmallestStride && allows(alongX)) {
        candidate = alongX;
        return true;
    }
    const glm::vec3 alongZ{position.x, position.y, position.z + dz};
    if (std::fabs(dz) > kSmallestStride && allows(alongZ)) {
        candidate = alongZ;
        return true;
    }
    return false;
}

std::int32_t KRClassicAIController::slideAlongObject(const WorldObjectHit& hit, glm::vec3& candidate, float radius,
                                                      float dx, float dz)
{
    float share = hit.isWall ? 1.0f : std::clamp(config.objectCollisionPower * hit.radius / (radius * config.scale), 0.0f, 1.0f);
    if (state == AIState::ACTIVE && config.chaseObjectPushThrough > 0.0f) share /= config.chaseObjectPushThrough + 1.0f;
    const float stepLength = std::hypot(dx, dz);
    if (config.objectImpactSpeedLoss > 0.0f && phase != AIPhase::JUMP && phase != AIPhase::DIE && stepLength > kSmallestStride) {
        const float headOn = std::fabs(hit.normal.x * dx + hit.normal.z * dz) / stepLength;
        if (headOn > 0.6f) speed *= 1.0f - config.objectImpactSpeedLoss * (headOn - 0.6f) / 0.4f;
    }
    if (share < 0.05f) return Moved;
    if (phase == AIPhase::JUMP || phase == AIPhase::DIE) {
        speed = 0.0f;
        slideMomentum = 0;
        if (phase == AIPhase::JUMP) phase = state == AIState::ACTIVE ? AIPhase::RUN : AIPhase::WALK;
        return BlockedByObject;
    }
    const std::optional<glm::vec3> slid = slideAlongPoint(hit, share, dx, dz);
    const bool slidFree = slid && !CheckPlaceCollisionExcludingObjects(*slid, escaping, false) &&
                          !checkObjectCollisionDetailed(*slid, radius, resolveGround(slid->x, slid->z).height).blocked;
    startDetour(hit, candidate, radius);
    if (!slidFree) return BlockedByObject;
    candidate = *slid;
    return Moved;
}

std::optional<glm::vec3> KRClassicAIController::slideAlongPoint(const WorldObjectHit& hit, float share, float dx,
                                                                float dz) const
{
    const float stepLength = std::hypot(dx, dz);
    glm::vec2 tangent{dx, dz};
    tangent -= glm::vec2(hit.normal.x, hit.normal.z) * (tangent.x * hit.normal.x + tangent.y * hit.normal.z);
    const float tangentLength = std::hypot(tangent.x, tangent.y);
    if (stepLength < kSmallestStride || tangentLength < kSmallestStride) return std::nullopt;
    tangent /= tangentLength;
    return glm::vec3{position.x + dx * (1.0f - share) + tangent.x * stepLength * share, position.y,
                     position.z + dz * (1.0f - share) + tangent.y * stepLength * share};
}

void KRClassicAIController::noteMoved()
{
    surfaceBlockedFrames = 0;
    noWayCount = 0;
    const double now = krClockSeconds();
    updateTileTracking(now);
    afterFreeStep(now);
}

void KRClassicAIController::noteBlocked(std::int32_t reason)
{
    surfaceBlockedFrames = onSurface ? surfaceBlockedFrames + 1 : 0;
    if (avoiding) {
        speed *= 0.7f;
        return;
    }
    ++noWayCount;
    speed *= reason == BlockedByObject ? 0.9f : 0.5f;
    afterBlockedStep(krClockSeconds());
}

void KRClassicAIController::settleHeight(const glm::vec3& before, float stepLength, double dt)
{
    const Ground ground = resolveGround(position.x, position.z);
    const bool wasOnSurface = onSurface;
    if (ground.status != Ground::Refused) onSurface = ground.status == Ground::Surface;
    if (onSurface) surfaceHoldFrames = 30;
    float target = ground.height + config.heightOffset;
    const float surfaceStep = std::clamp(5.0f * config.scale, 3.0f, 16.0f);
    if (wasOnSurface && !onSurface && target < before.y - 3.0f * surfaceStep && !falling && mayFall()) {
        falling = true;
        fallSpeed = 0.0f;
    }
    if (contactHeightInUse && nearestPlayerTiles <= 20.0f) {
        target = std::clamp(contactHeight, target - 2.0f * config.scale, target + 2.0f * config.scale);
    }
    if (falling) {
        stepFall(target, dt);
        return;
    }
    const float limit = std::max(1.5f * stepLength, 2.0f * config.scale);
    position.y = std::clamp(target, position.y - limit, position.y + limit);
}

void KRClassicAIController::stepFall(float groundY, double dt)
{
    if (position.y > groundY) {
        const auto seconds = static_cast<float>(std::max(dt, 0.0));
        fallSpeed = std::min(fallSpeed + kFallAcceleration * seconds, kFallSpeedLimit);
        const float next = position.y - fallSpeed * seconds;
        if (next > groundY) {
            position.y = next;
            return;
        }
    }
    position.y = groundY;
    falling = false;
    fallSpeed = 0.0f;
}

bool KRClassicAIController::mayFall() const
{
    return swimBlend <= 0.001f && behaviorType != BehaviorType::FLYING_AMBIENT;
}
