#include "ai/PredatorWanderBehavior.h"

#include "ai/ISensoryQuery.h"
#include "ai/ITerrainQuery.h"

#include <algorithm>
#include <cmath>

namespace ai {

namespace {

constexpr float kPreyCloseFraction = 0.15f;

} // namespace

PredatorWanderBehavior::PredatorWanderBehavior(const Config& config, std::uint32_t seed)
    : RoamingBehavior("PredatorWander", config, seed), m_config(config)
{
}

int PredatorWanderBehavior::chooseDrive(const BehaviorContext& context) const
{
    const CreatureNeeds* needs = context.needs;
    if (needs == nullptr) {
        return Cover;
    }
    if (needs->thirst >= needs->thirstThreshold) {
        return Water;
    }
    const bool preyKnown = context.memory != nullptr && context.memory->preyKnown;
    return needs->hunger >= needs->hungerThreshold && preyKnown ? Prey : Cover;
}

bool PredatorWanderBehavior::acceptsCandidate(const BehaviorContext& context, const glm::vec3& candidate) const
{
    return !context.terrainQuery->isWaterAt(candidate.x, candidate.z);
}

float PredatorWanderBehavior::score(const glm::vec3& candidate, const BehaviorContext& context, int drive,
                                    float tileLength) const
{
    return scoreCandidate(candidate, context, static_cast<Drive>(drive), tileLength);
}

float PredatorWanderBehavior::scoreCandidate(const glm::vec3& candidate, const BehaviorContext& context, Drive drive,
                                             float tileLength) const
{
    float s = m_config.noveltyWeight * novelty(candidate.x, candidate.z, context.now, tileLength);
    const CreatureMemory* memory = context.memory;
    if (memory != nullptr && memory->valid && memory->repelCount >= 1) {
        s += m_config.repelWeight * std::min(groundDistance(candidate, memory->repelPoint) / m_config.repelRange, 1.0f);
    } else {
        s += m_config.repelWeight;
    }
    const float slope = context.terrainQuery->getSlopeAngleAt(candidate.x, candidate.z);
    if (slope > m_config.maxSlope) {
        const float tiredness = context.needs ? 1.0f + (1.0f - context.needs->energy) * 0.5f : 1.0f;
        s -= tiredness * m_config.slopePenalty * std::min((slope - m_config.maxSlope) / 45.0f, 1.0f);
    }
    const float cover = m_sensory ? m_sensory->getCoverFactorAt(candidate) : 0.0f;
    return s + driveTerm(candidate, context, drive, cover);
}

float PredatorWanderBehavior::driveTerm(const glm::vec3& candidate, const BehaviorContext& context, Drive drive,
                                        float cover) const
{
    if (drive == Prey) {
        float prey = 0.0f;
        if (context.memory != nullptr && context.memory->preyKnown) {
            const float b = groundDistance(candidate, context.memory->preyPosition) / m_config.preyRange;
            prey = m_config.preyWeight * (b < kPreyCloseFraction ? (b / kPreyCloseFraction) * 0.5f : 1.0f - std::min(b, 1.0f));
        }
        return prey + m_config.coverWeight * 0.6f * cover;
    }
    if (drive == Water) {
        const ITerrainQuery& terrain = *context.terrainQuery;
        int tileX = 0, tileZ = 0;
        terrain.worldToTile(candidate.x, candidate.z, tileX, tileZ);
        const float water = terrain.isNearWater(tileX, tileZ, 2) ? m_config.waterBonus : 0.0f;
        return water + m_config.coverWeight * 0.3f * cover;
    }
    return m_config.coverWeight * cover;
}

} // namespace ai
