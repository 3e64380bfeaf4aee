// The herbivore: it wanders, grazes and idles while calm, and bolts from the hunter, a predator
// nearby or a panic while FLEEING (the state ACTIVE), until its fear runs out. The steps the
// defensive charger shares with it are here too: the panic duration, the afraid timer, the
// cornered escape, passive wandering, the zigzag, the idle choice and the clip of the phase.
#include "ai/KRClassicAIController.h"

#include "ai/AIBehaviorSystem.h"
#include "ai/HerbivoreWanderBehavior.h"
#include "ai/KRHeading.h"
#include "ai/KRNavData.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace {

constexpr std::int32_t kBlockedForgetsFear = 29;
constexpr double kWaterReaimSeconds = 2.0;
constexpr float kSameSpot = 0.01f;
constexpr float kIdleEndSlope = 32.0f;
constexpr float kIdleStartSlope = 25.0f;
constexpr float kLeaderFarTiles = 8.0f;
constexpr float kLeaderRunTiles = 18.0f;
constexpr float kLeastZigzag = 0.01f;

float groundLength(const glm::vec3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

} // namespace

void KRClassicAIController::AnimateHerbivore(double now, double dt, float dtMs)
{
    const float tile = tileLength();
    const float d = KRHeading::groundDistance(position, threatPosition);
    const bool threat = proximity.valid && proximity.threatNearby;
    const bool waterCreature = config.waterMinDepth > 0.0f;
    const glm::vec3 targetAtStart = targetPlace;

    if (state == AIState::DETECT_TRIGGER) {
        reevaluatePhase = true;
        state = AIState::ACTIVE;
        noteScriptEvent(1, lastSenseName, "fear", targetPlayerId, playerPosition);
        reportToDebugWindow("State: DETECT_TRIGGER -> FLEEING (player detected)");
    }
    refreshAfraidTimer(d < kNearThreatTiles * tile || threat, dtMs);

    bool cornered = false;
    if (escaping && state == AIState::ACTIVE && escapeLevel >= 2) {
        if (d < kCorneredTiles * tile && !waterCreature) {
            targetPlace = threatPosition;
            leaveCorneredEscape();
            cornered = true;
            reportToDebugWindow("CORNERED! Running through player to escape");
        } else if (waterCreature) {
            escaping = false;
            escapeLevel = 0;
            state = AIState::PASSIVE;
            afraidTimeMs = 0;
            SetNewTargetPlace(config.targetPlaceRadius);
        }
    }
    if (escaping) {
        tgalpha = escapeHeading;
    } else {
        if (state == AIState::ACTIVE) {
            if (afraidTimeMs == 0 && !threat) {
                state = AIState::PASSIVE;
                SetNewTargetPlace(config.targetPlaceRadius);
                reportToDebugWindow("State: FLEEING -> PASSIVE (afraid timer expired)");
            } else if (cornered) {
                // Running through the hunter: the flight is not re-aimed this frame.
            } else if (waterCreature) {
                aimWaterFlight(now, threat);
            } else if (threat) {
                holdFlee(proximity.threatPosition, config.targetPlaceRadius, kFlightHoldSeconds);
                phase = AIPhase::RUN;
            } else if (panicRunLasts(now)) {
                holdPanicRun();
            } else {
                holdFlee(threatPosition, config.targetPlaceRadius, kFlightHoldSeconds);
            }
        }
        if (state == AIState::PASSIVE) {
            afraidTimeMs = 0;
            if (!config.fearless && !playerGone && d < config.panicTriggerDist) {
                const float seconds = panicDurationSeconds();
                state = AIState::ACTIVE;
                afraidTimeMs = static_cast<std::int32_t>(seconds * 1000.0f);
                phase = AIPhase::RUN;
                if (debugWindow.attached()) {
                    std::ostringstream line;
                    line << "PANIC! Player at dist=" << d << " - fleeing for " << seconds << "s";
                    reportToDebugWindow(line.str());
                }
            }
            wanderWhilePassive(targetAtStart, now, static_cast<float>(dt));
        }
        headForTarget();
        if (afraidTimeMs > 0 && config.zigFreq > 0.0f && !zigzagSuppressed && hasZigzagRoom()) applyZigzag(now, 0.0f);
    }

    if (state == AIState::ACTIVE && (afraidTimeMs > 0 || threat) && phase != AIPhase::SWIM) {
        phase = AIPhase::RUN;
        reevaluatePhase = false;
    } else if (reevaluatePhase) {
        if (state != AIState::PASSIVE) {
            phase = AIPhase::RUN;
        } else {
            chooseIdleOrWalk();
        }
        reevaluatePhase = false;
    }
    normalisePhase(false);
    ProcessRotation(dt, dtMs, phase == AIPhase::IDLE);
    ProcessMovement(dt, dtMs);
    playArchetypeClip();
}

