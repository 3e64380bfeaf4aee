#include "ai/SlopeDeflectionBehavior.h"

#include "ai/ITerrainQuery.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace ai {

namespace {

constexpr float kUphillDot = -0.2f;
constexpr float kSideProbe = 8.0f;

} // namespace

SlopeDeflectionBehavior::SlopeDeflectionBehavior(const Config& config)
    : BehaviorBase("SlopeDeflection", config.weight), m_config(config)
{
}

void SlopeDeflectionBehavior::setConfig(const Config& config)
{
    m_config = config;
    basePriority = config.weight;
}

bool SlopeDeflectionBehavior::isRelevant(const BehaviorContext& context) const
{
    return context.terrain->slopeAngle >= m_config.minAngle;
}

void SlopeDeflectionBehavior::evaluate(const BehaviorContext& context, FrameIntents& intents)
{
    if (context.terrainDeflectionSilenced() || context.terrainQuery == nullptr) {
        return;
    }
    const float slope = context.terrain->slopeAngle;
    if (slope < m_config.minAngle) {
        releaseBiasIfStale(context.now);
        return;
    }
    const float speed = context.motion->speed;
    const glm::vec3 slide = context.terrain->slideDirection;
    if (speed < m_config.minSpeed || glm::length(slide) < 0.01f) {
        return;
    }
    const float facing = glm::dot(slide, context.agent->forward);
    if (facing >= kUphillDot) {
        releaseBiasIfStale(context.now);
        return;
    }
    const glm::vec3 across(slide.z, 0.0f, -slide.x);
    if (glm::length(across) < 0.01f) {
        return;
    }
    const glm::vec3 tangent = glm::normalize(across);
    updateDeflectionBias(context, tangent);
    const float k = std::clamp((slope - m_config.minAngle) / (m_config.maxAngle - m_config.minAngle), 0.0f, 1.0f);
    const float uphill = std::min((kUphillDot - facing) / 0.8f, 1.0f);
    const float strength = context.weightScale * uphill * speed * m_config.strength * k * 16.0f;
    intents.addMovement(MoveIntent::additive(tangent * static_cast<float>(m_bias) * strength, m_config.weight, name));
}

void SlopeDeflectionBehavior::updateDeflectionBias(const BehaviorContext& context, const glm::vec3& tangent)
{
    if (m_bias != 0 && context.now - m_biasTime <= m_config.biasHoldTime) {
        return;
    }
    if (const ITerrainQuery* terrain = context.terrainQuery) {
        const glm::vec3& p = context.agent->position;
        const float plus = terrain->getInterpolatedSlopeAngle(p.x + kSideProbe * tangent.x, p.z + kSideProbe * tangent.z);
        const float minus = terrain->getInterpolatedSlopeAngle(p.x - kSideProbe * tangent.x, p.z - kSideProbe * tangent.z);
        // Toward the gentler side; an even choice takes the positive one.
        m_bias = minus < plus ? -1 : 1;
    } else {
        m_bias = m_bias == 1 ? -1 : 1;
    }
    m_biasTime = context.now;
}

void SlopeDeflectionBehavior::releaseBiasIfStale(double now)
{
    if (m_bias != 0 && now - m_biasTime > m_config.biasHoldTime - 1.0) {
        m_bias = 0;
    }
}

} // namespace ai
