// Ambient spawning and spacing: spacing's resolve over 1,000 bodies against measuring their
// capsule distances once each; seeding the anchors of a 1024 x 1024 map against drawing as many
// numbers from the engine; a player-relative update with 300 creatures standing around the player
// (as a share of the 33.3 ms a headless frame may take) against indexing them by id; and the heap
// an anchor and a standing creature take (the counters bytesPerAnchor and bytesPerCreature).
#include "ai/KRAIPlayerRelativeSpawner.h"
#include "ai/KRAmbientAnchors.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureSpacing.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "support/BenchCreatureMap.h"
#include "support/BenchHeap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <random>
#include <vector>

namespace {

using krtest::CreatureTestWorld;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 30.0;

// 1,000 capsules in a crowd of 400 x 400 world units, some of them touching.
std::vector<KRCreatureSpacing::Body> crowd()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(0.0f, 400.0f), turn(0.0f, 6.2831853f);
    std::vector<KRCreatureSpacing::Body> bodies(1000);
    for (KRCreatureSpacing::Body& body : bodies) {
        const float heading = turn(random);
        body.position = {place(random), place(random)};
        body.axis = {std::sin(heading), std::cos(heading)};
        body.radius = 4.0f;
        body.halfLength = 6.0f;
        body.top = 20.0f;
    }
    return bodies;
}

void BM_SpacingResolve1000Bodies(benchmark::State& state)
{
    const std::vector<KRCreatureSpacing::Body> bodies = crowd();
    KRCreatureSpacing::Stats stats;
    for (auto _ : state) {
        stats = {};
        benchmark::DoNotOptimize(KRCreatureSpacing::resolve(bodies, {0.3f, 0.5f, 12.0f}, &stats));
    }
    state.counters["pairs"] = stats.pairs;
}
BENCHMARK(BM_SpacingResolve1000Bodies)->Unit(benchmark::kMicrosecond);

void BM_SpacingOneDistancePerBody(benchmark::State& state)
{
    const std::vector<KRCreatureSpacing::Body> bodies = crowd();
    glm::vec2 normal;
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t i = 1; i < bodies.size(); ++i) sum += KRCreatureSpacing::segmentDistance(bodies[i - 1], bodies[i], normal);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SpacingOneDistancePerBody)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_SpacingResolve1000Bodies, BM_SpacingOneDistancePerBody);

KRAmbientAnchors::Params mapOf1024()
{
    KRAmbientAnchors::Params params;
    params.countPerNeighbourhood = 10.0;
    params.seed = 77;
    return params;
}

void BM_SeedAnchorsOverA1024Map(benchmark::State& state)
{
    std::size_t anchors = 0;
    const std::int64_t before = benchHeapInUse();
    std::int64_t kept = 0;
    for (auto _ : state) {
        KRAmbientAnchors seeded(mapOf1024(), [](const glm::vec2& tile) { return static_cast<int>(tile.x) % 9 != 0; });
        seeded.seedAll();
        anchors = seeded.anchors().size();
        kept = benchHeapInUse() - before;
    }
    state.counters["anchors"] = static_cast<double>(anchors);
    state.counters["bytesPerAnchor"] = anchors > 0 ? static_cast<double>(kept) / static_cast<double>(anchors) : 0.0;
}
BENCHMARK(BM_SeedAnchorsOverA1024Map)->Unit(benchmark::kMillisecond);

// The draws seeding makes for the same map: three per candidate, 64 regions of ~130 candidates.
void BM_DrawAsManyNumbers(benchmark::State& state)
{
    for (auto _ : state) {
        std::mt19937_64 engine(77);
        float sum = 0.0f;
        for (int i = 0; i < 64 * 130 * 3; ++i) sum += std::generate_canonical<float, 24>(engine);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DrawAsManyNumbers)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_SeedAnchorsOverA1024Map, BM_DrawAsManyNumbers);

