// The apex predator: on detection it turns to the hunter, plays a sight or smell clip, roars and
// runs at him; it kills whatever hunter touches it, never flees and never gives up the hunt by
// distance or time. While passive it wanders, idles by the time of day and looks out now and then.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureVoiceProfile.h"
#include "ai/KRHeading.h"
#include "ai/KRNavData.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

namespace {

constexpr float kWanderReaches = 10.0f;
constexpr double kShortestMeal = 2.0;

bool detectionLook(AIPhase phase)
{
    return phase == AIPhase::DETECT_SIGHT || phase == AIPhase::DETECT_SMELL;
}

} // namespace

void KRClassicAIController::AnimateApexPredator(double now, double dt, float dtMs)
{
    advanceClipCycle(dtMs);
    if (afraidTimeMs > 0) afraidTimeMs = std::max(0, afraidTimeMs - static_cast<std::int32_t>(dtMs));
    if (state == AIState::DAMAGE_ABORT) {
        reevaluatePhase = true;
        state = AIState::ACTIVE;
        phase = AIPhase::WALK;
        targetPlace = threatPosition;
        reportToDebugWindow("State: DAMAGE_ABORT -> ACTIVE (skipping detection)");
    }
    if (phase != AIPhase::EAT) huntAsApex(now);
    tgalpha = headingToward(targetPlace);
    zigzagApex(now);
    const std::vector<std::string>& idles = timeOfDayIdleAnims();
    holdApexIdle(now, idles);
    lookOutAsApex(now, idles);
    endApexLook();
    chooseApexGait();
    settleApexPhase(now);
    if (phase == AIPhase::ROAR && reevaluatePhase) {
        phase = AIPhase::RUN;
        reportToDebugWindow("Roar complete (FTime cycle), starting chase");
    }
    const bool holdTurn = phase == AIPhase::EAT || phase == AIPhase::ROAR || phase == AIPhase::IDLE || detectingLook;
    ProcessRotation(dt, dtMs, holdTurn);
    ProcessMovement(dt, dtMs);
    animateApex();
}

glm::vec3 KRClassicAIController::apexHeadPoint() const
{
    return position + getLookDirection() * (config.headOffset * config.scale / 16.0f);
}

void KRClassicAIController::huntAsApex(double now)
{
    if (state > AIState::PASSIVE) {
        routeGoal = glm::vec3(threatPosition.x, GetLandH(threatPosition.x, threatPosition.z), threatPosition.z);
        if (!routingViaWaypoint) targetPlace = threatPosition;
    }
    if (state != AIState::PASSIVE && state != AIState::ACTIVE) {
        const glm::vec3 head = apexHeadPoint();
        const float bearing = std::atan2(threatPosition.x - head.x, threatPosition.z - head.z);
        const float facing = KRHeading::folded(bearing - alpha);
        if (facing < config.detectFaceAngle) reactToDetection(now);
    }
    if (state == AIState::PASSIVE) {
        const bool arrived =
            KRHeading::groundDistance(position, targetPlace) <= kWanderReaches * config.targetReachDist;
        if (arrived || bondWantsRetarget()) SetNewTargetPlace(config.targetPlaceRadius);
    }
    killOnApexContact(now);
}

void KRClassicAIController::reactToDetection(double now)
{
    const bool bySmell = smellDetected;
    const std::vector<std::string>& first = bySmell ? config.smellDetectAnims : config.sightDetectAnims;
    const std::vector<std::string>& second = bySmell ? config.sightDetectAnims : config.smellDetectAnims;
    const std::vector<std::string>& list = first.empty() ? second : first;
    const std::string clip =
        list.empty() ? config.walkAnim
                     : list[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(list.size()) - 1))];
    phase = bySmell ? AIPhase::DETECT_SMELL : AIPhase::DETECT_SIGHT;
    phaseClip = clip;
    currentAnimation.clear();
    clipTimer = 0.0f;
    animationDurationMs = clipDurationMs(clip);
    state = AIState::ACTIVE;
    noteScriptEvent(1, lastSenseName, "attack", targetPlayerId, playerPosition);
    turnRate = 0.0f;
    animationStartTime = now;
    if (!hasDetectClip()) reevaluatePhase = true;
    const float reach = std::clamp(std::sqrt(std::max(config.weight, 0.1f)) * 700.0f, 700.0f, 1400.0f);
    voiceClipOnce(clip, CreatureVoice::ATTACK, std::trunc(reach));
    std::ostringstream line;
    line << "Detection triggered! Phase=" << (bySmell ? "SMELL" : "SIGHT") << " anim=" << clip
         << " duration=" << animationDurationMs << "ms";
    reportToDebugWindow(line.str());
}

