#include "ai/KRCreatureStageTimer.h"

KRCreatureStageTimer::KRCreatureStageTimer(KRCreatureStageCounters& counters, KRCreatureStageCounters::Stage stage)
    : m_counters(counters), m_stage(stage), m_start(std::chrono::steady_clock::now())
{
}

KRCreatureStageTimer::~KRCreatureStageTimer()
{
    const auto spent = std::chrono::steady_clock::now() - m_start;
    m_counters.add(m_stage, std::chrono::duration_cast<std::chrono::microseconds>(spent).count());
}
