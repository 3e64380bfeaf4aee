// The movement step: ProcessRotation turns the heading toward the chosen one; ProcessMovement
// turns the phase into a speed, limits and accelerates it, adds skids and shoves, scales the step
// by the ground, hands it to MoveCharacter, watches for stalls and settles height, tilt, sliding
// and the swim depth. Body dimensions are measured here once.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureStageTimer.h"
#include "ai/ITerrainQuery.h"
#include "ai/KRHeading.h"
#include "ai/KRSwimWaterline.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRClock.h"
#include "world/core/KRAIRenderBackend.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLegacySpeedUnit = 16.0f;   // world units a second per speed unit at scale 1
constexpr float kSmallestMove = 0.0001f;
constexpr float kStallSpeed = 0.1f;
constexpr double kSlopeStallSeconds = 1.5;
constexpr double kProgressCheckSeconds = 2.0;
constexpr double kChaseCheckSeconds = 3.0;
constexpr std::int32_t kStallNoWay = 9;

bool standsStill(AIPhase phase)
{
    switch (phase) {
    case AIPhase::SLEEP:
    case AIPhase::IDLE:
    case AIPhase::DETECT_SIGHT:
    case AIPhase::DETECT_SMELL:
    case AIPhase::ROAR:
    case AIPhase::STUNNED: return true;
    default: return false;
    }
}

bool inTheAir(AIPhase phase)
{
    return phase == AIPhase::JUMP || phase == AIPhase::FLY_UP || phase == AIPhase::FLY_DOWN || phase == AIPhase::FALL;
}

} // namespace

void KRClassicAIController::ProcessRotation(double, float dtMs, bool hold)
{
    const bool cannotMove = config.walkSpeed <= 0.0f && config.runSpeed <= 0.0f;
    if (cannotMove || hold || phase == AIPhase::JUMP) {
        lookDirection = {std::sin(alpha), std::cos(alpha)};
        return;
    }
    const float error = tgalpha - alpha;
    const float size = KRHeading::folded(error);
    float rate = 0.0f;
    if (size > 0.02f) rate = std::copysign(size * config.turnRatePerRadian + config.turnRateBase, KRHeading::wrapSigned(error));
    if (afraidTimeMs > 0) rate *= config.turnRateBoost;
    if (inDeepWater || phase == AIPhase::WALK) rate /= 1.4f;
    const float change = noWayCount > 0 ? dtMs / 40.0f : dtMs / 160.0f;
    turnRate = KRHeading::approach(turnRate, rate, change);
    alpha = KRHeading::wrap(alpha + turnRate * dtMs / 1000.0f);
    lookDirection = {std::sin(alpha), std::cos(alpha)};
    if (!config.bendEnabled) {
        bodyBend = 0.0f;
        return;
    }
    float bend = std::min(size / config.bendDivisor, config.bendMax);
    if (turnRate < 0.0f) bend = -bend;
    bodyBend = KRHeading::approach(bodyBend, bend, dtMs / config.bendSmoothingMs);
}

void KRClassicAIController::ProcessMovement(double dt, float dtMs)
{
    const KRCreatureStageTimer timed(s_profile, KRCreatureStageCounters::Movement);
    if (config.walkSpeed <= 0.0f && config.runSpeed <= 0.0f && config.jumpSpeed <= 0.0f) return;
    const glm::vec3 before = position;
    const float error = KRHeading::folded(tgalpha - alpha);
    bool turnLimited = false;
    bool eatWalk = false;
    float target = phaseSpeed(eatWalk);
    if (config.walkSpeed > 0.0f && target > config.walkSpeed) target = gaitLimitedSpeed(target);
    target = fogLimitedSpeed(target);
    target *= turningSlowDown(error);
    target = turningCircleLimit(target, turnLimited);
    accelerate(target, dtMs, turnLimited, eatWalk);
    skid(error, dtMs, dt);
    applyShove(dtMs, dt);
    const bool slopeFrame = refreshesSlopeThisFrame();
    const float factor = groundFactor(slopeFrame);
    const float stride = speed * dtMs / 1000.0f * kLegacySpeedUnit * config.scale * factor;
    const float dx = lookDirection.x * stride;
    const float dz = lookDirection.y * stride;
    if (std::fabs(dx) > kSmallestMove || std::fabs(dz) > kSmallestMove) {
        MoveCharacter(dx, dz, dt);
    } else if (falling) {
        stepFall(resolveGround(position.x, position.z).height + config.heightOffset, dt);
    }
    checkStalls(factor);
    ThinkY_Beta_Gamma(dt);
    if (slopeFrame) applyTerrainSliding(dt);
    if (config.waterMinDepth > 0.0f) enforceWaterBoundary(before);
    if (!body.known) measureBody();
    settleSwimHeight(dt);
}

