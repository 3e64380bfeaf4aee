// Roaming for any creature: favours tiles it has not seen lately; a swimmer keeps to water of
// its depth range.
#pragma once
#include "ai/RoamingBehavior.h"

namespace ai {

class WanderBehavior : public RoamingBehavior {
public:
    struct Config : RoamingSettings {};

    WanderBehavior(const Config& config, std::uint32_t seed);

    glm::vec3 selectWanderTarget(const BehaviorContext& context) const { return selectPoint(context); }

private:
    bool acceptsCandidate(const BehaviorContext& context, const glm::vec3& candidate) const override;
    float score(const glm::vec3& candidate, const BehaviorContext& context, int drive,
                float tileLength) const override;
    bool acceptsFallback(const BehaviorContext& context, const glm::vec3& point) const override;
};

} // namespace ai
