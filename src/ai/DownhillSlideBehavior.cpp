#include "ai/DownhillSlideBehavior.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace ai {

DownhillSlideBehavior::DownhillSlideBehavior(const Config& config)
    : BehaviorBase("DownhillSlide", config.weight), m_config(config)
{
}

void DownhillSlideBehavior::setConfig(const Config& config)
{
    m_config = config;
    basePriority = config.weight;
}

bool DownhillSlideBehavior::isRelevant(const BehaviorContext& context) const
{
    return context.terrain->slopeAngle >= m_config.minAngle;
}

void DownhillSlideBehavior::evaluate(const BehaviorContext& context, FrameIntents& intents)
{
    const float slope = context.terrain->slopeAngle;
    const glm::vec3 slide = context.terrain->slideDirection;
    if (context.terrainDeflectionSilenced() || slope < m_config.minAngle || glm::length(slide) < 0.01f) {
        return;
    }
    const float k = std::clamp((slope - m_config.minAngle) / (m_config.maxAngle - m_config.minAngle), 0.0f, 1.0f);
    float push = m_config.baseStrength + (m_config.maxStrength - m_config.baseStrength) * k;
    const float speed = context.motion->speed;
    const float downhill = glm::dot(slide, context.agent->forward);
    if (speed > 0.1f && downhill < 0.0f) {
        push -= speed * -downhill * (1.0f - 0.9f * k) * m_config.uphillResistance;
    }
    push = std::max(push, 0.0f);
    if (push < 0.1f) {
        return;
    }
    intents.addMovement(MoveIntent::additive(slide * push * context.weightScale, m_config.weight, name));
}

} // namespace ai