float KRClassicAIController::phaseSpeed(bool& eatWalk) const
{
    switch (phase) {
    case AIPhase::RUN: return config.runSpeed * attackStep.speedFactor;
    case AIPhase::SWIM: return config.swimSpeed;
    case AIPhase::JUMP: return config.jumpSpeed;
    case AIPhase::DIE: return 0.0f;
    case AIPhase::EAT:
        eatWalk = feeding && config.waterMinDepth > 0.0f && config.eatAnimOnce;
        return eatWalk ? config.walkSpeed : 0.0f;
    default: return standsStill(phase) ? 0.0f : config.walkSpeed;
    }
}

float KRClassicAIController::bearingErrorToHunter() const
{
    const float bearing = std::atan2(playerPosition.x - position.x, playerPosition.z - position.z);
    return KRHeading::folded(bearing - alpha);
}

bool KRClassicAIController::mayRushHunter() const
{
    const bool warned = proximity.valid && proximity.threatNearby;
    return !dead && state == AIState::ACTIVE && config.dangerous && !warned && !inFog && !zigzagApplied &&
           KRHeading::groundDistance(playerPosition, position) <= config.chargeThresholdDist;
}

float KRClassicAIController::gaitLimitedSpeed(float target) const
{
    if (!mayRushHunter()) return target;
    const float reach = config.scale * kLegacySpeedUnit * std::fabs(config.runSpeed) /
                        std::max((config.turnRateBase + KRHeading::kPi * config.turnRatePerRadian) / 1.4f, 0.3f);
    if (KRHeading::groundDistance(playerPosition, position) >= 2.0f * reach) return target;
    const float bearing = bearingErrorToHunter();
    if (bearing > KRHeading::kPi / 2) return 0.0f;
    if (bearing > KRHeading::kPi / 4) return std::min(target, config.walkSpeed);
    return target;
}

float KRClassicAIController::fogLimitedSpeed(float target) const
{
    if (!inFog || dead || !(target > 0.0f) || !(config.maxHealth > 0.0f)) return target;
    const float ratio = health / config.maxHealth;
    const float critical = config.fogCriticalHealthRatio;
    if (!(critical > ratio)) return target;
    const float capped = config.walkSpeed > 0.0f ? std::min(target, config.walkSpeed) : target;
    return capped * (1.0f - 0.65f * std::clamp(1.0f - ratio / std::max(critical, 0.01f), 0.0f, 1.0f));
}

float KRClassicAIController::turningSlowDown(float error) const
{
    if (error <= KRHeading::kPi / 2) return 1.0f;
    float factor = 2.0f - 2.0f * error / KRHeading::kPi;
    if (state == AIState::ACTIVE && config.swiftness > 1.0f) factor += (1.0f - factor) * (1.0f - 1.0f / config.swiftness);
    return factor;
}