float KRClassicAIController::panicDurationSeconds()
{
    const auto r = static_cast<float>(random.between(0, 99));
    return config.panicDurationMin + r / 100.0f * (config.panicDurationMax - config.panicDurationMin);
}

void KRClassicAIController::refreshAfraidTimer(bool threatClose, float dtMs)
{
    if (afraidTimeMs <= 0) return;
    if (threatClose && state == AIState::ACTIVE && blockedChecks <= kBlockedForgetsFear) {
        afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(500.0f * config.afraidDuration));
    } else {
        afraidTimeMs = std::max(afraidTimeMs - static_cast<std::int32_t>(dtMs), 0);
    }
}

void KRClassicAIController::leaveCorneredEscape()
{
    escaping = false;
    escapeLevel = 0;
    escapeCommitSeconds = 0.5f;
    escapeSearchTiles = 0.0f;
}

void KRClassicAIController::aimWaterFlight(double now, bool threat)
{
    const bool recent = now - lastFleeAimTime < kWaterReaimSeconds;
    if (recent && KRHeading::groundDistance(position, targetPlace) > 2.0f * config.targetReachDist) return;
    const glm::vec3 danger = threat ? proximity.threatPosition : threatPosition;
    glm::vec3 away{position.x - danger.x, 0.0f, position.z - danger.z};
    const float apart = groundLength(away);
    away = apart <= kSameSpot ? glm::vec3(std::sin(alpha), 0.0f, std::cos(alpha)) : away / apart;
    targetPlace = position + away * config.targetPlaceRadius;
    const bool blocked = CheckPlaceCollisionExcludingObjects(targetPlace, false, false) ||
                         (body.radius > 0.0f &&
                          checkObjectCollisionDetailed(targetPlace, body.radius, std::numeric_limits<float>::quiet_NaN())
                              .blocked);
    if (blocked) SetNewTargetPlace(config.targetPlaceRadius);
    lastFleeAimTime = now;
    if (threat) phase = AIPhase::RUN;
}

void KRClassicAIController::wanderWhilePassive(const glm::vec3& targetAtStart, double now, float dt)
{
    if (bondWantsRetarget()) {
        SetNewTargetPlace(config.targetPlaceRadius);
        return;
    }
    if (KRHeading::groundDistance(position, targetAtStart) >= config.targetReachDist) return;
    if (anchoredToLeader() && state == AIState::PASSIVE) {
        SetNewTargetPlace(config.targetPlaceRadius);
    } else if (!evaluateHerbivoreWander(dt, now)) {
        SetNewTargetPlace(config.targetPlaceRadius);
    }
}

void KRClassicAIController::headForTarget()
{
    tgalpha = KRHeading::wrap(std::atan2(targetPlace.x - position.x, targetPlace.z - position.z));
}

void KRClassicAIController::applyZigzag(double now, float leastShare)
{
    float amplitude = config.zigAmp;
    if (navData && navData->getWidth() > 0) {
        const float tile = tileLength();
        const int column = static_cast<int>(position.x / tile);
        const int row = static_cast<int>(position.z / tile);
        amplitude = std::max(std::min(amplitude, navData->getMaxZigzagAmplitude(column, row)), leastShare * config.zigAmp);
    }
    if (!(amplitude > kLeastZigzag)) return;
    tgalpha = KRHeading::wrap(tgalpha + amplitude * static_cast<float>(std::sin(now * 1000.0 / config.zigFreq)));
    zigzagApplied = true;
}

void KRClassicAIController::chooseIdleOrWalk()
{
    float odds = config.idleOdds;
    float stay = config.idleStayChance;
    const bool agitated =
        config.agitationRadius > 0.0f && KRHeading::groundDistance(position, threatPosition) <= config.agitationRadius;
    if (agitated) {
        odds = std::min(odds + config.agitationIdleOddsBoost, 1.0f);
        stay = std::min(stay + config.agitationIdleBoost, 1.0f);
    }
    const float leaderDistance = anchoredToLeader() ? KRHeading::groundDistance(position, leaderPosition) : 0.0f;
    const float tile = tileLength();
    if (leaderDistance > kLeaderFarTiles * tile) {
        phase = state == AIState::PASSIVE && leaderDistance > kLeaderRunTiles * tile ? AIPhase::RUN : AIPhase::WALK;
        return;
    }
    const float draw = static_cast<float>(random.between(0, 127)) / 128.0f;
    if (phase == AIPhase::IDLE) {
        if (groundSlopeDeg >= kIdleEndSlope) {
            phase = AIPhase::WALK;
            reportToDebugWindow("Slope too steep, resuming walk");
        } else if (draw > stay) {
            phase = AIPhase::WALK;
            reportToDebugWindow("Exiting idle, resuming walk");
        } else {
            phaseClip = selectRandomIdleAnim(agitated);
        }
        return;
    }
    if (draw > 1.0f - odds && !config.idleAnims.empty() && groundSlopeDeg < kIdleStartSlope) {
        phase = AIPhase::IDLE;
        phaseClip = selectRandomIdleAnim(agitated);
        reportToDebugWindow("Entering idle: " + phaseClip);
    } else {
        phase = AIPhase::WALK;
    }
}

