// Adds the wall time of its scope, in microseconds, to one of the creature stage counters.
#pragma once
#include "ai/KRCreatureStageCounters.h"

#include <chrono>

class KRCreatureStageTimer {
public:
    KRCreatureStageTimer(KRCreatureStageCounters& counters, KRCreatureStageCounters::Stage stage);
    ~KRCreatureStageTimer();
    KRCreatureStageTimer(const KRCreatureStageTimer&) = delete;
    KRCreatureStageTimer& operator=(const KRCreatureStageTimer&) = delete;

private:
    KRCreatureStageCounters& m_counters;
    KRCreatureStageCounters::Stage m_stage;
    std::chrono::steady_clock::time_point m_start;
};
