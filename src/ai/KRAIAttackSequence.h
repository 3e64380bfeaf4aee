// A scripted attack for an animated body: phases with their own clip, speed and exit trigger,
// started at a target, stepped once a frame until it ends or is interrupted, and shown in a debug
// window.
#pragma once
#include <string>

#include <glm/vec3.hpp>

class KRAIAttackSequence {
public:
    virtual ~KRAIAttackSequence() = default;

    virtual bool CanStartSequence(const glm::vec3& ownPosition, const glm::vec3& targetPosition,
                                  const glm::vec3& facing, double time) = 0;
    virtual void StartSequence(const glm::vec3& targetPosition, double time) = 0;
    // Whether the sequence is still running after this step.
    virtual bool UpdateSequence(const glm::vec3& playerPosition, double time, double elapsed) = 0;
    // Panicking aborts a running sequence; whether the sequence was interrupted.
    virtual bool CheckInterrupt(bool panic, bool unused) = 0;
    virtual void AbortSequence() = 0;
    virtual bool IsActive() const = 0;
    virtual int GetCurrentPhase() const = 0;
    virtual std::string GetPhaseName() const = 0;
    virtual double GetTimeInPhase(double time) const = 0;
    virtual int GetTotalPhases() const = 0;
    virtual std::string GetCurrentAnimation() const = 0;
    virtual std::string GetCurrentExitTrigger() const = 0;
    virtual std::string GetSequenceName() const = 0;
    virtual void RenderDebugWindow(const char* title, const glm::vec3& ownPosition, const glm::vec3& playerPosition,
                                   double time) = 0;
};
