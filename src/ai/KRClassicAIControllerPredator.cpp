// The predator: a dangerous one runs at the hunter (or holds back for its pack order or its turn),
// a harmless or frightened one flees while active, and while passive it wanders with its pack or
// leader and idles. The pounce, the contact kill and the end of an attack are in the attack file.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"
#include "ai/KRNavData.h"
#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

constexpr std::int32_t kBlockedFrames = 29;
constexpr float kInterestTiles = 40.0f;
constexpr float kLostInterestRate = 0.33f;
constexpr double kPanicHoldSeconds = 2.0;
constexpr double kLongestDetour = 2.5;
constexpr float kObstacleBehindCosine = -0.3f;
constexpr float kZigzagMinDistance = 103.0f;
constexpr float kLeastZigzagShare = 0.3f;

float drawOf128(KRCreatureRandom& random)
{
    return static_cast<float>(random.between(0, 127)) / 128.0f;
}

} // namespace

void KRClassicAIController::AnimatePredator(double now, double dt, float dtMs)
{
    advanceClipCycle(dtMs);
    attackStep = KRAttackRun::Step{};
    takePredatorDetection();
    const float tile = tileLength();
    const float toHunter = KRHeading::groundDistance(position, playerPosition);
    countPredatorAfraidTimer(toHunter, tile, dtMs);
    decidePredatorCourse(now, dt, toHunter, tile);
    tryPounce(now, toHunter);
    tryContactKill(now);
    zigzagPredator(now, toHunter);
    if (escaping) biasEscapeTowardPlayer();
    if (inDeepWater && phase != AIPhase::JUMP && phase != AIPhase::DIE && phase != AIPhase::EAT &&
        phase != AIPhase::SLEEP) {
        phase = AIPhase::SWIM;
    }
    ProcessRotation(dt, dtMs, false);
    ProcessMovement(dt, dtMs);
    if (!endAttackPhase(now)) choosePredatorIdle(now);
    choosePredatorGait();
    const bool once = phase == AIPhase::JUMP || phase == AIPhase::DIE || phase == AIPhase::EAT;
    setAnimation(getPhaseAnimation(), !once);
}

float KRClassicAIController::headingToward(const glm::vec3& place) const
{
    return KRHeading::wrap(std::atan2(place.x - position.x, place.z - position.z));
}

void KRClassicAIController::takePredatorDetection()
{
    if (state != AIState::DETECT_TRIGGER) return;
    state = AIState::ACTIVE;
    routingViaWaypoint = false;
    formationTargetActive = false;
    blockedChecks = 0;
    noteScriptEvent(1, lastSenseName, config.dangerous ? "attack" : "fear", targetPlayerId, playerPosition);
    reportToDebugWindow("State: DETECT_TRIGGER -> ACTIVE (player detected)");
}

void KRClassicAIController::countPredatorAfraidTimer(float toHunter, float tile, float dtMs)
{
    if (afraidTimeMs <= 0) return;
    const float interest = std::max(kInterestTiles * tile, config.chaseMaxDist);
    const bool threat = proximity.valid && proximity.threatNearby;
    const bool unblocked = blockedChecks <= kBlockedFrames;
    if (state == AIState::ACTIVE && unblocked && (threat || (toHunter < interest && !afraid))) {
        afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(500.0f * config.afraidDuration));
        return;
    }
    const bool losesInterest = config.dangerous && state == AIState::ACTIVE && !afraid && unblocked;
    afraidTimeMs -= static_cast<std::int32_t>(losesInterest ? dtMs * kLostInterestRate : dtMs);
    if (afraidTimeMs > 0) return;
    afraidTimeMs = 0;
    afraid = false;
    if (state != AIState::ACTIVE) return;
    state = AIState::PASSIVE;
    reportToDebugWindow(losesInterest ? "State: ACTIVE -> PASSIVE (lost interest - player too far)"
                                      : "State: ACTIVE -> PASSIVE (afraid timer expired)");
}

void KRClassicAIController::decidePredatorCourse(double now, double dt, float toHunter, float tile)
{
    if (state == AIState::PASSIVE) {
        wanderAsPredator(now, dt);
        return;
    }
    if (state != AIState::ACTIVE) return;
    if (escaping) {
        tgalpha = escapeHeading;
        return;
    }
    if (config.dangerous && !afraid && withinChargeDistance(toHunter, now)) {
        chaseHunter(now, tile);
    } else {
        fleeAsPrey(now, toHunter);
    }
    followDetour(now);
    tgalpha = headingToward(targetPlace);
}

void KRClassicAIController::wanderAsPredator(double now, double dt)
{
    const glm::vec3 target = targetPlace;
    const float toTarget = KRHeading::groundDistance(position, target);
    if (bondWantsRetarget()) {
        SetNewTargetPlace(config.targetPlaceRadius);
    } else if (packKeepsWalking()) {
        SetNewTargetPlace(config.targetPlaceRadius);
    } else if (toTarget <= config.targetReachDist) {
        const bool wanders = packId < 0 && !followingLeader() && evaluatePredatorWander(static_cast<float>(dt), now);
        if (!wanders) {
            SetNewTargetPlace(config.targetPlaceRadius);
            std::ostringstream line;
            line << "New wander target: (" << targetPlace.x << ", " << targetPlace.z << ") dist=" << toTarget;
            reportToDebugWindow(line.str());
        }
    }
    tgalpha = headingToward(targetPlace);
}

