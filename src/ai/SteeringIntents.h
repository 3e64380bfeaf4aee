// What steering behaviours want in one evaluation: movement wishes (blended into a deflection),
// facing wishes and destination wishes. A fresh FrameIntents is made for every evaluation.
#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace ai {

struct MoveIntent {
    static constexpr int Additive = 0;       // summed into the deflection
    static constexpr int SpeedRequest = 1;   // a wish about speed only
    static constexpr float kNoSpeedCeiling = 2024.0f;

    float weight = 0.0f;
    std::string source;
    int mode = Additive;
    glm::vec3 direction{0.0f};   // wanted displacement; its length is the strength
    float minSpeed = 0.0f;
    float maxSpeed = kNoSpeedCeiling;

    static MoveIntent additive(const glm::vec3& direction, float weight, const std::string& source)
    {
        MoveIntent intent;
        intent.direction = direction;
        intent.weight = weight;
        intent.source = source;
        return intent;
    }
};

struct RotateIntent {
    float weight = 0.0f;
    std::string source;
    int mode = 0;
    float heading = 0.0f;   // radians in [0, 2π)
};

struct TargetIntent {
    enum Kind { Roam = 0, Pursue = 1, Flee = 2, Release = 3 };

    float priority = 0.0f;
    std::string source;
    int kind = Roam;
    glm::vec3 position{0.0f};
};

struct FrameIntents {
    std::vector<MoveIntent> movements;
    std::vector<RotateIntent> rotations;
    std::vector<TargetIntent> targets;

    void addMovement(MoveIntent intent) { movements.push_back(std::move(intent)); }
};

} // namespace ai
