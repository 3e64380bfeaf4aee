#include "ai/KRAILungeAttackSequence.h"

#include "legacy/assets/V2MapFile.h"
#include "network/KRRemotePlayerController.h"

#include <imgui.h>

#include <cmath>
#include <iostream>

namespace {

constexpr float kLungeRadToDeg = 57.2957795f;
constexpr double kProgressLineInterval = 0.2;

glm::vec3 unitOrZero(const glm::vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-6f ? v / length : glm::vec3(0.0f);
}

float dot3(const glm::vec3& a, const glm::vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float yawOf(const glm::vec3& look) { return std::atan2(look.x, look.z); }

// The progress line is printed on a change of phase or every 0.2 s, one record for all lunges.
struct ProgressLine {
    int phase = -1;
    double time = -1.0;
};
ProgressLine& lastProgressLine()
{
    static ProgressLine line;
    return line;
}

} // namespace

KRAILungeAttackSequence::KRAILungeAttackSequence(std::shared_ptr<KRRemotePlayerController> lungingBody,
                                                 std::shared_ptr<V2MapFile> mapFile)
    : body(std::move(lungingBody)), map(std::move(mapFile))
{
}

float KRAILungeAttackSequence::tileLength() const { return map ? map->getTileLength() : 16.0f; }

void KRAILungeAttackSequence::InitializeSequences(const std::string& lungeClip, const std::string& runClip,
                                                  const std::string& turnClip)
{
    name = "Lunge-Overshoot-Pivot";
    const std::string& lunge = lungeClip.empty() ? runClip : lungeClip;
    const std::string& turn = turnClip.empty() ? runClip : turnClip;
    phases = {
        {lunge, false, 0.8f, 0.2f, 0.0f, "time", 0.0f, true},
        {runClip, true, 1.5f, 0.25f, 0.0f, "time", 0.0f, true},
        {turn, true, 0.4f, 0.1f, 0.0f, "turn_complete", 180.0f, true},
        {runClip, true, 1.5f, 0.2f, 0.0f, "time", 0.0f, true},
    };
    std::cout << "[LungeSequence] Initialized: " << name << " with " << phases.size() << " phases\n";
}

bool KRAILungeAttackSequence::CanStartSequence(const glm::vec3& ownPosition, const glm::vec3& target,
                                               const glm::vec3& facing, double)
{
    if (active || phases.empty()) return false;
    const glm::vec3 toward = target - ownPosition;
    const float tiles = std::sqrt(dot3(toward, toward)) / tileLength();
    if (!(tiles >= minRange && tiles <= maxRange)) return false;
    return !requireFacing || dot3(facing, unitOrZero(toward)) >= facingThreshold;
}

void KRAILungeAttackSequence::StartSequence(const glm::vec3& target, double time)
{
    active = true;
    currentPhase = 0;
    phaseStartTime = sequenceStartTime = time;
    startPosition = body->getPosition();
    targetPosition = target;
    overshootPoint = target + unitOrZero(target - startPosition) * (tileLength() / 2.0f);
    startYaw = yawOf(body->getCurrentLookDirection());
    std::cout << "[LungeSequence] STARTED: " << name << " - currentPhase=" << currentPhase
              << " - phaseStartTime=" << phaseStartTime << " - currentTime=" << time
              << " - phases.size()=" << phases.size() << "\n";
    applyPhase();
    std::cout << "[LungeSequence] First phase applied, waiting for UpdateSequence() calls\n";
}

void KRAILungeAttackSequence::applyPhase()
{
    const AttackPhase& phase = phases[static_cast<std::size_t>(currentPhase)];
    body->setNextAnimation(phase.animation, phase.loop, 1, -1.0);
    if (phase.exitTrigger == "turn_complete") recordPivot();
    std::cout << "[LungeSequence] Phase " << currentPhase << ": " << phase.animation << " (loop=" << phase.loop
              << ", speed=" << phase.speed << "x)\n";
}

void KRAILungeAttackSequence::recordPivot()
{
    startYaw = yawOf(body->getCurrentLookDirection());
    momentum = unitOrZero(overshootPoint - startPosition);
    targetDirection = -momentum;
    std::cout << "[LungeSequence] Recorded pivot state:" << " startYaw=" << startYaw * kLungeRadToDeg << " degrees"
              << " momentum=(" << momentum.x << ", " << momentum.y << ", " << momentum.z << ")"
              << " targetDir=(" << targetDirection.x << ", " << targetDirection.y << ", " << targetDirection.z
              << ")\n";
}

bool KRAILungeAttackSequence::UpdateSequence(const glm::vec3& playerPosition, double time, double elapsed)
{
    std::cout << "[LungeSequence] UpdateSequence CALLED - isActive=" << active << ", currentPhase=" << currentPhase
              << ", phases.size()=" << phases.size() << "\n";
    if (!active) {
        std::cout << "[LungeSequence] ERROR: UpdateSequence called but m_isActive=false!\n";
        return false;
    }
    if (currentPhase >= static_cast<int>(phases.size())) {
        std::cout << "[LungeSequence] ERROR: Phase index out of bounds: " << currentPhase << " >= " << phases.size()
                  << "\n";
        active = false;
        return false;
    }
    logProgress(time);
    movePhase(elapsed);
    if (!shouldExit(playerPosition, time)) return true;
    std::cout << "[LungeSequence] Phase " << currentPhase << " EXIT - advancing\n";
    ++currentPhase;
    if (currentPhase < static_cast<int>(phases.size())) {
        phaseStartTime = time;
        applyPhase();
        return true;
    }
    active = false;
    std::cout << "[LungeSequence] FINISHED - all phases complete\n";
    return false;
}

void KRAILungeAttackSequence::logProgress(double time) const
{
    ProgressLine& last = lastProgressLine();
    if (last.phase == currentPhase && time - last.time < kProgressLineInterval) return;
    last = {currentPhase, time};
    const AttackPhase& phase = phases[static_cast<std::size_t>(currentPhase)];
    std::cout << "[LungeSequence] UPDATE Phase " << currentPhase << "/" << phases.size() << " - " << phase.animation
              << " - timeInPhase=" << GetTimeInPhase(time) << "s" << " - trigger=" << phase.exitTrigger
              << " - currentTime=" << time << " - phaseStartTime=" << phaseStartTime << "\n";
}

void KRAILungeAttackSequence::movePhase(double elapsed)
{
    const AttackPhase& phase = phases[static_cast<std::size_t>(currentPhase)];
    if (currentPhase <= 1) {
        if (phase.moves) {
            body->MoveTo(overshootPoint, elapsed);
            body->setTargetSpeed(phase.speed * 3.0f);
        }
        const glm::vec3 ahead = overshootPoint - body->getPosition();
        if (std::sqrt(dot3(ahead, ahead)) > 0.1f) body->lookAt(ahead);
        return;
    }
    body->setTargetSpeed(0.0f);
    if (phase.moves) body->MoveTo(overshootPoint + momentum * 16.0f, elapsed);
    body->SetTargetFacingDirection(targetDirection);
}

bool KRAILungeAttackSequence::shouldExit(const glm::vec3& playerPosition, double time) const
{
    const double t = GetTimeInPhase(time);
    if (t > kLongestPhase) {
        std::cout << "[LungeSequence] Phase " << currentPhase << " TIMEOUT after " << t << "s\n";
        return true;
    }
    if (t < kShortestPhase) {
        std::cout << "[LungeSequence] Phase " << currentPhase << " too early to exit: " << t << "s < 0.2s\n";
        return false;
    }
    return triggerMet(phases[static_cast<std::size_t>(currentPhase)], playerPosition, t, time);
}

bool KRAILungeAttackSequence::triggerMet(const AttackPhase& phase, const glm::vec3& playerPosition, double t,
                                         double time) const
{
    const std::string& trigger = phase.exitTrigger;
    if (trigger == "time") return t >= phase.duration;
    if (trigger == "distance") {
        const glm::vec3 moved = body->getPosition() - startPosition;
        return std::sqrt(dot3(moved, moved)) / tileLength() >= phase.distance;
    }
    if (trigger == "animation_complete") {
        if (!phase.loop) return body->hasAnimationFinished(time);
        std::cout << "[LungeSequence] ERROR: animation_complete used with looping animation\n";
        return t > 1.0;
    }
    if (trigger == "facing_player") {
        const float facing = dot3(body->getCurrentLookDirection(), unitOrZero(playerPosition - body->getPosition()));
        return facing > facingThreshold && t > 0.3 && body->getCurrentSpeed() < tileLength() / 4.0f;
    }
    if (trigger == "turn_complete") return t > 0.5 && turnedDegrees() > 160.0f;
    if (trigger == "reached_overshoot") return reachedOvershoot(t);
    std::cout << "[LungeSequence] Unknown exit trigger: " << trigger << "\n";
    return false;
}

float KRAILungeAttackSequence::turnedDegrees() const
{
    const float turn = std::remainder(yawOf(body->getCurrentLookDirection()) - startYaw, 6.2831853f);
    return std::fabs(turn) * kLungeRadToDeg;
}

bool KRAILungeAttackSequence::reachedOvershoot(double t) const
{
    if (t > 1.0) return true;
    const glm::vec3 direction = unitOrZero(overshootPoint - startPosition);
    const glm::vec3 at = body->getPosition();
    if (dot3(at - overshootPoint, direction) >= 0.0f || dot3(at - targetPosition, direction) >= 0.0f) return true;
    const glm::vec3 left = overshootPoint - at;
    return std::sqrt(dot3(left, left)) < tileLength() / 2.0f;
}

bool KRAILungeAttackSequence::CheckInterrupt(bool panic, bool)
{
    if (panic && active) {
        std::cout << "[LungeSequence] INTERRUPTED by panic!\n";
        AbortSequence();
        return true;
    }
    return false;
}

void KRAILungeAttackSequence::AbortSequence()
{
    if (active) {
        std::cout << "[LungeSequence] ABORTED at phase " << currentPhase << "\n";
        body->StopMovement();
        body->setTargetSpeed(0.0f);
        body->ClearTargetFacingDirection();
    }
    active = false;
    currentPhase = 0;
}

std::string KRAILungeAttackSequence::GetPhaseName() const
{
    return active ? "Phase_" + std::to_string(currentPhase) : "NONE";
}

std::string KRAILungeAttackSequence::GetCurrentAnimation() const
{
    return active && currentPhase < GetTotalPhases() ? phases[static_cast<std::size_t>(currentPhase)].animation
                                                     : std::string();
}

std::string KRAILungeAttackSequence::GetCurrentExitTrigger() const
{
    return active && currentPhase < GetTotalPhases() ? phases[static_cast<std::size_t>(currentPhase)].exitTrigger
                                                     : std::string();
}

void KRAILungeAttackSequence::RenderDebugWindow(const char* title, const glm::vec3& ownPosition,
                                                const glm::vec3& playerPosition, double time)
{
    if (!ImGui::Begin(title)) {
        ImGui::End();
        return;
    }
    ImGui::Text("Sequence: %s", name.c_str());
    ImGui::Text("Phase: %d / %d", currentPhase, GetTotalPhases());
    if (active && currentPhase < GetTotalPhases()) {
        const AttackPhase& phase = phases[static_cast<std::size_t>(currentPhase)];
        ImGui::Text("Animation: %s", phase.animation.c_str());
        ImGui::Text("Loop: %s", phase.loop ? "YES" : "NO");
        ImGui::Text("Speed: %.1fx", phase.speed);
        ImGui::Text("Exit Trigger: %s", phase.exitTrigger.c_str());
        ImGui::Text("Time in Phase: %.2fs", GetTimeInPhase(time));
        ImGui::Text("Exit Condition Status:");
        renderExitStatus(phase, ownPosition, playerPosition, time);
        ImGui::Text("Total Sequence Time: %.2fs", time - sequenceStartTime);
    }
    ImGui::End();
}

void KRAILungeAttackSequence::renderExitStatus(const AttackPhase& phase, const glm::vec3& ownPosition,
                                               const glm::vec3& playerPosition, double time) const
{
    const std::string& trigger = phase.exitTrigger;
    const double t = GetTimeInPhase(time);
    if (trigger == "time") {
        ImGui::Text("%.2f / %.2f seconds", t, static_cast<double>(phase.duration));
    } else if (trigger == "distance") {
        const glm::vec3 moved = ownPosition - startPosition;
        ImGui::Text("%.2f / %.2f tiles", std::sqrt(dot3(moved, moved)) / tileLength(), static_cast<double>(phase.distance));
    } else if (trigger == "facing_player") {
        const float facing = dot3(body->getCurrentLookDirection(), unitOrZero(playerPosition - ownPosition));
        ImGui::Text("Facing: %.3f (need >0.7)", static_cast<double>(facing));
        ImGui::Text("Velocity: %.1f (need <%.1f)", static_cast<double>(body->getCurrentSpeed()),
                    static_cast<double>(tileLength() / 4.0f));
    } else if (trigger == "turn_complete") {
        ImGui::Text("Turned: %.1f / 180 degrees", static_cast<double>(turnedDegrees()));
    } else if (trigger == "reached_overshoot") {
        const glm::vec3 left = overshootPoint - ownPosition;
        ImGui::Text("Velocity: %.1f", static_cast<double>(body->getCurrentSpeed()));
        ImGui::Text("Remaining: %.1f units to overshoot", static_cast<double>(std::sqrt(dot3(left, left))));
    } else if (trigger == "animation_complete") {
        ImGui::Text("%s", body->hasAnimationFinished(time) ? "COMPLETE" : "PLAYING");
    }
}
