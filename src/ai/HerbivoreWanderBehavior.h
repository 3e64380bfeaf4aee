// Roaming for herbivores: dry ground clear of the shore, low and gentle, in cover, near the herd
// and clear of known threats and danger.
#pragma once
#include "ai/RoamingBehavior.h"

namespace ai {

class ISensoryQuery;

class HerbivoreWanderBehavior : public RoamingBehavior {
public:
    enum Drive { Idle = 0, Grazing = 1, Herd = 2 };

    struct Config : RoamingSettings {
        Config()
        {
            radius = 400.0f;
            priority = 0.35f;
        }
        float coverWeight = 0.3f;
        float elevationWeight = 0.15f;
        float slopePenalty = 0.15f;
        float repelWeight = 0.25f;
        float herdWeight = 0.35f;
        float threatWeight = 0.15f;
        float noveltyWeight = 0.08f;
        float maxSlope = 25.0f;
        float threatRange = 200.0f;
        float herdDistance = 150.0f;
        float repelRange = 500.0f;
    };

    HerbivoreWanderBehavior(const Config& config, std::uint32_t seed);

    void setSensoryQuery(const ISensoryQuery* sensory) { m_sensory = sensory; }
    glm::vec3 selectTarget(const BehaviorContext& context) const { return selectPoint(context); }
    float scoreCandidate(const glm::vec3& candidate, const BehaviorContext& context, Drive drive,
                         float tileLength) const;
    // Herd when the herd is known; else grazing when hungry; else idle.
    int chooseDrive(const BehaviorContext& context) const override;

private:
    glm::vec3 samplingCentre(const BehaviorContext& context, int drive) const override;
    bool acceptsCandidate(const BehaviorContext& context, const glm::vec3& candidate) const override;
    float score(const glm::vec3& candidate, const BehaviorContext& context, int drive,
                float tileLength) const override;
    bool acceptsFallback(const BehaviorContext& context, const glm::vec3& point) const override;
    float memoryTerm(const glm::vec3& candidate, const CreatureMemory& memory) const;

    Config m_config;
    const ISensoryQuery* m_sensory = nullptr;
};

} // namespace ai
