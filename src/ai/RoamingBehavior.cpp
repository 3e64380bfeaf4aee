#include "ai/RoamingBehavior.h"

#include "ai/ITerrainQuery.h"
#include "ai/SteeringRandom.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ai {

namespace {

constexpr int kFallbackTries = 8;
constexpr double kStaleTileSeconds = 3.0;

} // namespace

float RoamingBehavior::groundDistance(const glm::vec3& a, const glm::vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

RoamingBehavior::RoamingBehavior(std::string name, const RoamingSettings& settings, std::uint32_t seed)
    : BehaviorBase(std::move(name), settings.priority), m_settings(settings), m_random(seed)
{
}

bool RoamingBehavior::isRelevant(const BehaviorContext& context) const
{
    return !context.flags->suppressed && context.awareness->state == 0;
}

void RoamingBehavior::evaluate(const BehaviorContext& context, FrameIntents& intents)
{
    if (!isRelevant(context)) {
        return;
    }
    const Awareness& awareness = *context.awareness;
    if (awareness.targetPending &&
        groundDistance(context.agent->position, awareness.currentTarget) >= m_settings.arrivalDistance &&
        !m_visited.currentTileOlderThan(kStaleTileSeconds, context.now)) {
        return;
    }
    TargetIntent intent;
    intent.priority = m_settings.priority;
    intent.source = name;
    intent.kind = TargetIntent::Roam;
    intent.position = selectPoint(context);
    intents.targets.push_back(intent);
}

glm::vec3 RoamingBehavior::selectPoint(const BehaviorContext& context) const
{
    const glm::vec3& position = context.agent->position;
    const ITerrainQuery* terrain = context.terrainQuery;
    if (terrain == nullptr) {
        return position + glm::vec3(uniform(-m_settings.radius, m_settings.radius), 0.0f,
                                    uniform(-m_settings.radius, m_settings.radius));
    }
    const float tileLength = terrain->getTileLength();
    const int drive = chooseDrive(context);
    const glm::vec3 centre = samplingCentre(context, drive);
    std::vector<std::pair<float, glm::vec3>> kept;
    for (int i = 0; i < m_settings.candidateCount; ++i) {
        const glm::vec3 candidate = drawAround(centre, *terrain);
        if (terrain->isValidPosition(candidate.x, candidate.z) && acceptsCandidate(context, candidate)) {
            kept.emplace_back(score(candidate, context, drive, tileLength), candidate);
        }
    }
    if (kept.empty()) {
        return fallbackPoint(context, *terrain);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const int best = std::min(m_settings.topCandidates, static_cast<int>(kept.size()));
    std::uniform_int_distribution<int> pick(0, std::max(best, 1) - 1);
    return kept[static_cast<std::size_t>(pick(m_random))].second;
}

float RoamingBehavior::novelty(float x, float z, double now, float tileLength) const
{
    return m_visited.novelty(x, z, now, tileLength);
}

glm::vec3 RoamingBehavior::samplingCentre(const BehaviorContext& context, int) const
{
    return context.agent->position;
}

float RoamingBehavior::uniform(float low, float high) const
{
    return low + (high - low) * static_cast<float>(unitDraw(m_random));
}

glm::vec3 RoamingBehavior::drawAround(const glm::vec3& centre, const ITerrainQuery& terrain) const
{
    const float x = centre.x + uniform(-m_settings.radius, m_settings.radius);
    const float z = centre.z + uniform(-m_settings.radius, m_settings.radius);
    return {x, terrain.getHeightAt(x, z), z};
}

glm::vec3 RoamingBehavior::fallbackPoint(const BehaviorContext& context, const ITerrainQuery& terrain) const
{
    const glm::vec3& position = context.agent->position;
    for (int i = 0; i < kFallbackTries; ++i) {
        const glm::vec3 point = drawAround(position, terrain);
        if (terrain.isValidPosition(point.x, point.z) && acceptsFallback(context, point)) {
            return point;
        }
    }
    return position + 0.1f * glm::vec3(uniform(-m_settings.radius, m_settings.radius), 0.0f,
                                       uniform(-m_settings.radius, m_settings.radius));
}

} // namespace ai
