// The read-only inputs of one steering evaluation. The records belong to the behaviour system
// (or, for the wander behaviours, to the creature AI that builds its own context).
#pragma once
#include <limits>

#include <glm/vec3.hpp>

namespace ai {

class ITerrainQuery;

struct AgentState {
    glm::vec3 position{0.0f};
    float heading = 0.0f;              // radians, atan2(forward.x, forward.z)
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
};

struct MotionState {
    // Bit of stateFlags set while the creature stands in water deeper than it can wade.
    static constexpr unsigned kDeepWaterBit = 1u << 16;

    float speed = 0.0f;
    glm::vec3 velocity{0.0f};
    bool jumping = false;
    unsigned stateFlags = 0;
};

struct TerrainSnapshot {
    float slopeAngle = 0.0f;   // degrees
    glm::vec3 slideDirection{0.0f};
    bool hazardFound = false;
    bool nearSteepSlope = false;
    glm::vec3 hazardPosition{0.0f};
};

struct TargetInfo {
    glm::vec3 threatPosition{0.0f};
    float threatDistance = 0.0f;   // horizontal
};

struct BehaviorFlags {
    bool suppressed = false;   // every behaviour stays silent
};

struct Awareness {
    int fleeMode = 0;
    int state = 0;             // the creature AI's state: 0 passive, 1 chase, 2 detect
    float afraidTime = 0.0f;   // seconds
    glm::vec3 currentTarget{0.0f};
    bool targetPending = false;   // the current target is still farther than the arrival distance
};

// A creature's needs (0 … 1) and the levels at which they drive it; herbivores use hunger only.
struct CreatureNeeds {
    float hunger = 0.0f;
    float thirst = 0.0f;
    float energy = 1.0f;
    float hungerThreshold = 0.6f;
    float thirstThreshold = 0.6f;
};

// What a creature remembers of places; only x and z of the points are used.
struct CreatureMemory {
    int repelCount = 0;
    glm::vec3 repelPoint{0.0f};
    glm::vec3 preyPosition{0.0f};
    bool preyKnown = false;
    bool dangerKnown = false;
    glm::vec3 dangerPosition{0.0f};
    bool herdKnown = false;
    glm::vec3 herdCentre{0.0f};
    int threatCount = 0;
    glm::vec3 threatPosition{0.0f};
    bool valid = false;
};

struct BehaviorContext {
    const AgentState* agent = nullptr;
    const MotionState* motion = nullptr;
    const TerrainSnapshot* terrain = nullptr;
    const TargetInfo* target = nullptr;
    const BehaviorFlags* flags = nullptr;
    const Awareness* awareness = nullptr;
    float deltaTime = 0.0f;
    double now = 0.0;
    const ITerrainQuery* terrainQuery = nullptr;
    float weightScale = 1.0f;
    const CreatureNeeds* needs = nullptr;
    const CreatureMemory* memory = nullptr;
    float minWaterDepth = 0.0f;   // positive for a swimmer
    float maxWaterDepth = std::numeric_limits<float>::max();

    // The terrain deflections stay silent while suppressed, jumping or in deep water.
    bool terrainDeflectionSilenced() const
    {
        return flags->suppressed || motion->jumping || (motion->stateFlags & MotionState::kDeepWaterBit) != 0;
    }
};

} // namespace ai
