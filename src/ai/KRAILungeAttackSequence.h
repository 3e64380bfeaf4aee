// A four-phase lunge: a short lunge toward the target, a run past it to a point half a tile
// beyond, a pivot turn and a run back. Each phase lasts at least 0.2 s and at most 1.5 s whatever
// its trigger. Nothing in the game makes one yet; it is there for scripted bodies. Main thread.
#pragma once
#include "ai/KRAIAttackSequence.h"

#include <memory>
#include <string>
#include <vector>

class KRRemotePlayerController;
class V2MapFile;

class KRAILungeAttackSequence final : public KRAIAttackSequence {
public:
    struct AttackPhase {
        std::string animation;
        bool loop = false;
        float speed = 1.0f;
        float duration = 0.0f;     // seconds
        float distance = 0.0f;     // tiles
        std::string exitTrigger = "animation_complete";
        float exitValue = 0.0f;
        bool moves = true;
    };

    static constexpr double kShortestPhase = 0.2;
    static constexpr double kLongestPhase = 1.5;

    KRAILungeAttackSequence(std::shared_ptr<KRRemotePlayerController> body, std::shared_ptr<V2MapFile> map);

    // The four phases from the clips; an empty lunge or turn clip falls back to the run clip.
    void InitializeSequences(const std::string& lungeClip, const std::string& runClip, const std::string& turnClip);

    bool CanStartSequence(const glm::vec3& ownPosition, const glm::vec3& targetPosition, const glm::vec3& facing,
                          double time) override;
    void StartSequence(const glm::vec3& targetPosition, double time) override;
    bool UpdateSequence(const glm::vec3& playerPosition, double time, double elapsed) override;
    bool CheckInterrupt(bool panic, bool unused) override;
    void AbortSequence() override;
    bool IsActive() const override { return active; }
    int GetCurrentPhase() const override { return currentPhase; }
    std::string GetPhaseName() const override;
    double GetTimeInPhase(double time) const override { return time - phaseStartTime; }
    int GetTotalPhases() const override { return static_cast<int>(phases.size()); }
    std::string GetCurrentAnimation() const override;
    std::string GetCurrentExitTrigger() const override;
    std::string GetSequenceName() const override { return name; }
    void RenderDebugWindow(const char* title, const glm::vec3& ownPosition, const glm::vec3& playerPosition,
                           double time) override;

    const std::vector<AttackPhase>& getPhases() const { return phases; }
    const glm::vec3& getOvershootPoint() const { return overshootPoint; }

    float minRange = 0.5f;   // tiles
    float maxRange = 3.5f;   // tiles
    bool requireFacing = false;
    float facingThreshold = 0.7f;

private:
    float tileLength() const;
    void applyPhase();
    void recordPivot();
    void logProgress(double time) const;
    void movePhase(double elapsed);
    bool shouldExit(const glm::vec3& playerPosition, double time) const;
    bool triggerMet(const AttackPhase& phase, const glm::vec3& playerPosition, double t, double time) const;
    bool reachedOvershoot(double t) const;
    float turnedDegrees() const;
    void renderExitStatus(const AttackPhase& phase, const glm::vec3& ownPosition, const glm::vec3& playerPosition,
                          double time) const;

    std::shared_ptr<KRRemotePlayerController> body;
    std::shared_ptr<V2MapFile> map;
    std::vector<AttackPhase> phases;
    std::string name;
    bool active = false;
    int currentPhase = 0;
    double phaseStartTime = 0.0;
    double sequenceStartTime = 0.0;
    glm::vec3 startPosition{0.0f};
    glm::vec3 overshootPoint{0.0f};
    glm::vec3 targetPosition{0.0f};
    float startYaw = 0.0f;   // radians
    glm::vec3 targetDirection{0.0f};
    glm::vec3 momentum{0.0f};
};
