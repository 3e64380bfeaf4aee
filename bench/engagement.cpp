// The engagement director's step over 8 players in three groups and 300 creatures asking to
// attack them, a third of them unbudgeted and most in packs, against gathering those requests
// (the copy the spawn control makes each frame); the counter frameShare is the step's share of
// the 33.3 ms a headless frame may take.
#include "ai/KREngagementDirector.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr float kTile = 16.0f;
constexpr int kPlayers = 8;
constexpr int kRequests = 300;
constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr double kStepSeconds = 1.0 / 60.0;

std::vector<KREngagementPlayer> players()
{
    std::vector<KREngagementPlayer> list;
    for (int i = 0; i < kPlayers; ++i) {
        const float group = static_cast<float>(i % 3) * 40.0f;   // three clusters
        list.push_back({static_cast<std::uint8_t>(i + 1), glm::vec3((group + static_cast<float>(i)) * kTile, 0.0f, 0.0f),
                        true, i == 2 ? 20.0f : 100.0f});
    }
    return list;
}

std::vector<KREngagementRequest> requests()
{
    std::mt19937 random(37);
    std::uniform_real_distribution<float> distance(1.0f, 16.0f);
    std::vector<KREngagementRequest> list;
    for (int i = 0; i < kRequests; ++i)
        list.push_back({static_cast<std::uint64_t>(1000 + i), static_cast<std::uint8_t>(1 + i % kPlayers),
                        1.0f + static_cast<float>(i % 3), distance(random) * kTile, i % 3 != 0,
                        static_cast<std::uint32_t>(i % 40)});
    return list;
}

void BM_EngagementStep(benchmark::State& state)
{
    KREngagementDirector::Config config;
    config.enabled = true;
    KREngagementDirector director(config, kTile);
    const auto everyone = players();
    const auto asking = requests();
    double now = 0.0;
    for (auto _ : state) {
        director.step(now += kStepSeconds, kStepSeconds, everyone, asking);
        benchmark::DoNotOptimize(director.snapshot().allGrants().size());
    }
    state.counters["frameShare"] = benchmark::Counter(double(state.iterations()) * kFrameSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GatherRequests(benchmark::State& state)
{
    const auto asking = requests();
    for (auto _ : state) {
        std::vector<KREngagementRequest> copy;
        for (const auto& request : asking) copy.push_back(request);
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

BENCHMARK(BM_EngagementStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GatherRequests)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_EngagementStep, BM_GatherRequests);
