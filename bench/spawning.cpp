// The spawners of a hunt over 300 live creatures on a generated flat map, built headless on the
// null render device: one frame of every spawner's update, as a share of the 33.3 ms a headless
// frame may take, against counting one spawner's live creatures; a spawn of a pooled body from a
// warm pool against one that misses the pool and loads its model; and the heap a spawned creature
// takes, classic and pooled (the counters bytesPerCreature), with the time of a classic spawn
// against a pooled one.
#include "ai/KRAIEntityPool.h"
#include "ai/KRAISpawner.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "network/KRRemotePlayerController.h"
#include "support/BenchCreatureMap.h"
#include "support/BenchHeap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

namespace {

using krtest::CreatureTestWorld;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 30.0;
constexpr int kSpawners = 6;
constexpr int kPerSpawner = 50;   // 300 creatures in all

// The flat map of the creature test world, its model behind a model cache and a pool, and the
// session's creature and body lists; the pack manager draws from a seeded generator.
class SpawnScene : public BenchCreatureMap {
public:
    SpawnScene()
    {
        pool = std::make_unique<KRAIEntityPool>(nullptr, &preloader, map, resources);
        KRPackManager::instance().setRandomSource([this] { return std::uniform_real_distribution<double>()(random); });
    }
    ~SpawnScene()
    {
        spawners.clear();
        creatures.clear();
        bodies.clear();
        pool.reset();
        KRPackManager::instance().setRandomSource(nullptr);
        KRPackManager::instance().clear();
    }

    KRAISpawner& addSpawner(BehaviorType species, const std::string& controller, const json& block)
    {
        const json record = {{"file", modelFile},
                             {"animation", "IDLE"},
                             {"position", {128, 128}},
                             {"spawner", block},
                             {"attachAI", {{"controller", controller}, {"args", CreatureTestWorld::record(species)}}}};
        spawners.push_back(KRAISpawner::create(record, map, resources, &preloader, nullptr, nullptr, nullptr, &bodies,
                                               pool.get(), "Bench" + std::to_string(spawners.size()), &creatures, -1));
        return *spawners.back();
    }

    // Six spawners of harmless species over the whole map, each at its ceiling of 50 creatures.
    void populate()
    {
        for (int i = 0; i < kSpawners; ++i) {
            const BehaviorType species = i % 2 ? BehaviorType::PURE_HERBIVORE : BehaviorType::DEFENSIVE_CHARGER;
            KRAISpawner& spawner = addSpawner(species, "ClassicAI",
                                              {{"radius", -1}, {"initial", kPerSpawner}, {"maxActive", kPerSpawner},
                                               {"frequency", 500}});
            spawner.spawnInitial();
        }
    }

    V2CarFilePreloader preloader;
    std::unique_ptr<KRAIEntityPool> pool;
    KRAISpawner::CreatureList creatures;
    KRAISpawner::BodyList bodies;
    std::vector<std::unique_ptr<KRAISpawner>> spawners;
    std::mt19937 random{29};
};

void BM_EverySpawnerUpdateOver300Creatures(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    SpawnScene scene;
    scene.populate();
    double now = 10000.0;
    const auto started = Clock::now();
    for (auto _ : state) {
        now += kFrameMs;
        for (const auto& spawner : scene.spawners) {
            spawner->update(now);
        }
    }
    const double perFrame =
        std::chrono::duration<double, std::milli>(Clock::now() - started).count() / static_cast<double>(state.iterations());
    state.counters["frameShare"] = perFrame / kFrameMs;
    state.counters["creatures"] = static_cast<double>(scene.creatures.size());
    std::cout.clear();
}
BENCHMARK(BM_EverySpawnerUpdateOver300Creatures)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OneSpawnerActiveCountOver300Creatures(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    SpawnScene scene;
    scene.populate();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.spawners.front()->getActiveCount());
    }
    std::cout.clear();
}
BENCHMARK(BM_OneSpawnerActiveCountOver300Creatures)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_EverySpawnerUpdateOver300Creatures, BM_OneSpawnerActiveCountOver300Creatures);

void BM_PooledSpawnFromAWarmPool(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    SpawnScene scene;
    KRAISpawner& spawner = scene.addSpawner(BehaviorType::PURE_HERBIVORE, "RemoteBody", {{"radius", -1}});
    scene.pool->prewarm({scene.modelFile, "IDLE", {}, 1, 10});
    for (auto _ : state) {
        KRAISpawner::Body body = spawner.spawnEntity();
        state.PauseTiming();
        scene.bodies.clear();
        scene.pool->release(body, scene.modelFile);
        state.ResumeTiming();
    }
    state.counters["misses"] = scene.pool->getStats(scene.modelFile).misses;
    std::cout.clear();
}
BENCHMARK(BM_PooledSpawnFromAWarmPool)->Unit(benchmark::kMicrosecond);

void BM_PooledSpawnMissingThePool(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    SpawnScene scene;
    KRAISpawner& spawner = scene.addSpawner(BehaviorType::PURE_HERBIVORE, "RemoteBody", {{"radius", -1}});
    std::unique_ptr<V2CarFilePreloader> coldCache;
    std::unique_ptr<KRAIEntityPool> empty;
    for (auto _ : state) {
        state.PauseTiming();
        empty.reset();
        coldCache = std::make_unique<V2CarFilePreloader>();   // the model is not loaded yet, as on a real miss
        empty = std::make_unique<KRAIEntityPool>(nullptr, coldCache.get(), scene.map, scene.resources);
        spawner.pool = empty.get();
        state.ResumeTiming();
        benchmark::DoNotOptimize(spawner.spawnEntity());
        state.PauseTiming();
        scene.bodies.clear();
        spawner.spawnedBodies.clear();
        state.ResumeTiming();
    }
    spawner.pool = nullptr;
    std::cout.clear();
}
BENCHMARK(BM_PooledSpawnMissingThePool)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_PooledSpawnMissingThePool, BM_PooledSpawnFromAWarmPool);

// Spawns one creature an iteration and reports the heap it keeps per creature.
void spawnAndWeigh(benchmark::State& state, const std::string& controller)
{
    std::cout.setstate(std::ios::badbit);
    SpawnScene scene;
    KRAISpawner& spawner = scene.addSpawner(BehaviorType::PURE_HERBIVORE, controller, {{"radius", -1}});
    spawner.spawnEntity();   // the model and shared clip data are loaded once, outside the weighing
    const std::int64_t before = benchHeapInUse();
    std::int64_t made = 0;
    for (auto _ : state) {
        spawner.spawnEntity();
        made += spawner.spawnedThisCall ? 1 : 0;
    }
    const auto kept = static_cast<double>(benchHeapInUse() - before);
    state.counters["bytesPerCreature"] = made > 0 ? kept / static_cast<double>(made) : 0.0;
    std::cout.clear();
}

void BM_ClassicCreatureSpawnAndMemory(benchmark::State& state)
{
    spawnAndWeigh(state, "ClassicAI");
}
BENCHMARK(BM_ClassicCreatureSpawnAndMemory)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_PooledBodySpawnAndMemory(benchmark::State& state)
{
    spawnAndWeigh(state, "RemoteBody");
}
BENCHMARK(BM_PooledBodySpawnAndMemory)->Unit(benchmark::kMicrosecond)->Iterations(200);
KR_BENCH_RATIO(BM_ClassicCreatureSpawnAndMemory, BM_PooledBodySpawnAndMemory);

} // namespace
