// Holds the creature's current steering target and turns it into a heading.
#pragma once
#include "ai/IBehavior.h"

namespace ai {

struct SteeringOutput {
    glm::vec3 target{0.0f};
    float heading = 0.0f;   // radians in [0, 2π), atan2(dx, dz)
    bool active = false;
    bool arrived = false;
};

class SteeringBehavior : public BehaviorBase {
public:
    struct Config {
        float arrivalRadius = 32.0f;
        float priority = 0.9f;
    };

    explicit SteeringBehavior(const Config& config);

    void evaluate(const BehaviorContext& context, FrameIntents& intents) override;
    bool isRelevant(const BehaviorContext& context) const override;
    // Heading toward the target from the position and whether it lies within the arrival radius;
    // inactive without a target.
    SteeringOutput steer(const glm::vec3& position) const;

    void setTarget(const glm::vec3& target);
    void clearTarget() { m_hasTarget = false; }
    bool hasTarget() const { return m_hasTarget; }
    const glm::vec3& target() const { return m_target; }

    // atan2(dx, dz) brought into [0, 2π).
    static float headingToward(const glm::vec3& from, const glm::vec3& to);

private:
    Config m_config;
    glm::vec3 m_target{0.0f};
    bool m_hasTarget = false;
};

} // namespace ai
