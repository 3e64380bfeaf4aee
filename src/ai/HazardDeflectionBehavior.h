// Pushes a creature away from the water the terrain snapshot found around it, harder while it
// runs toward it.
#pragma once
#include "ai/IBehavior.h"

namespace ai {

class HazardDeflectionBehavior : public BehaviorBase {
public:
    struct Config {
        float strengthScale = 1.0f;
        float baseStrength = 32.0f;
        bool avoidsWater = true;
        float weight = 0.8f;
    };

    explicit HazardDeflectionBehavior(const Config& config);
    void setConfig(const Config& config);

    void evaluate(const BehaviorContext& context, FrameIntents& intents) override;
    bool isRelevant(const BehaviorContext& context) const override;

private:
    Config m_config;
};

} // namespace ai