// A herding species standing around one player on the flat test map: 300 creatures awake.
class StandingHerds : public BenchCreatureMap {
public:
    StandingHerds()
    {
        KRPackManager::instance().setRandomSource([this] { return std::uniform_real_distribution<double>()(random); });
        nlohmann::json args = CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
        args["behavior"]["herd"] = {{"minSize", 5}, {"maxSize", 5}};
        const nlohmann::json entry = {{"file", modelFile},
                                      {"playerRelativeSpawner", {{"maxRadius", 60}, {"cover", 0}}},
                                      {"attachAI", {{"controller", "ClassicAI"}, {"args", args}}}};
        spawner = std::make_unique<KRAIPlayerRelativeSpawner>(entry, map, resources, &preloader, nullptr, nullptr,
                                                              nullptr, "Bench", &creatures, -1);
        spawner->randomInt = [] { return 17; };
        spawner->configureAnchors(360.0, 3, {});
        spawner->anchors->seedAll();
    }
    ~StandingHerds()
    {
        spawner.reset();
        creatures.clear();
        KRPackManager::instance().setRandomSource(nullptr);
        KRPackManager::instance().clear();
    }

    void frame()
    {
        now += kFrameMs;
        KRAIPlayerRelativeSpawner::CreatureIndex ids;
        ids.reserve(creatures.size());
        for (const auto& c : creatures) ids[c->uniqueId] = c.get();
        std::int32_t budget = 6;
        spawner->update(now, {player}, ids, budget);
    }
    // Frames until the awake herds hold at least that many creatures.
    void standUp(std::size_t count)
    {
        for (int i = 0; i < 2000 && spawner->awakeCreatures() < count; ++i) frame();
    }
    // Frames until every herd near the player stands and none waits.
    void settle()
    {
        std::size_t last = 0;
        for (int quiet = 0, i = 0; quiet < 30 && i < 5000; ++i) {
            frame();
            quiet = spawner->awakeCreatures() == last && spawner->pendingWake.empty() ? quiet + 1 : 0;
            last = spawner->awakeCreatures();
        }
    }

    V2CarFilePreloader preloader;
    KRAIPlayerRelativeSpawner::CreatureList creatures;
    std::unique_ptr<KRAIPlayerRelativeSpawner> spawner;
    glm::vec3 player{128.0f * 16.0f, 0.0f, 128.0f * 16.0f};
    double now = 0.0;
    std::mt19937 random{8};
};

void BM_PlayerRelativeUpdateWith300Standing(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    StandingHerds scene;
    scene.settle();
    const auto started = Clock::now();
    for (auto _ : state) scene.frame();
    const double perFrame =
        std::chrono::duration<double, std::milli>(Clock::now() - started).count() / static_cast<double>(state.iterations());
    state.counters["frameShare"] = perFrame / kFrameMs;
    state.counters["standing"] = static_cast<double>(scene.spawner->awakeCreatures());
    std::cout.clear();
}
BENCHMARK(BM_PlayerRelativeUpdateWith300Standing)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_IndexOf300StandingCreatures(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    StandingHerds scene;
    scene.settle();
    for (auto _ : state) {
        KRAIPlayerRelativeSpawner::CreatureIndex ids;
        ids.reserve(scene.creatures.size());
        for (const auto& c : scene.creatures) ids[c->uniqueId] = c.get();
        benchmark::DoNotOptimize(ids);
    }
    std::cout.clear();
}
BENCHMARK(BM_IndexOf300StandingCreatures)->Unit(benchmark::kMicrosecond)->UseRealTime();
KR_BENCH_RATIO(BM_PlayerRelativeUpdateWith300Standing, BM_IndexOf300StandingCreatures);

// The heap a woken herd keeps per creature, its model and clip data already loaded.
void BM_StandingCreatureMemory(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    StandingHerds scene;
    scene.standUp(5);   // loads the model and its shared data
    double perCreature = 0.0;
    for (auto _ : state) {
        const std::size_t before = scene.spawner->awakeCreatures();
        const std::int64_t heap = benchHeapInUse();
        scene.standUp(before + 50);
        const std::size_t made = scene.spawner->awakeCreatures() - before;
        if (made > 0) perCreature = static_cast<double>(benchHeapInUse() - heap) / static_cast<double>(made);
    }
    state.counters["bytesPerCreature"] = perCreature;
    std::cout.clear();
}
BENCHMARK(BM_StandingCreatureMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
