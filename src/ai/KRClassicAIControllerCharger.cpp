// The defensive charger: a plant-eater that fights or flees. Alarmed, it charges a hunter who
// comes inside its charge threshold and flees one who stays beyond it; it flees a predator close
// by and tramples a hunter it touches. Calm, it lives as the herbivore does.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

namespace {

constexpr float kFleeFromHunter = 128.0f;

} // namespace

void KRClassicAIController::AnimateDefensiveCharger(double now, double dt, float dtMs)
{
    advanceClipCycle(dtMs);
    const float tile = tileLength();
    const float m = KRHeading::groundDistance(position, playerPosition);
    const bool relentless = missionDriven;
    const float v = relentless ? std::numeric_limits<float>::infinity() : effectiveChargeThreshold();
    const bool threat = proximity.valid && proximity.threatNearby;
    const glm::vec3 targetAtStart = targetPlace;

    if (state == AIState::DETECT_TRIGGER) {
        reevaluatePhase = true;
        state = AIState::ACTIVE;
        afraidTimeMs = static_cast<std::int32_t>(panicDurationSeconds() * 1000.0f);
        noteScriptEvent(1, lastSenseName, "fear", targetPlayerId, playerPosition);
        reportToDebugWindow("State: DETECT_TRIGGER -> ACTIVE (fight or flight)");
    }
    refreshAfraidTimer(m < kNearThreatTiles * tile || threat, dtMs);

    bool escapeHolds = false;
    if (escaping) {
        if (state == AIState::ACTIVE && escapeLevel >= 2 && v < m && m < kCorneredTiles * tile) {
            targetPlace = threatPosition;
            leaveCorneredEscape();
            noteScriptEvent(1, lastSenseName, "attack", targetPlayerId, playerPosition);
            reportToDebugWindow("CORNERED! Switching to CHARGE mode");
        } else {
            tgalpha = escapeHeading;
            escapeHolds = true;
        }
    }
    if (!escapeHolds && state == AIState::ACTIVE) fightOrFlee(now, m, v, relentless);
    trampleOnContact(now);
    if (!escapeHolds && state == AIState::PASSIVE) {
        afraidTimeMs = 0;
        if (!config.fearless && trackedHunterAlive() && m < config.panicTriggerDist) {
            state = AIState::ACTIVE;
            afraidTimeMs = static_cast<std::int32_t>(panicDurationSeconds() * 1000.0f);
            phase = AIPhase::RUN;
            if (debugWindow.attached()) {
                std::ostringstream line;
                line << "PANIC! Player at dist=" << m << " - entering active state";
                reportToDebugWindow(line.str());
            }
        }
        wanderWhilePassive(targetAtStart, now, static_cast<float>(dt));
    }
    if (!escaping) {
        headForTarget();
        if (afraidTimeMs > 0 && m > v && config.zigFreq > 0.0f && !zigzagSuppressed) applyZigzag(now, 0.0f);
    } else {
        biasEscapeTowardPlayer();
    }

    if (state == AIState::ACTIVE && (afraidTimeMs > 0 || threat)) {
        phase = AIPhase::RUN;
    } else if (reevaluatePhase) {
        if (state != AIState::PASSIVE) {
            phase = afraidTimeMs > 0 ? AIPhase::RUN : AIPhase::WALK;
        } else {
            chooseIdleOrWalk();
        }
        reevaluatePhase = false;
    }
    normalisePhase(true);
    ProcessRotation(dt, dtMs, phase == AIPhase::IDLE);
    ProcessMovement(dt, dtMs);
    playArchetypeClip();
}

void KRClassicAIController::fightOrFlee(double now, float m, float v, bool relentless)
{
    const bool threatCounts = !relentless && proximity.valid && proximity.threatNearby &&
                              std::min(v, std::sqrt(proximity.threatSq)) < m;
    if (m < config.afraidRefreshDist) afraidTimeMs = static_cast<std::int32_t>(config.afraidRefreshTime * 1000.0f);
    if (afraidTimeMs == 0 && !threatCounts) {
        state = AIState::PASSIVE;
        SetNewTargetPlace(config.targetPlaceRadius);
        reportToDebugWindow("State: ACTIVE -> PASSIVE (afraid timer expired)");
        return;
    }
    if (threatCounts) {
        holdFlee(proximity.threatPosition, config.targetPlaceRadius, kFlightHoldSeconds);
        phase = AIPhase::RUN;
        return;
    }
    const bool wasRunning = phase == AIPhase::RUN;
    std::ostringstream line;
    if (m > v) {
        if (panicRunLasts(now)) {
            holdPanicRun();
        } else {
            holdFlee(playerPosition, kFleeFromHunter, kFlightHoldSeconds);
        }
        if (!wasRunning && debugWindow.attached()) {
            line << "FLEEING - pdist=" << m << " > threshold=" << v;
            reportToDebugWindow(line.str());
        }
        return;
    }
    routeGoal = {playerPosition.x, resolveGround(playerPosition.x, playerPosition.z).height, playerPosition.z};
    if (!routingViaWaypoint) targetPlace = routeGoal;
    if (!wasRunning && debugWindow.attached()) {
        line << "CHARGING - pdist=" << m << " < threshold=" << v;
        reportToDebugWindow(line.str());
    }
}

void KRClassicAIController::trampleOnContact(double now)
{
    if (dead || !trackedHunterAlive() || waterKillLatch) return;
    std::uint8_t victim = 0;
    glm::vec3 where{0.0f};
    float angle = 0.0f;
    if (!findContactVictim(victim, where, angle) || contactOutcome(victim, now) != 0) return;
    waterKillLatch = true;
    registerKill(victim, true);
    animationStartTime = now;
    alpha = tgalpha = KRHeading::wrap(std::atan2(where.x - position.x, where.z - position.z));
    lookDirection = {std::sin(alpha), std::cos(alpha)};
    recordKillPose();
    reportToDebugWindow("TRAMPLE KILL! Player in AABB!");
    std::cout << "KILL: " << config.name << " tramples player " << static_cast<int>(victim)
              << "! (AABB contact) angle=" << angle / KRHeading::kDegree << "deg\n";
}