float KRClassicAIController::turningCircleLimit(float target, bool& limited) const
{
    const bool swimming = phase == AIPhase::SWIM && config.waterMinDepth > 0.0f;
    if (phase != AIPhase::RUN && !swimming) return target;
    const bool applies = state == AIState::ACTIVE && config.dangerous && !afraid && !escaping && noWayCount == 0 &&
                         (!inDeepWater || config.waterMinDepth > 0.0f) && config.scale > 0.0f;
    if (!applies) return target;
    const float bearing = bearingErrorToHunter();
    float omega = bearing * config.turnRatePerRadian + config.turnRateBase;
    if (afraidTimeMs > 0) omega *= config.turnRateBoost;
    const float distance = KRHeading::groundDistance(playerPosition, position);
    const float closeRange = swimming ? 0.0f : std::max(config.scale, 1.0f) * 24.0f;
    if (bearing < 0.05f || omega <= 0.0f || distance <= closeRange) return target;
    const float chord = bearing >= KRHeading::kPi / 2 ? 2.0f : 2.0f * std::sin(bearing);
    const float limit = distance * omega / chord / (kLegacySpeedUnit * config.scale);
    const float floor = swimming ? 0.0f : std::max(config.walkSpeed, 0.5f * config.runSpeed);
    const float capped = std::max(floor, limit);
    if (!(capped < target)) return target;
    limited = true;
    return capped;
}

void KRClassicAIController::accelerate(float target, float dtMs, bool turnLimited, bool eatWalk)
{
    if (phase == AIPhase::DIE) {
        speed = KRHeading::approach(speed, 0.0f, dtMs / 400.0f);
        return;
    }
    if (standsStill(phase) || (phase == AIPhase::EAT && !eatWalk)) {
        speed = 0.0f;
        return;
    }
    float step = config.swiftness * std::max(config.runSpeed, config.walkSpeed) / (config.accelTime * 1000.0f) * dtMs;
    if (turnLimited && target < speed) step *= 4.0f;
    speed = KRHeading::approach(speed, target, step);
}

void KRClassicAIController::skid(float error, float dtMs, double dt)
{
    if (config.slideAnim.empty()) return;
    const float skidSpeed = config.hazardDeflectionTuning[3];
    const float skidTurn = config.hazardDeflectionTuning[4];
    if (slideMomentum == 0 && speed > skidSpeed && phase != AIPhase::JUMP && phase != AIPhase::EAT && error > skidTurn) {
        slideMomentum = static_cast<std::int32_t>(speed * 100.0f);
        slideDirection = lookDirection;
        speed = 0.0f;
    }
    if (slideMomentum <= 0) return;
    const float stride = static_cast<float>(slideMomentum) / 100.0f / 62.5f * dtMs * config.scale;
    MoveCharacter(slideDirection.x * stride, slideDirection.y * stride, dt);
    slideMomentum = std::max(0, slideMomentum - static_cast<std::int32_t>(dtMs * 3.0f));
}

void KRClassicAIController::applyShove(float dtMs, double dt)
{
    if (shoveVelocity == glm::vec2(0.0f)) return;
    nudging = true;
    MoveCharacter(shoveVelocity.x * dtMs / 1000.0f, shoveVelocity.y * dtMs / 1000.0f, dt);
    nudging = false;
    shoveVelocity *= std::exp(-(dtMs / 1000.0f) / 0.1f);
    if (shoveVelocity.x * shoveVelocity.x + shoveVelocity.y * shoveVelocity.y < 0.01f) shoveVelocity = glm::vec2(0.0f);
}

bool KRClassicAIController::refreshesSlopeThisFrame() const
{
    if (nearestPlayerTiles <= 40.0f) return true;
    const std::uint32_t every = nearestPlayerTiles <= 60.0f ? 6u : 10u;
    return (static_cast<std::uint32_t>(uniqueId % every) + frameCounter) % every == 0u;
}

float KRClassicAIController::groundFactor(bool slopeFrame)
{
    float factor = 1.0f;
    if (!config.terrainSlideEnabled) {
        groundSlopeDeg = 0.0f;
    } else if (slopeFrame) {
        groundSlopeDeg = computeMultiPointSlope(position.x, position.z);
    }
    if (config.terrainSlideEnabled && groundSlopeDeg >= config.slideStartAngle) {
        const glm::vec3 downhill = computeMultiPointSlidingDirection(position.x, position.z);
        factor = slopeSpeedFactor(config, groundSlopeDeg, lookDirection.x * downhill.x + lookDirection.y * downhill.z);
    }
    const bool looksAhead = speed > 0.0f && !inDeepWater && !inTheAir(phase) && state != AIState::ACTIVE;
    if (looksAhead) factor *= aheadFactor();
    return factor;
}