void KRClassicAIController::killOnApexContact(double now)
{
    if (dead || !trackedHunterAlive() || waterKillLatch) return;
    std::uint8_t victim = 0;
    glm::vec3 where{0.0f};
    float angle = 0.0f;
    if (!findContactVictim(victim, where, angle) || contactOutcome(victim, now) != 0) return;
    if (inDeepWater && !(config.waterMinDepth > 0.0f && hasClip(config.takedownAnim))) {
        killInWater(now, victim, "APEX WATER KILL! Player in AABB - returning to passive");
    } else {
        speed *= kKillSlowDown;
        state = AIState::ACTIVE;
        phase = AIPhase::EAT;
        registerKill(victim, false);
        lastKillTime = now;
        animationStartTime = now;
        clipTimer = 0.0f;
        currentAnimation.clear();
        bodyBend = 0.0f;
        faceVictim(where);
        reportToDebugWindow("APEX KILL! Player in AABB!");
        std::cout << "KILL: " << config.name << " attacks player (AABB contact) angle=" << angle / KRHeading::kDegree
                  << "deg";
    }
    std::cout << "\n";
    recordKillPose();
}

void KRClassicAIController::zigzagApex(double now)
{
    const float far = config.apexZigzagMinDist * config.scale / 16.0f;
    if (state != AIState::ACTIVE || !(KRHeading::groundDistance(apexHeadPoint(), threatPosition) > far) ||
        !(config.zigFreq > 0.0f) || zigzagSuppressed) {
        return;
    }
    float amplitude = config.zigAmp;
    if (navData && map) {
        const float tile = map->getTileLength();
        amplitude = std::min(amplitude, navData->getMaxZigzagAmplitude(static_cast<int>(position.x / tile),
                                                                       static_cast<int>(position.z / tile)));
    }
    if (!(amplitude > 0.01f)) return;
    tgalpha = KRHeading::wrap(tgalpha + amplitude * static_cast<float>(std::sin(now * 1000.0 / config.zigFreq)));
    zigzagApplied = true;
}

void KRClassicAIController::endApexIdle(double now)
{
    phase = AIPhase::WALK;
    phaseClip.clear();
    lastIdleEndTime = now;
}

void KRClassicAIController::holdApexIdle(double now, const std::vector<std::string>& idles)
{
    if (phase != AIPhase::IDLE) return;
    if (state != AIState::PASSIVE || groundSlopeDeg >= kSteepIdleDegrees || idles.empty()) {
        endApexIdle(now);
        return;
    }
    if (!reevaluatePhase) return;
    reevaluatePhase = false;
    const float draw = static_cast<float>(random.between(0, 127)) / 128.0f;
    if (packKeepsWalking() || draw > config.idleStayChance) {
        endApexIdle(now);
        reportToDebugWindow("Idle complete, resuming walk");
        return;
    }
    phaseClip = selectRandomFromList(idles);
}

void KRClassicAIController::lookOutAsApex(double now, const std::vector<std::string>& idles)
{
    if (state != AIState::PASSIVE || !reevaluatePhase || !(groundSlopeDeg < kIdleSlopeDegrees)) return;
    const float draw = static_cast<float>(random.between(0, 127)) / 128.0f;
    const float quiet = 1.0f - config.passiveLookoutOdds;
    if (draw <= quiet) {
        if (idles.empty() || now - lastIdleEndTime < config.idleCooldown || bondKeepsWalking() || packKeepsWalking()) {
            return;
        }
        if (!(static_cast<float>(random.between(0, 127)) / 128.0f > 1.0f - config.idleOdds)) return;
        phase = AIPhase::IDLE;
        phaseClip = selectRandomFromList(idles);
        reevaluatePhase = false;
        reportToDebugWindow("Entering idle: " + phaseClip);
        return;
    }
    if (!hasDetectClip()) return;
    const bool bySight = static_cast<float>(random.between(0, 127)) / 128.0f > 0.5f;
    phase = bySight ? AIPhase::DETECT_SIGHT : AIPhase::DETECT_SMELL;
    phaseClip = selectDetectAnim(!bySight);
    reevaluatePhase = false;
    reportToDebugWindow("Passive lookout: " + phaseClip);
}

