// The contact resolver's pass of a frame: 300 creatures on a generated flat map that strike,
// crush and kill no one, as most creatures of most frames, resolved one after another as the game
// frame does, against the creature stage's settle over the same creatures (the main-thread pass
// just before it). The counter frameShare gives the pass as a share of the 33.3 ms headless frame.
#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureContactResolver.h"
#include "main/KRCreatureStage.h"
#include "support/BenchCreatureMap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using krtest::CreatureTestWorld;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr std::size_t kHerdSize = 300;

class ContactScene : public BenchCreatureMap {
public:
    ContactScene()
    {
        static constexpr BehaviorType kinds[] = {BehaviorType::PURE_HERBIVORE, BehaviorType::AGGRESSIVE_PREDATOR,
                                                 BehaviorType::FLYING_AMBIENT};
        for (std::size_t i = 0; i < kHerdSize; ++i) {
            herd.push_back(std::make_unique<KRClassicAIController>(CreatureTestWorld::record(kinds[i % 3]), nullptr,
                                                                   model, map, resources));
            herd.back()->setPosition({static_cast<float>(8 + i % 240) * 16.0f, 0.0f,
                                      static_cast<float>(8 + (i / 240) * 7 + i % 5) * 16.0f});
            creatures.push_back(herd.back().get());
        }
    }

    std::vector<std::unique_ptr<KRClassicAIController>> herd;
    std::vector<KRClassicAIController*> creatures;
};

// The resolver with the collaborators a solo session gives it, none of them called here.
KRCreatureContactResolver::Dependencies soloDependencies()
{
    KRCreatureContactResolver::Dependencies d;
    d.computerHunter = [](std::uint8_t) -> KRAIHunterController* { return nullptr; };
    return d;
}

void BM_ResolveContactsOf300(benchmark::State& state)
{
    ContactScene scene;
    KRCreatureContactResolver resolver(soloDependencies());
    double now = 10.0;
    const auto started = Clock::now();
    for (auto _ : state) {
        now += kFrameSeconds;
        KRClassicAIController* killer = nullptr;
        for (KRClassicAIController* creature : scene.creatures)
            if (KRClassicAIController* found = resolver.resolve(*creature, now, false)) killer = found;
        benchmark::DoNotOptimize(killer);
    }
    const double perFrame =
        std::chrono::duration<double>(Clock::now() - started).count() / static_cast<double>(state.iterations());
    state.counters["frameShare"] = perFrame / kFrameSeconds;
}
BENCHMARK(BM_ResolveContactsOf300)->Unit(benchmark::kMicrosecond);

void BM_SettleCreaturesOf300(benchmark::State& state)
{
    ContactScene scene;
    for (auto _ : state) KRCreatureStage::settle(scene.creatures, nullptr);
}
BENCHMARK(BM_SettleCreaturesOf300)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_ResolveContactsOf300, BM_SettleCreaturesOf300);

} // namespace
