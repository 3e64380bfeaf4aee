#include "ai/KRCreatureStageCounters.h"

const std::array<const char*, KRCreatureStageCounters::StageCount>& KRCreatureStageCounters::names()
{
    static const std::array<const char*, StageCount> stageNames{
        "AI.AnimateChar", "AI.Behavior", "AI.ChannelNav", "AI.PathRouting", "AI.Detection", "AI.Collision",
        "AI.Movement",    "AI.Proximity", "AI.AudioAlerts", "AI.TerrainSlope", "AI.PlayerPos"};
    return stageNames;
}

void KRCreatureStageCounters::add(Stage stage, std::int64_t microseconds)
{
    m_sums[stage].fetch_add(microseconds, std::memory_order_relaxed);
}

std::int64_t KRCreatureStageCounters::microseconds(Stage stage) const
{
    return m_sums[stage].load(std::memory_order_relaxed);
}

void KRCreatureStageCounters::reset()
{
    for (auto& sum : m_sums) sum.store(0, std::memory_order_relaxed);
}
