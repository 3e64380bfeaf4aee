// A chasing creature's ways: the surface-route steering of one creature per call against the bare
// snapshot look-up it makes; one channel-route search on a 1024-tile map served through the
// creatures' request queue against the same search called directly; and the classic radar's
// roster of 512 creatures against a plain copy of their places. Built headless on the null device.
#include "ai/KRClassicAIController.h"
#include "ai/KRClassicRadar.h"
#include "ai/KRNavData.h"
#include "platform/KRClock.h"
#include "support/BenchCreatureMap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"
#include "support/NavGridRows.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace {

using krtest::CreatureTestWorld;
using Snapshot = KRWalkableSurfaceSnapshot;

constexpr int kSide = 64;
constexpr float kCell = 8.0f;

// A chasing predator in the middle of a 64-cell snapshot whose every cell routes east, the hunter
// on a deck so the route is always followed.
class RouteScene : public BenchCreatureMap {
public:
    RouteScene()
    {
        creature = std::make_unique<KRClassicAIController>(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR),
                                                           nullptr, model, map, resources);
        creature->setPosition({640.0f, 0.0f, 640.0f});
        creature->state = AIState::ACTIVE;
        auto grid = std::make_shared<Snapshot>();
        grid->cellSize = kCell;
        grid->width = grid->height = kSide;
        grid->originX = creature->position.x - kSide / 2 * kCell;
        grid->originZ = creature->position.z - kSide / 2 * kCell;
        const std::size_t n = std::size_t(kSide * kSide);
        grid->terrainHeights.assign(n, 0.0f);
        for (auto& modes : grid->flows)
            for (auto& layers : modes)
                for (auto& field : layers) field.assign(n, 0);
        grid->goalOnSurface = true;
        grid->goalCell = int(n) - 1;
        for (auto& classes : grid->routedCounts) classes.fill(int(n));
        creature->surfaceSnapshot = grid;
    }
    std::unique_ptr<KRClassicAIController> creature;
};

void BM_SurfaceRouteSteering(benchmark::State& state)
{
    RouteScene scene;
    for (auto _ : state) {
        scene.creature->steerAlongSurfaceRoute();
        benchmark::DoNotOptimize(scene.creature->tgalpha);
    }
}
BENCHMARK(BM_SurfaceRouteSteering);

void BM_SnapshotRouteLookup(benchmark::State& state)
{
    RouteScene scene;
    const glm::vec3 at = scene.creature->position;
    glm::vec2 direction{0.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.creature->surfaceSnapshot->routeDirection(at.x, at.z, 0, direction, 2, 1, 0));
    }
}
BENCHMARK(BM_SnapshotRouteLookup);
KR_BENCH_RATIO(BM_SurfaceRouteSteering, BM_SnapshotRouteLookup);

// A 1024-tile field strewn with blocked discs and its channel graph, without route tables.
const std::shared_ptr<KRNavData>& wideGrid()
{
    static const std::shared_ptr<KRNavData> grid = [] {
        const std::vector<std::string> rows = krtest::randomNavRows(9, 1024);
        auto made = std::make_shared<KRNavData>();
        std::ostringstream sink;
        std::streambuf* previous = std::cout.rdbuf(sink.rdbuf());   // the generation's log
        made->initAndRunPipeline(1024, 1024, krtest::navFlagsFrom(rows), 0);
        std::cout.rdbuf(previous);
        return made;
    }();
    return grid;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> farPairs(const KRNavData& grid)
{
    std::mt19937 random(4);
    std::uniform_int_distribution<int> pick(1, int(grid.getChannelNodeCount()));
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs(64);
    for (auto& pair : pairs) pair = {std::uint16_t(pick(random)), std::uint16_t(pick(random))};
    return pairs;
}

void BM_ChannelRouteThroughQueue(benchmark::State& state)
{
    const std::shared_ptr<KRNavData>& grid = wideGrid();
    const auto pairs = farPairs(*grid);
    std::size_t next = 0;
    std::vector<std::uint16_t> path;
    for (auto _ : state) {
        const auto& [from, to] = pairs[next++ % pairs.size()];
        KRClassicAIController::submitChannelNavRequest({1, from, to, 1, grid});
        KRClassicAIController::processChannelNavQueue(1);
        KRClassicAIController::consumeChannelNavResult(1, path);
        benchmark::DoNotOptimize(path);
    }
    state.counters["nodes"] = double(grid->getChannelNodeCount());
}
BENCHMARK(BM_ChannelRouteThroughQueue)->Unit(benchmark::kMicrosecond);

void BM_ChannelRouteSearch(benchmark::State& state)
{
    const std::shared_ptr<KRNavData>& grid = wideGrid();
    const auto pairs = farPairs(*grid);
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& [from, to] = pairs[next++ % pairs.size()];
        benchmark::DoNotOptimize(grid->findChannelPath(from, to, 1));
    }
}
BENCHMARK(BM_ChannelRouteSearch)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_ChannelRouteThroughQueue, BM_ChannelRouteSearch);

// 512 creatures spread over the flat map, every one shown on the radar.
class RadarScene : public BenchCreatureMap {
public:
    RadarScene()
    {
        for (int i = 0; i < 512; ++i) {
            creatures.push_back(std::make_unique<KRClassicAIController>(
                CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr, model, map, resources));
            creatures.back()->setPosition({(20.0f + float(i % 32) * 6.0f) * 16.0f, 0.0f, (20.0f + float(i / 32) * 12.0f) * 16.0f});
            creatures.back()->setKindIndex(0);
        }
    }
    KRClassicRadar::CreatureList creatures;
};

void BM_RadarRoster512(benchmark::State& state)
{
    RadarScene scene;
    KRClassicRadar radar({[] { return true; }, &scene.creatures, nullptr, [] { return false; }});
    for (auto _ : state) {
        radar.readRoster();
        benchmark::DoNotOptimize(radar.roster().data());
    }
}
BENCHMARK(BM_RadarRoster512)->Unit(benchmark::kMicrosecond);

void BM_CopyPlaces512(benchmark::State& state)
{
    RadarScene scene;
    std::vector<glm::vec3> places;
    for (auto _ : state) {
        places.clear();
        for (const auto& creature : scene.creatures) places.push_back(creature->position);
        benchmark::DoNotOptimize(places.data());
    }
}
BENCHMARK(BM_CopyPlaces512)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_RadarRoster512, BM_CopyPlaces512);

} // namespace