float KRClassicAIController::slopeSpeedFactor(const ClassicAIConfig& tuning, float slopeDeg, float alongDownhill)
{
    if (slopeDeg < tuning.slideStartAngle) return 1.0f;
    const float over = std::min((slopeDeg - tuning.slideStartAngle) / (tuning.slideFullAngle - tuning.slideStartAngle), 1.0f);
    const float steepFactor = 1.0f - over * (1.0f - tuning.slideTuning[1]);
    return alongDownhill < 0.0f ? steepFactor * (1.0f + over * over * alongDownhill) : steepFactor;
}

float KRClassicAIController::aheadFactor() const
{
    float factor = 1.0f;
    const float reach = std::max(8.0f * config.scale, 2.0f);
    const float ahead = resolveGround(position.x + lookDirection.x * reach, position.z + lookDirection.y * reach).height;
    const float drop = std::fabs(ahead - position.y);
    if (drop > 0.4f * kLegacySpeedUnit * config.scale) {
        factor *= 1.0f - 0.15f * std::clamp((drop - 6.4f * config.scale) / (kLegacySpeedUnit * config.scale), 0.0f, 1.0f);
    }
    if (!terrainQuery || !map) return factor;
    const float tile = map->getTileLength();
    const float one = terrainQuery->getInterpolatedSlopeAngle(position.x + lookDirection.x * tile,
                                                              position.z + lookDirection.y * tile);
    const float two = terrainQuery->getInterpolatedSlopeAngle(position.x + lookDirection.x * 2.0f * tile,
                                                              position.z + lookDirection.y * 2.0f * tile);
    const float slope = std::max({one, two, 0.0f});
    if (slope > 50.0f) factor *= 1.0f - 0.6f * std::clamp((slope - 50.0f) / 15.0f, 0.0f, 1.0f);
    return factor;
}

void KRClassicAIController::checkStalls(float factor)
{
    const double now = krClockSeconds();
    const bool moving = speed > kStallSpeed && !escaping;
    if (factor < 0.4f && moving) {
        if (slopeStallStart == 0.0) {
            slopeStallStart = now;
        } else if (now - slopeStallStart > kSlopeStallSeconds) {
            noWayCount = kStallNoWay;
            slopeStallStart = now;
        }
    } else {
        slopeStallStart = 0.0;
    }
    if (moving) checkProgress(now);
    if (moving && state == AIState::ACTIVE && config.dangerous) {
        checkChaseProgress(now);
    } else {
        chaseProgressTime = 0.0;
    }
}

void KRClassicAIController::checkProgress(double now)
{
    if (progressCheckStart == 0.0) {
        progressCheckStart = now;
        progressCheckPos = position;
        return;
    }
    if (now - progressCheckStart < kProgressCheckSeconds) return;
    const float tile = map ? map->getTileLength() : 16.0f;
    if (KRHeading::groundDistance(position, progressCheckPos) < tile) noWayCount = kStallNoWay;
    progressCheckStart = now;
    progressCheckPos = position;
}

void KRClassicAIController::checkChaseProgress(double now)
{
    const float toGoal = KRHeading::groundDistance(position, routeGoal);
    if (chaseProgressTime == 0.0) {
        chaseProgressTime = now;
        chaseProgressDistance = toGoal;
        chaseProgressPos = position;
        return;
    }
    if (now - chaseProgressTime < kChaseCheckSeconds) return;
    const float tile = map ? map->getTileLength() : 16.0f;
    const bool circling = chaseProgressDistance - toGoal < tile &&
                          KRHeading::groundDistance(position, chaseProgressPos) > 2.5f * tile && toGoal > 3.0f * tile;
    if (circling) {
        noWayCount = kStallNoWay;
        avoiding = false;
        detourSide = 0;
        detourRepeatCount = 0;
    }
    chaseProgressTime = now;
    chaseProgressDistance = toGoal;
    chaseProgressPos = position;
}

