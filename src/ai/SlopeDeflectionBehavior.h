// Turns a creature heading uphill on steep ground across the fall line, toward the gentler side,
// and keeps that side for a while so it does not dither.
#pragma once
#include "ai/IBehavior.h"

namespace ai {

class SlopeDeflectionBehavior : public BehaviorBase {
public:
    struct Config {
        float minAngle = 40.0f;
        float maxAngle = 55.0f;
        float strength = 0.5f;
        float minSpeed = 0.1f;
        float biasHoldTime = 3.0f;
        float weight = 0.6f;
    };

    explicit SlopeDeflectionBehavior(const Config& config);
    void setConfig(const Config& config);

    void evaluate(const BehaviorContext& context, FrameIntents& intents) override;
    bool isRelevant(const BehaviorContext& context) const override;
    // Chooses the side anew when none is held or the held one has lasted biasHoldTime.
    void updateDeflectionBias(const BehaviorContext& context, const glm::vec3& tangent);
    // -1, 0 or +1 along the tangent (slide.z, 0, −slide.x).
    int bias() const { return m_bias; }

private:
    void releaseBiasIfStale(double now);

    Config m_config;
    int m_bias = 0;
    double m_biasTime = 0.0;
};

} // namespace ai
