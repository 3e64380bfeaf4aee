// Slides a creature down steep ground; running uphill resists the slide, less so the steeper it is.
#pragma once
#include "ai/IBehavior.h"

namespace ai {

class DownhillSlideBehavior : public BehaviorBase {
public:
    struct Config {
        float minAngle = 40.0f;
        float maxAngle = 55.0f;
        float baseStrength = 8.0f;
        float maxStrength = 32.0f;
        float uphillResistance = 0.5f;
        float weight = 0.5f;
    };

    explicit DownhillSlideBehavior(const Config& config);
    void setConfig(const Config& config);

    void evaluate(const BehaviorContext& context, FrameIntents& intents) override;
    bool isRelevant(const BehaviorContext& context) const override;

private:
    Config m_config;
};

} // namespace ai