void KRClassicAIController::measureBody()
{
    body.known = true;
    std::array<float, 6> box{};
    const bool animated = getAnimationAABB(box);
    std::array<float, 6> rest{};
    const bool hasRest = geometry != nullptr;
    if (hasRest) {
        const auto bounds = geometry->GetRestPoseBounds();
        rest = {bounds.first.x, bounds.first.y, bounds.first.z, bounds.second.x, bounds.second.y, bounds.second.z};
    }
    if (!hasRest && !animated) {
        body.width = 8.0f * config.scale;
        body.height = 35.0f * config.scale;
        body.wadeDepth = 8.75f * config.scale;
        body.waterline = body.topHeight = 2.0f * config.scale;
        body.bottom = 2.0f * config.scale - 35.0f * config.scale;
        body.radius = config.collisionRadius > 0.0f ? config.collisionRadius : 2.0f * config.scale;
        return;
    }
    const std::array<float, 6>& shape = hasRest ? rest : box;
    const float g = config.scale / 16.0f;
    body.width = g * (shape[3] - shape[0]);
    body.length = g * (shape[5] - shape[2]);
    body.centreOffset = g * (shape[5] + shape[2]) / 2.0f;
    body.topHeight = g * shape[4];
    body.bottom = g * shape[1];
    body.height = body.topHeight - body.bottom;
    body.wadeDepth = 0.3f * body.height;
    const std::array<float, 6>& sideways = animated ? box : rest;
    body.radius = config.collisionRadius > 0.0f ? config.collisionRadius : g * (sideways[3] - sideways[0]) * 0.25f;
    if (config.waterMinDepth > 0.0f) {
        body.waterline = body.topHeight;
        return;
    }
    body.waterline = body.topHeight - std::min(0.5f * body.height, std::max(0.25f * body.height, 4.0f));
    if (config.swimHeightOffset == 0.0f && model && behaviorType != BehaviorType::FLYING_AMBIENT) {
        raiseWaterlineToSwimHead(g, shape[4] - shape[1]);
    }
}

void KRClassicAIController::raiseWaterlineToSwimHead(float g, float modelHeight)
{
    auto clip = model->findAnimation(config.swimAnim.empty() ? config.walkAnim : config.swimAnim);
    if (!clip) return;
    const auto head = KRSwimWaterline::headTop(clip->data(), clip->getFrameCount(), clip->getVertexCount());
    if (!head) return;
    body.waterline = std::max(body.waterline, g * (*head - 0.08f * modelHeight));
}

bool KRClassicAIController::getAnimationAABB(std::array<float, 6>& box) const
{
    const auto sizeable = [](const std::array<float, 6>& b) {
        return b[3] - b[0] > kSmallestMove && b[4] - b[1] > kSmallestMove && b[5] - b[2] > kSmallestMove;
    };
    if (renderBackend) {
        MeshAabb aabb;
        if (renderBackend->getAnimationAABB(currentAnimation, renderBackend->getAnimationFrameA(),
                                            renderBackend->getAnimationFrameB(), renderBackend->getAnimationBlend(),
                                            aabb)) {
            const std::array<float, 6> found{aabb.min.x, aabb.min.y, aabb.min.z, aabb.max.x, aabb.max.y, aabb.max.z};
            if (sizeable(found)) {
                box = found;
                return true;
            }
        }
    }
    if (!model) return false;
    const auto clip = model->findAnimation(currentAnimation);
    if (!clip) return false;
    const KRAnimation::Box found = clip->getInterpolatedBounds(0, 0, 0.0f);
    if (!sizeable(found)) return false;
    box = found;
    return true;
}

