#include "ai/WanderBehavior.h"

#include "ai/ITerrainQuery.h"

namespace ai {

WanderBehavior::WanderBehavior(const Config& config, std::uint32_t seed) : RoamingBehavior("Wander", config, seed) {}

bool WanderBehavior::acceptsCandidate(const BehaviorContext& context, const glm::vec3& candidate) const
{
    if (context.minWaterDepth <= 0.0f) {
        return true;
    }
    const ITerrainQuery& terrain = *context.terrainQuery;
    if (!terrain.isWaterAt(candidate.x, candidate.z)) {
        return false;
    }
    const float depth = terrain.getWaterDepthAt(candidate.x, candidate.z);
    return context.minWaterDepth <= depth && depth <= context.maxWaterDepth;
}

float WanderBehavior::score(const glm::vec3& candidate, const BehaviorContext& context, int, float tileLength) const
{
    return novelty(candidate.x, candidate.z, context.now, tileLength);
}

bool WanderBehavior::acceptsFallback(const BehaviorContext& context, const glm::vec3& point) const
{
    if (context.minWaterDepth <= 0.0f) {
        return true;
    }
    const ITerrainQuery& terrain = *context.terrainQuery;
    return terrain.isWaterAt(point.x, point.z) && terrain.getWaterDepthAt(point.x, point.z) >= context.minWaterDepth;
}

} // namespace ai
