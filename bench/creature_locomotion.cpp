// Creature locomotion over the legacy map: 300 creatures wandering the generated flat map (a new
// target when the last is reached, turning and moving toward it every frame), their frames on one
// worker and on the AI worker pool, each as a share of the 33.3 ms a frame may take; the placement
// test that every step and way search repeats; the worst way search (twelve directions of twenty
// blocked samples); and one step of MoveCharacter. Built headless on the null render device.
#include "ai/KRClassicAIController.h"
#include "ai/KRThreadPool.h"
#include "support/BenchCreatureMap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using krtest::CreatureTestWorld;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr std::size_t kWanderers = 300;

class WanderScene : public BenchCreatureMap {
public:
    KRClassicAIController& add(float column, float row)
    {
        herd.push_back(std::make_unique<KRClassicAIController>(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE),
                                                               nullptr, model, map, resources));
        herd.back()->setPosition({column * 16.0f + 8.0f, 0.0f, row * 16.0f + 8.0f});
        herd.back()->phase = AIPhase::WALK;
        return *herd.back();
    }

    std::vector<std::unique_ptr<KRClassicAIController>> herd;
};

unsigned processorsOfThisProcess()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? unsigned(CPU_COUNT(&set)) : 0u;
}

void wanderStep(KRClassicAIController& creature)
{
    const glm::vec3 to = creature.targetPlace - creature.position;
    if (std::hypot(to.x, to.z) < 28.0f) creature.SetNewTargetPlace(240.0f);
    if (!creature.escaping) creature.tgalpha = std::atan2(to.x, to.z);
    const auto dtMs = static_cast<float>(kFrameSeconds * 1000.0);
    creature.ProcessRotation(kFrameSeconds, dtMs, false);
    creature.ProcessMovement(kFrameSeconds, dtMs);
}

void runWanderFrames(benchmark::State& state, std::size_t workers)
{
    WanderScene scene;
    for (std::size_t i = 0; i < kWanderers; ++i) {
        scene.add(static_cast<float>(12 + i % 230), static_cast<float>(12 + (i / 230) * 100 + i % 7));
    }
    KRThreadPool pool(workers, KRThreadPool::Environment{processorsOfThisProcess()});
    state.counters["workers"] = static_cast<double>(pool.workerCount());
    const auto started = Clock::now();
    for (auto _ : state) {
        pool.parallelFor(scene.herd.size(), [&](std::size_t index) { wanderStep(*scene.herd[index]); });
    }
    const double perFrame =
        std::chrono::duration<double>(Clock::now() - started).count() / static_cast<double>(state.iterations());
    state.counters["frameShare"] = perFrame / kFrameSeconds;
}

void BM_WanderersOneWorker(benchmark::State& state)
{
    runWanderFrames(state, 1);
}
BENCHMARK(BM_WanderersOneWorker)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WanderersAllWorkers(benchmark::State& state)
{
    runWanderFrames(state, 0);
}
BENCHMARK(BM_WanderersAllWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
KR_BENCH_RATIO(BM_WanderersAllWorkers, BM_WanderersOneWorker);

void BM_PlacementTest(benchmark::State& state)
{
    WanderScene scene;
    KRClassicAIController& creature = scene.add(100.0f, 100.0f);
    glm::vec3 place = creature.position;
    for (auto _ : state) {
        place.x += 0.37f;
        if (place.x > 200.0f * 16.0f) place.x = 20.0f * 16.0f;
        benchmark::DoNotOptimize(creature.CheckPlaceCollisionExcludingObjects(place, false, true));
    }
    state.counters["testsPerSecond"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlacementTest);

void BM_WorstWaySearch(benchmark::State& state)
{
    WanderScene scene;
    for (int z = 90; z <= 110; ++z) {
        for (int x = 90; x <= 110; ++x) {
            if (x != 100 || z != 100) scene.map->setWalkableFlagsAt({static_cast<float>(x), static_cast<float>(z)}, 2);
        }
    }
    KRClassicAIController& creature = scene.add(100.0f, 100.0f);
    for (auto _ : state) {
        creature.LookForAWay(6.0f);   // every direction blocked all the way: 12 x 20 samples
        benchmark::DoNotOptimize(creature.tgalpha);
    }
}
BENCHMARK(BM_WorstWaySearch)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_WorstWaySearch, BM_PlacementTest);

void BM_MoveCharacter(benchmark::State& state)
{
    WanderScene scene;
    KRClassicAIController& creature = scene.add(100.0f, 100.0f);
    float step = 0.8f;
    for (auto _ : state) {
        step = -step;   // back and forth over the same ground
        creature.MoveCharacter(step, 0.0f, kFrameSeconds);
    }
    benchmark::DoNotOptimize(creature.position);
}
BENCHMARK(BM_MoveCharacter);
KR_BENCH_RATIO(BM_MoveCharacter, BM_PlacementTest);

} // namespace
