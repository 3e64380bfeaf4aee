// Cost of one profiler scope pair (begin and end), with the per-frame spike checks on and off, and
// of the guard callers use, against the two clock readings any timed scope takes.
#include "platform/KRProfiler.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kScopesPerFrame = 1000;

// Ends the frame now and then, as the game does, so the frame's list of scopes stays short.
void frameBoundary(KRProfiler& profiler, int& scopesInFrame)
{
    if (++scopesInFrame < kScopesPerFrame)
        return;
    profiler.EndScope();
    profiler.BeginScope("Frame_Total");
    scopesInFrame = 0;
}

void BM_TwoClockReadings(benchmark::State& state)
{
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(std::chrono::steady_clock::now() - begin);
    }
}
BENCHMARK(BM_TwoClockReadings);

void BM_ScopePair(benchmark::State& state)
{
    const bool spikeChecks = state.range(0) != 0;
    std::FILE* sink = std::fopen("/dev/null", "w");
    KRProfiler profiler(spikeChecks ? 33.3 : 0.0, KRProfiler::steadyNanoseconds, sink);
    profiler.BeginScope("Frame_Total");
    int scopesInFrame = 0;
    for (auto _ : state) {
        profiler.BeginScope("Terrain_Render");
        profiler.EndScope();
        frameBoundary(profiler, scopesInFrame);
    }
    state.SetLabel(spikeChecks ? "spike checks on" : "spike checks off");
    std::fclose(sink);
}
BENCHMARK(BM_ScopePair)->Arg(1)->Arg(0);
KR_BENCH_RATIO(BM_ScopePair, BM_TwoClockReadings);

// The guard that callers use: the process profiler, its owner-thread check and one scope pair.
void BM_ProfileScopeGuard(benchmark::State& state)
{
    KRProfiler& profiler = KRProfiler::GetInstance();
    profiler.BeginScope("Frame_Total");
    int scopesInFrame = 0;
    for (auto _ : state) {
        { KRProfileScope scope("Audio_DirectSim"); }
        frameBoundary(profiler, scopesInFrame);
    }
    profiler.EndScope();
}
BENCHMARK(BM_ProfileScopeGuard);
KR_BENCH_RATIO(BM_ProfileScopeGuard, BM_TwoClockReadings);

} // namespace
