// Roaming for predators: away from where they were repelled, into cover, toward water when
// thirsty and to a stalking distance from remembered prey when hungry.
#pragma once
#include "ai/RoamingBehavior.h"

namespace ai {

class ISensoryQuery;

class PredatorWanderBehavior : public RoamingBehavior {
public:
    enum Drive { Cover = 0, Water = 1, Prey = 2 };

    struct Config : RoamingSettings {
        Config() { priority = 0.35f; }
        float repelWeight = 0.3f;
        float coverWeight = 0.25f;
        float slopePenalty = 0.15f;
        float noveltyWeight = 0.1f;
        float waterBonus = 0.2f;
        float preyWeight = 0.3f;
        float maxSlope = 30.0f;
        float repelRange = 300.0f;
        float preyRange = 400.0f;
    };

    PredatorWanderBehavior(const Config& config, std::uint32_t seed);

    void setSensoryQuery(const ISensoryQuery* sensory) { m_sensory = sensory; }
    glm::vec3 selectTarget(const BehaviorContext& context) const { return selectPoint(context); }
    float scoreCandidate(const glm::vec3& candidate, const BehaviorContext& context, Drive drive,
                         float tileLength) const;
    // Water when thirsty; else prey when hungry and prey is remembered; else cover.
    int chooseDrive(const BehaviorContext& context) const override;

private:
    bool acceptsCandidate(const BehaviorContext& context, const glm::vec3& candidate) const override;
    float score(const glm::vec3& candidate, const BehaviorContext& context, int drive,
                float tileLength) const override;
    bool acceptsFallback(const BehaviorContext&, const glm::vec3&) const override { return true; }
    float driveTerm(const glm::vec3& candidate, const BehaviorContext& context, Drive drive, float cover) const;

    Config m_config;
    const ISensoryQuery* m_sensory = nullptr;
};

} // namespace ai