void KRClassicAIController::chaseHunter(double now, float tile)
{
    if (followPackOrder() || holdForEngagement(now, tile)) return;
    routeGoal = glm::vec3(playerPosition.x, GetLandH(playerPosition.x, playerPosition.z), playerPosition.z);
    if (!routingViaWaypoint) targetPlace = routeGoal;
    const bool water = config.waterMinDepth > 0.0f;
    if (water && hasClip(config.jumpAnim) && !atWaterSurface()) {
        steerBreachApproach(KRHeading::groundDistance(position, playerPosition));
    } else {
        breachSide = 0.0f;
    }
    if (!(config.contactDamage > 0.0f) || !trackedHunterAlive() || inDeepWater || hunterAboveReach()) return;
    attackStep = attackRun.step({position.x, position.z}, alpha, {playerPosition.x, playerPosition.z}, tile, now,
                                static_cast<float>(random.uniform()));
    targetPlace = glm::vec3(attackStep.aim.x, GetLandH(attackStep.aim.x, attackStep.aim.y), attackStep.aim.y);
}

void KRClassicAIController::fleeAsPrey(double now, float toHunter)
{
    if (panicRunLasts(now)) {
        holdPanicRun();
    } else if (toHunter < config.chaseMaxDist) {
        holdFlee(playerPosition, config.targetPlaceRadius, kPanicHoldSeconds);
    } else if (KRHeading::groundDistance(position, targetPlace) <= config.targetReachDist) {
        SetNewTargetPlace(config.targetPlaceRadius);
    }
}

void KRClassicAIController::followDetour(double now)
{
    if (!avoiding) return;
    const glm::vec2 here{position.x, position.z};
    const glm::vec2 toGoal = glm::vec2(routeGoal.x, routeGoal.z) - here;
    const glm::vec2 toObstacle = glm::vec2(detourObstacle.x, detourObstacle.z) - here;
    const float goalLength = std::hypot(toGoal.x, toGoal.y);
    const float obstacleLength = std::hypot(toObstacle.x, toObstacle.y);
    const float cosine = goalLength > 0.0f && obstacleLength > 0.0f
                             ? (toGoal.x * toObstacle.x + toGoal.y * toObstacle.y) / (goalLength * obstacleLength)
                             : 1.0f;
    const bool passed = cosine < kObstacleBehindCosine && obstacleLength > detourObstacleRadius + body.radius;
    const bool reached = KRHeading::groundDistance(position, detourWaypoint) <= tileLength();
    if (reached || now - detourStartTime > kLongestDetour || passed) {
        avoiding = false;
        lastDetourEndTime = now;
        lastDetourObstacle = {detourObstacle.x, detourObstacle.z};
        return;
    }
    targetPlace = detourWaypoint;
}

void KRClassicAIController::zigzagPredator(double now, float toHunter)
{
    if (!(toHunter > kZigzagMinDistance) || state != AIState::ACTIVE || zigzagSuppressed || holdsPackPosition() ||
        attackStep.active || !hasZigzagRoom()) {
        return;
    }
    float amplitude = config.zigAmp;
    if (navData && map) {
        const float tile = map->getTileLength();
        const float navMost = navData->getMaxZigzagAmplitude(static_cast<int>(position.x / tile),
                                                             static_cast<int>(position.z / tile));
        amplitude = std::max(std::min(amplitude, navMost), kLeastZigzagShare * config.zigAmp);
    }
    if (!(amplitude > 0.01f) || !(config.zigFreq > 0.0f)) return;
    tgalpha = KRHeading::wrap(tgalpha + amplitude * static_cast<float>(std::sin(now * 1000.0 / config.zigFreq)));
    zigzagApplied = true;
}

void KRClassicAIController::choosePredatorIdle(double now)
{
    const bool busy = phase >= AIPhase::JUMP && phase <= AIPhase::SLEEP;
    if (!reevaluatePhase || state != AIState::PASSIVE || inDeepWater || busy) return;
    reevaluatePhase = false;
    const bool agitated = config.agitationRadius > 0.0f &&
                          KRHeading::groundDistance(position, threatPosition) <= config.agitationRadius;
    const float draw = drawOf128(random);
    if (phase == AIPhase::IDLE) {
        float stay = config.idleStayChance;
        if (agitated && stay > 0.0f) stay = std::min(stay + config.agitationIdleBoost, 1.0f);
        const bool steep = groundSlopeDeg >= kSteepIdleDegrees;
        if (steep || packKeepsWalking() || stay < draw) {
            phase = AIPhase::WALK;
            lastIdleEndTime = now;
            reportToDebugWindow(steep ? "Slope too steep, resuming walk" : "Idle complete, resuming walk");
        } else {
            phaseClip = selectRandomIdleAnim(agitated);
        }
        return;
    }
    const bool mayIdle = !config.idleAnims.empty() && now - lastIdleEndTime >= config.idleCooldown &&
                         !bondKeepsWalking() && !packKeepsWalking() && groundSlopeDeg < kIdleSlopeDegrees;
    if (!mayIdle) return;
    float odds = config.idleOdds;
    if (agitated) odds = std::min(odds + config.agitationIdleOddsBoost, 1.0f);
    if (!(draw > 1.0f - odds)) return;
    phase = AIPhase::IDLE;
    phaseClip = selectRandomIdleAnim(agitated);
    reportToDebugWindow("Entering idle: " + phaseClip);
}

void KRClassicAIController::choosePredatorGait()
{
    if (phase >= AIPhase::JUMP && phase <= AIPhase::SLEEP) return;
    if (inDeepWater) {
        phase = AIPhase::SWIM;
    } else if (state == AIState::ACTIVE || afraidTimeMs > 0) {
        phase = holdsPackPosition() && !(packOrder.run && packHoldGait == 0) ? AIPhase::WALK : AIPhase::RUN;
    } else if (bondCatchUp() || packCatchUp()) {
        phase = AIPhase::RUN;
    } else if (phase != AIPhase::IDLE) {
        phase = AIPhase::WALK;
    }
}
