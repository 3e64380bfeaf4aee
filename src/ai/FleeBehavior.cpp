#include "ai/FleeBehavior.h"

#include "ai/ITerrainQuery.h"
#include "ai/SteeringRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ai {

namespace {

constexpr float kFleeFullTurn = 2.0f * std::numbers::pi_v<float>;
constexpr int kSteepDirectionCount = 16;
constexpr float kSteepReplanSeconds = 0.15f;

} // namespace

FleeBehavior::FleeBehavior(const Config& config, std::uint32_t seed)
    : BehaviorBase("Flee", config.priority), m_config(config), m_random(seed)
{
}

bool FleeBehavior::isRelevant(const BehaviorContext& context) const
{
    if (context.flags->suppressed) {
        return false;
    }
    const Awareness& awareness = *context.awareness;
    switch (awareness.fleeMode) {
    case 0: return awareness.afraidTime > 0.0f;
    case 2: return awareness.state == 1 && context.target->threatDistance > 64.0f;
    case 3: return awareness.state == 1;
    default: return false;
    }
}

void FleeBehavior::evaluate(const BehaviorContext& context, FrameIntents& intents)
{
    const Awareness& awareness = *context.awareness;
    if ((awareness.afraidTime <= 0.0f && awareness.state != 1) || !isRelevant(context)) {
        return;
    }
    const bool steep = context.terrain->slopeAngle > 30.0f || context.terrain->nearSteepSlope;
    const double interval = steep ? kSteepReplanSeconds : m_config.replanInterval;
    if (context.now - m_lastFleeTime < interval && awareness.targetPending) {
        return;
    }
    m_lastFleeTime = context.now;
    TargetIntent run;
    run.priority = m_config.priority;
    run.source = name;
    run.kind = TargetIntent::Flee;
    run.position = calculateFleeTarget(context);
    intents.targets.push_back(run);
    MoveIntent hurry;
    hurry.weight = m_config.priority;
    hurry.source = name;
    hurry.mode = MoveIntent::SpeedRequest;
    hurry.minSpeed = 5.0f;
    intents.addMovement(hurry);
}

glm::vec3 FleeBehavior::calculateFleeTarget(const BehaviorContext& context)
{
    const glm::vec3& position = context.agent->position;
    const glm::vec3 away = awayFromThreat(context);
    int count = m_config.directionCount;
    if (context.terrain->nearSteepSlope && count < kSteepDirectionCount + 1) {
        count = kSteepDirectionCount;
    }
    if (count <= 0) {
        glm::vec3 target = position + away * m_config.fleeDistance;
        if (context.terrainQuery != nullptr) {
            target.y = context.terrainQuery->getHeightAt(target.x, target.z);
        }
        return target;
    }
    const float straightAway = std::atan2(away.x, away.z);
    glm::vec3 best(0.0f);
    float bestScore = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i) {
        const float angle = straightAway + (kFleeFullTurn / count) * static_cast<float>(i - count / 2);
        const glm::vec3 candidate(position.x + std::sin(angle) * m_config.fleeDistance, position.y,
                                  position.z + std::cos(angle) * m_config.fleeDistance);
        const float score = scoreFleeDirection(context, candidate, angle);
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

float FleeBehavior::scoreFleeDirection(const BehaviorContext& context, const glm::vec3& candidate, float angle) const
{
    const ITerrainQuery* terrain = context.terrainQuery;
    if (terrain == nullptr) {
        return 10.0f;
    }
    float score = terrain->isValidPosition(candidate.x, candidate.z) ? 10.0f : 5.0f;
    if (context.minWaterDepth > 0.0f) {
        score -= terrain->isWaterAt(candidate.x, candidate.z) ? 0.0f : m_config.drySpotPenalty;
    } else {
        int tileX = 0, tileZ = 0;
        terrain->worldToTile(candidate.x, candidate.z, tileX, tileZ);
        score -= terrain->isNearWater(tileX, tileZ, 1) ? m_config.drySpotPenalty : 0.0f;
    }
    const float ahead = steepnessAhead(context, angle);
    if (ahead > 50.0f) {
        score -= 6.0f;
    } else if (ahead > 35.0f) {
        score -= 4.0f * (ahead - 35.0f) / 15.0f;
    }
    if (terrain->getInterpolatedSlopeAngle(candidate.x, candidate.z) > 40.0f) {
        score -= 1.0f;
    }
    const glm::vec3& position = context.agent->position;
    const glm::vec3& threat = context.target->threatPosition;
    const float tx = threat.x - position.x, tz = threat.z - position.z;
    const float toThreat = std::sqrt(tx * tx + tz * tz);
    if (toThreat > 0.01f) {
        const float towardThreat = (std::sin(angle) * tx + std::cos(angle) * tz) / toThreat;
        score -= towardThreat * (context.terrain->nearSteepSlope ? 0.5f : 2.0f);
    }
    return score;
}

glm::vec3 FleeBehavior::awayFromThreat(const BehaviorContext& context)
{
    const glm::vec3& position = context.agent->position;
    const glm::vec3& threat = context.target->threatPosition;
    const glm::vec3 away(position.x - threat.x, 0.0f, position.z - threat.z);
    const float length = std::sqrt(away.x * away.x + away.z * away.z);
    if (length > 0.01f) {
        return away / length;
    }
    const float angle = kFleeFullTurn * static_cast<float>(unitDraw(m_random));
    return {std::sin(angle), 0.0f, std::cos(angle)};
}

float FleeBehavior::steepnessAhead(const BehaviorContext& context, float angle) const
{
    const ITerrainQuery& terrain = *context.terrainQuery;
    const glm::vec3& position = context.agent->position;
    const float tile = terrain.getTileLength();
    float steepest = 0.0f;
    for (const float reach : {tile, 2.0f * tile, 4.0f * tile}) {
        steepest = std::max(steepest, terrain.getInterpolatedSlopeAngle(position.x + std::sin(angle) * reach,
                                                                        position.z + std::cos(angle) * reach));
    }
    return steepest;
}

} // namespace ai
