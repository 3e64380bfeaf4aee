#include "ai/HazardDeflectionBehavior.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace ai {

HazardDeflectionBehavior::HazardDeflectionBehavior(const Config& config)
    : BehaviorBase("HazardDeflection", config.weight), m_config(config)
{
}

void HazardDeflectionBehavior::setConfig(const Config& config)
{
    m_config = config;
    basePriority = config.weight;
}

bool HazardDeflectionBehavior::isRelevant(const BehaviorContext& context) const
{
    return context.terrain->hazardFound;
}

void HazardDeflectionBehavior::evaluate(const BehaviorContext& context, FrameIntents& intents)
{
    if (context.terrainDeflectionSilenced() || context.terrainQuery == nullptr || !context.terrain->hazardFound ||
        !m_config.avoidsWater) {
        return;
    }
    const glm::vec3& position = context.agent->position;
    const glm::vec3& hazard = context.terrain->hazardPosition;
    const float dx = position.x - hazard.x, dz = position.z - hazard.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    const glm::vec3 away = distance < 0.01f ? -context.agent->forward : glm::vec3(dx / distance, 0.0f, dz / distance);
    float strength = m_config.baseStrength * m_config.strengthScale;
    const float approach = glm::dot(away, glm::normalize(context.motion->velocity + glm::vec3(0.001f)));
    if (approach < 0.0f && context.motion->speed > 0.1f) {
        strength += 8.0f * m_config.strengthScale * context.motion->speed * -approach;
    }
    strength *= context.weightScale;
    intents.addMovement(MoveIntent::additive(away * strength, m_config.weight, name));
}

} // namespace ai
