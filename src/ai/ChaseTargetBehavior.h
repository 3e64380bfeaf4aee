// Proposes the threat's position as the destination while the creature chases or detects it.
#pragma once
#include "ai/IBehavior.h"

namespace ai {

class ChaseTargetBehavior : public BehaviorBase {
public:
    struct Config {
        float giveUpDistance = 400.0f;
        float updateInterval = 0.1f;   // seconds between proposals
        float priority = 0.7f;
    };

    explicit ChaseTargetBehavior(const Config& config);

    void evaluate(const BehaviorContext& context, FrameIntents& intents) override;
    bool isRelevant(const BehaviorContext& context) const override;

private:
    Config m_config;
    double m_lastUpdate = 0.0;
};

} // namespace ai
