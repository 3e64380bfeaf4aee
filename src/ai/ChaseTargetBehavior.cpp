#include "ai/ChaseTargetBehavior.h"

namespace ai {

ChaseTargetBehavior::ChaseTargetBehavior(const Config& config)
    : BehaviorBase("ChaseTarget", config.priority), m_config(config)
{
}

bool ChaseTargetBehavior::isRelevant(const BehaviorContext& context) const
{
    const int state = context.awareness->state;
    return !context.flags->suppressed && (state == 1 || state == 2) &&
           context.target->threatDistance <= m_config.giveUpDistance;
}

void ChaseTargetBehavior::evaluate(const BehaviorContext& context, FrameIntents& intents)
{
    if (context.now - m_lastUpdate < m_config.updateInterval) {
        return;
    }
    m_lastUpdate = context.now;
    TargetIntent intent;
    intent.priority = m_config.priority;
    intent.source = name;
    intent.kind = TargetIntent::Pursue;
    intent.position = context.target->threatPosition;
    intents.targets.push_back(intent);
}

} // namespace ai
