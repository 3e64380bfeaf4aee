// Runs from the threat: tries a fan of directions around "straight away", preferring ones that
// stay on the map, clear of water (in water, for a swimmer) and off steep ground.
#pragma once
#include "ai/IBehavior.h"

#include <cstdint>
#include <random>

namespace ai {

class FleeBehavior : public BehaviorBase {
public:
    struct Config {
        float fleeDistance = 500.0f;
        float drySpotPenalty = 3.0f;
        int directionCount = 8;
        float replanInterval = 0.5f;   // seconds
        float priority = 0.8f;
    };

    FleeBehavior(const Config& config, std::uint32_t seed);

    void evaluate(const BehaviorContext& context, FrameIntents& intents) override;
    bool isRelevant(const BehaviorContext& context) const override;

    glm::vec3 calculateFleeTarget(const BehaviorContext& context);
    float scoreFleeDirection(const BehaviorContext& context, const glm::vec3& candidate, float angle) const;

private:
    glm::vec3 awayFromThreat(const BehaviorContext& context);
    float steepnessAhead(const BehaviorContext& context, float angle) const;

    Config m_config;
    double m_lastFleeTime = 0.0;
    std::mt19937 m_random;
};

} // namespace ai