void KRClassicAIController::endApexLook()
{
    detectingLook = detectionLook(phase);
    if (!detectingLook || !reevaluatePhase) return;
    if (state == AIState::ACTIVE) {
        roar();
        return;
    }
    phase = AIPhase::WALK;
    detectingLook = false;
    reevaluatePhase = false;
    reportToDebugWindow(state == AIState::PASSIVE ? "Passive lookout complete, returning to walk"
                                                  : "Look complete while alerted, resuming approach");
}

void KRClassicAIController::roar()
{
    phase = AIPhase::ROAR;
    detectingLook = false;
    currentAnimation.clear();
    clipTimer = 0.0f;
    animationDurationMs = clipDurationMs(config.roarAnim);
    if (animationDurationMs >= 1) {
        reevaluatePhase = false;
        voiceClipOnce(config.roarAnim, CreatureVoice::ROAR, std::trunc(std::max(config.weight * 768.0f, 2400.0f)));
    } else {
        reevaluatePhase = true;
    }
    reportToDebugWindow("ROAR! Detection completed (FTime cycle), roar duration=" +
                        std::to_string(animationDurationMs) + "ms");
}

void KRClassicAIController::chooseApexGait()
{
    const bool held = phase == AIPhase::IDLE || detectionLook(phase) || phase == AIPhase::ROAR || phase == AIPhase::EAT;
    if (held || !(reevaluatePhase || !detectingLook)) return;
    if (state == AIState::ACTIVE) {
        phase = KRHeading::folded(tgalpha - alpha) < config.runFaceAngle ? AIPhase::RUN : AIPhase::WALK;
    } else {
        phase = bondCatchUp() ? AIPhase::RUN : AIPhase::WALK;
    }
    if (inDeepWater) phase = AIPhase::SWIM;
}

void KRClassicAIController::settleApexPhase(double now)
{
    if (inDeepWater) {
        if (phase != AIPhase::DIE) phase = AIPhase::SWIM;
        detectingLook = false;
        return;
    }
    if (phase != AIPhase::EAT || config.eatAnimOnce) return;
    const double lasted = now - animationStartTime;
    const double clipSeconds = animationDurationMs / 1000.0;
    if (!(lasted > std::max(clipSeconds, kShortestMeal))) return;
    if (takedownKill) {
        phase = AIPhase::RUN;
        takedownKill = false;
        reportToDebugWindow("Takedown complete, resuming chase");
        return;
    }
    phase = AIPhase::WALK;
    state = AIState::PASSIVE;
    std::ostringstream line;
    line << "Finished eating after " << lasted << "s (anim=" << clipSeconds << "s)";
    reportToDebugWindow(line.str());
}

void KRClassicAIController::animateApex()
{
    switch (phase) {
    case AIPhase::RUN: setAnimation(config.runAnim, true); break;
    case AIPhase::SWIM: setAnimation(config.swimAnim.empty() ? config.walkAnim : config.swimAnim, true); break;
    case AIPhase::DIE: setAnimation(config.dieAnim, false); break;
    case AIPhase::EAT:
        if (takedownKill && hasClip(config.takedownAnim)) {
            setAnimation(config.takedownAnim, false);
        } else {
            setAnimation(getPhaseAnimation(), loopsKillClip());
        }
        break;
    case AIPhase::IDLE:
    case AIPhase::DETECT_SIGHT:
    case AIPhase::DETECT_SMELL: setAnimation(phaseClip, true); break;
    case AIPhase::ROAR: setAnimation(config.roarAnim, false); break;
    default: setAnimation(config.walkAnim, true); break;
    }
}