void KRClassicAIController::normalisePhase(bool keepsEat)
{
    switch (phase) {
    case AIPhase::RUN:
    case AIPhase::WALK:
    case AIPhase::SWIM:
    case AIPhase::DIE:
    case AIPhase::IDLE: break;
    case AIPhase::EAT:
        if (!keepsEat) phase = AIPhase::WALK;
        break;
    default: phase = AIPhase::WALK;
    }
    if (inDeepWater && phase != AIPhase::DIE) phase = AIPhase::SWIM;
}

void KRClassicAIController::playArchetypeClip()
{
    switch (phase) {
    case AIPhase::RUN: setAnimation(config.runAnim, true); break;
    case AIPhase::SWIM: setAnimation(config.swimAnim.empty() ? config.walkAnim : config.swimAnim, true); break;
    case AIPhase::DIE: setAnimation(config.dieAnim, false); break;
    case AIPhase::IDLE:
        if (phaseClip.empty()) phaseClip = selectRandomIdleAnim(false);
        setAnimation(phaseClip, true);
        break;
    default:
        phase = AIPhase::WALK;
        setAnimation(config.walkAnim, true);
    }
}

bool KRClassicAIController::evaluateHerbivoreWander(float dt, double now)
{
    ai::HerbivoreWanderBehavior* wander = behaviorSystem ? behaviorSystem->herbivoreWander() : nullptr;
    if (!wander) return false;
    const glm::vec3 forward{lookDirection.x, 0.0f, lookDirection.y};
    ai::BehaviorContext context = behaviorSystem->buildContext(position, forward, speed, getWorldVelocity(), dt, now, 0,
                                                               false, false);
    ai::TerrainSnapshot terrain = *context.terrain;
    terrain.slopeAngle = groundSlopeDeg;
    ai::TargetInfo target{threatPosition, KRHeading::groundDistance(position, threatPosition)};
    ai::Awareness awareness;
    awareness.state = static_cast<int>(state);
    awareness.afraidTime = static_cast<float>(afraidTimeMs) / 1000.0f;
    awareness.currentTarget = targetPlace;
    awareness.targetPending = KRHeading::groundDistance(position, targetPlace) > config.targetReachDist;
    ai::CreatureNeeds wants;
    wants.hunger = needs.grazingHunger;
    wants.thirst = needs.thirst;
    wants.energy = needs.energy;
    wants.hungerThreshold = needs.grazingThreshold;
    wants.thirstThreshold = needs.waterDriveThreshold;
    ai::CreatureMemory memory;
    memory.valid = proximity.valid;
    memory.herdKnown = proximity.kinCount > 0;
    memory.herdCentre = proximity.kinCentroid;
    memory.threatCount = proximity.threatNearby ? 1 : 0;
    memory.threatPosition = proximity.threatPosition;
    context.terrain = &terrain;
    context.target = &target;
    context.awareness = &awareness;
    context.needs = &wants;
    context.memory = &memory;
    context.terrainQuery = terrainQuery.get();
    ai::FrameIntents intents;
    if (wander->isRelevant(context)) wander->evaluate(context, intents);
    if (intents.targets.empty() || intents.targets.front().kind == ai::TargetIntent::Release) return false;
    const glm::vec3 place = intents.targets.front().position;
    if (inLandingKeepOut(place)) return false;
    targetPlace = place;
    routeGoal = place;
    routingViaWaypoint = false;
    blockedChecks = 0;
    headForTarget();
    if (debugWindow.attached()) {
        std::ostringstream line;
        line.setf(std::ios::fixed);
        line << "HerbivoreWander: target=(" << place.x << "," << place.z << ") drive="
             << (proximity.hasHerdLeader ? "herd" : needs.grazingHunger >= needs.grazingThreshold ? "grazing" : "idle");
        line.precision(2);
        line << " hunger=" << needs.grazingHunger << (proximity.threatNearby ? " THREAT nearby" : "");
        reportToDebugWindow(line.str());
    }
    return true;
}
