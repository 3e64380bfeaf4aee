#include "ai/HerbivoreWanderBehavior.h"

#include "ai/ISensoryQuery.h"
#include "ai/ITerrainQuery.h"

#include <algorithm>
#include <cmath>

namespace ai {

namespace {

constexpr float kGentleGrazingSlope = 10.0f;

} // namespace

HerbivoreWanderBehavior::HerbivoreWanderBehavior(const Config& config, std::uint32_t seed)
    : RoamingBehavior("HerbivoreWander", config, seed), m_config(config)
{
}

int HerbivoreWanderBehavior::chooseDrive(const BehaviorContext& context) const
{
    if (context.memory != nullptr && context.memory->herdKnown) {
        return Herd;
    }
    const CreatureNeeds* needs = context.needs;
    return needs != nullptr && needs->hunger >= needs->hungerThreshold ? Grazing : Idle;
}

glm::vec3 HerbivoreWanderBehavior::samplingCentre(const BehaviorContext& context, int drive) const
{
    glm::vec3 centre = context.agent->position;
    if (drive == Herd) {
        centre.x = 0.5f * (centre.x + context.memory->herdCentre.x);
        centre.z = 0.5f * (centre.z + context.memory->herdCentre.z);
    }
    return centre;
}

bool HerbivoreWanderBehavior::acceptsCandidate(const BehaviorContext& context, const glm::vec3& candidate) const
{
    const ITerrainQuery& terrain = *context.terrainQuery;
    if (terrain.isWaterAt(candidate.x, candidate.z)) {
        return false;
    }
    int tileX = 0, tileZ = 0;
    terrain.worldToTile(candidate.x, candidate.z, tileX, tileZ);
    return !terrain.isNearWater(tileX, tileZ, 1);
}

bool HerbivoreWanderBehavior::acceptsFallback(const BehaviorContext& context, const glm::vec3& point) const
{
    return !context.terrainQuery->isWaterAt(point.x, point.z);
}

float HerbivoreWanderBehavior::score(const glm::vec3& candidate, const BehaviorContext& context, int drive,
                                     float tileLength) const
{
    return scoreCandidate(candidate, context, static_cast<Drive>(drive), tileLength);
}

float HerbivoreWanderBehavior::scoreCandidate(const glm::vec3& candidate, const BehaviorContext& context, Drive drive,
                                              float tileLength) const
{
    float s = m_config.noveltyWeight * novelty(candidate.x, candidate.z, context.now, tileLength);
    const float cover = m_sensory ? m_sensory->getCoverFactorAt(candidate) : 0.0f;
    const float slope = context.terrainQuery->getSlopeAngleAt(candidate.x, candidate.z);
    if (slope > m_config.maxSlope) {
        s -= m_config.slopePenalty * std::min((slope - m_config.maxSlope) / 40.0f, 1.0f);
    }
    const float rise = candidate.y - context.agent->position.y;
    if (rise <= 0.0f) {
        s += m_config.elevationWeight * std::min(-rise / 100.0f, 0.5f);
    } else {
        s -= m_config.elevationWeight * std::min(rise / 100.0f, 1.0f);
    }
    if (context.memory != nullptr && context.memory->valid) {
        s += memoryTerm(candidate, *context.memory);
    }
    if (drive == Grazing) {
        return s + m_config.coverWeight * cover + (slope < kGentleGrazingSlope ? 0.1f : 0.0f);
    }
    if (drive == Herd) {
        if (context.memory != nullptr && context.memory->herdKnown) {
            const float off = std::abs(groundDistance(candidate, context.memory->herdCentre) - m_config.herdDistance);
            s += m_config.herdWeight * (1.0f - std::min(off / m_config.herdDistance, 1.0f));
        }
        return s + m_config.coverWeight * 0.6f * cover;
    }
    return s + m_config.coverWeight * 0.8f * cover;
}

float HerbivoreWanderBehavior::memoryTerm(const glm::vec3& candidate, const CreatureMemory& memory) const
{
    float s = 0.0f;
    if (memory.repelCount >= 1) {
        s += m_config.repelWeight * std::min(groundDistance(candidate, memory.repelPoint) / m_config.repelRange, 1.0f);
    } else {
        s += m_config.repelWeight;
    }
    if (memory.dangerKnown && groundDistance(candidate, memory.dangerPosition) < m_config.repelRange / 2.0f) {
        s -= m_config.repelWeight * 0.5f;
    }
    if (memory.threatCount >= 1) {
        const float t = groundDistance(candidate, memory.threatPosition) / m_config.threatRange;
        if (t < 0.5f) {
            s -= m_config.threatWeight * (1.0f - 2.0f * t);
        } else if (t < 1.5f) {
            s += m_config.threatWeight * 0.5f;
        }
    }
    return s;
}

} // namespace ai