void KRClassicAIController::settleSwimHeight(double dt)
{
    const auto seconds = static_cast<float>(dt);
    swimBlend = inDeepWater ? std::min(swimBlend + 2.0f * seconds, 1.0f) : std::max(swimBlend - 2.0f * seconds, 0.0f);
    if (swimBlend <= 0.0f) return;
    const float surface = GetLandUpH(position.x, position.z);
    const float ground = resolveGround(position.x, position.z).height;
    const float lowest = ground + 2.0f;
    const float sizeShare = config.nominalScale != 0.0f ? config.scale / config.nominalScale : 1.0f;
    float floatHeight = surface - body.waterline + config.swimHeightOffset * sizeShare;
    if (config.waterMinDepth > 0.0f) floatHeight += idJitter * std::fabs(config.swimHeightOffset);
    if (!(config.waterMinDepth > 0.0f)) {
        swimPitch = 0.0f;
        position.y += swimBlend * (std::max(floatHeight, lowest) - position.y);
        return;
    }
    const float depth = swimmerDepth(surface, ground, floatHeight);
    steerSwimDepth(depth, lowest, surface, ground, floatHeight, seconds);
    position.y += swimBlend * (depthTarget - position.y);
}

float KRClassicAIController::deepestSwimHeight(float surface, float ground, float floatHeight) const
{
    float deepest = 0.0f;
    if (config.swimHeightOffset != 0.0f) {
        deepest = std::min(surface - std::max({body.waterline + 2.0f, 5.0f, 0.5f * std::fabs(config.swimHeightOffset)}),
                           floatHeight);
    } else {
        const float clearance = surface - body.topHeight;
        deepest = ground - body.bottom >= clearance ? (ground - body.bottom + clearance) / 2.0f : clearance;
    }
    return std::max(deepest, ground + 2.0f);
}

float KRClassicAIController::swimmerDepth(float surface, float ground, float floatHeight)
{
    const float lowest = ground + 2.0f;
    const float deepest = deepestSwimHeight(surface, ground, floatHeight);
    const float seabed = ground - body.bottom + 2.0f;
    float depth = deepest;
    if (state == AIState::ACTIVE && config.dangerous) {
        const float ceiling = std::max(lowest, config.jumpAnim.empty() ? surface - body.waterline
                                                                        : surface - 1.5f * body.waterline);
        depth = std::clamp(playerPosition.y - 0.5f * body.waterline, lowest, ceiling);
        chaseDepth = depth;
        chaseDepthActive = true;
    } else {
        chaseDepthActive = false;
        const bool spreads = state == AIState::PASSIVE && phase != AIPhase::DIE && phase != AIPhase::EAT &&
                             phase != AIPhase::FALL;
        if (spreads) depth = deepest - std::max(deepest - seabed, 0.0f) * std::clamp(idJitterUnit, 0.0f, 1.0f);
    }
    if (phase == AIPhase::JUMP && depthTargetSet) depth = depthTarget;
    if (phase == AIPhase::EAT) {
        if (feeding && config.eatAnimOnce) {
            depth = seabed;
        } else if (depthTargetSet) {
            depth = depthTarget;
        }
    }
    return depth;
}

void KRClassicAIController::steerSwimDepth(float depth, float lowest, float surface, float ground, float floatHeight,
                                           float seconds)
{
    float horizontalSpeed = 0.0f;
    if (lastSwimPosValid && seconds > kSmallestMove) horizontalSpeed = KRHeading::groundDistance(position, lastSwimPos) / seconds;
    lastSwimPos = position;
    lastSwimPosValid = true;
    if (!depthTargetSet) {
        depthTarget = depth;
        depthTargetSet = true;
    }
    if (depthTargetReset) {
        depthTarget = std::clamp(depthTarget, lowest, std::max(lowest, deepestSwimHeight(surface, ground, floatHeight)));
        depthTargetReset = false;
    }
    const float current = depthTarget;
    const float rate = std::max(std::tan(0.38f) * horizontalSpeed, 0.25f * std::max(body.height, 1.0f)) * seconds;
    depthTarget = std::max(current + std::clamp(depth - current, -rate, rate), lowest);
    const float change = depthTarget - current;
    float pitch = 0.0f;
    if (std::fabs(change) >= kSmallestMove && seconds >= kSmallestMove) {
        pitch = std::clamp(std::atan2(change / seconds, std::max(horizontalSpeed, 0.001f)), -0.38f, 0.38f);
    }
    swimPitch = KRHeading::approach(swimPitch, pitch, 1.8f * seconds);
}
