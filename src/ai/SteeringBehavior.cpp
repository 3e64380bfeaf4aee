#include "ai/SteeringBehavior.h"

#include <cmath>
#include <numbers>

namespace ai {

SteeringBehavior::SteeringBehavior(const Config& config) : BehaviorBase("Steering", config.priority), m_config(config) {}

bool SteeringBehavior::isRelevant(const BehaviorContext& context) const
{
    return !context.flags->suppressed && m_hasTarget;
}

void SteeringBehavior::evaluate(const BehaviorContext& context, FrameIntents& intents)
{
    if (!isRelevant(context)) {
        return;
    }
    const SteeringOutput output = steer(context.agent->position);
    RotateIntent turn;
    turn.weight = m_config.priority;
    turn.source = name;
    turn.heading = output.heading;
    intents.rotations.push_back(turn);
    if (output.arrived) {
        TargetIntent release;
        release.priority = m_config.priority * 0.5f;
        release.source = name;
        release.kind = TargetIntent::Release;
        release.position = m_target;
        intents.targets.push_back(release);
    }
}

SteeringOutput SteeringBehavior::steer(const glm::vec3& position) const
{
    SteeringOutput output;
    if (!m_hasTarget) {
        return output;
    }
    output.active = true;
    output.target = m_target;
    output.heading = headingToward(position, m_target);
    output.arrived = std::hypot(m_target.x - position.x, m_target.z - position.z) < m_config.arrivalRadius;
    return output;
}

void SteeringBehavior::setTarget(const glm::vec3& target)
{
    m_target = target;
    m_hasTarget = true;
}

float SteeringBehavior::headingToward(const glm::vec3& from, const glm::vec3& to)
{
    const float heading = std::atan2(to.x - from.x, to.z - from.z);
    return heading < 0.0f ? heading + 2.0f * std::numbers::pi_v<float> : heading;
}

} // namespace ai
