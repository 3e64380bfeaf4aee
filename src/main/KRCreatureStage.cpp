#include "main/KRCreatureStage.h"

#include "ai/KRClassicAIController.h"
#include "main/KRCreatureDispatch.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"

#include <cmath>
#include <cstdio>

void KRCreatureStage::process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services,
                              double now, double dt)
{
    KRClassicAIController::s_profile.reset();
    fillActive(creatures);
    const double start = krClockSeconds();
    KRCreatureDispatch::run(m_active, services, [&](std::uint64_t index) { creatures[index]->Process(now, dt); });
    const double took = krClockSeconds() - start;
    if (took <= kSpikeSeconds) return;
    std::printf("\n[AI SPIKE] parallelFor took %lldms with %zu active AIs (of %zu total)\n",
                static_cast<long long>(std::llround(took * 1000.0)), m_active.size(), creatures.size());
    std::fflush(stdout);
}

void KRCreatureStage::fillActive(const std::vector<KRClassicAIController*>& creatures)
{
    m_active.clear();
    for (std::size_t index = 0; index < creatures.size(); ++index) {
        if (creatures[index] && !creatures[index]->dormant) m_active.push_back(index);
    }
}

void KRCreatureStage::reportStageTimes(KRProfiler& profiler)
{
    const auto& names = KRCreatureStageCounters::names();
    for (std::size_t stage = 0; stage < names.size(); ++stage) {
        const auto micros = KRClassicAIController::s_profile.microseconds(static_cast<KRCreatureStageCounters::Stage>(stage));
        profiler.AddTime(names[stage], static_cast<double>(micros) / 1000.0);
    }
}
