// Steering: a frame of terrain sampling, deflection, targeting and the steering query for 300
// creatures, serially and on the AI worker pool, as shares of a 33.3 ms headless frame; one cover
// scan ray; and the waypoint path finder's search with smoothing against a plain 8-connected A*
// over the same cells. The bytes of one behaviour system are reported as counters: its object, and
// with the heap it holds after a frame, with the optional behaviours off and on.
#include "ai/AIBehaviorSystem.h"
#include "ai/KRThreadPool.h"
#include "ai/KRWaypointPathfinder.h"
#include "ai/SensoryQueryImpl.h"
#include "ai/TerrainQueryImpl.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <queue>
#include <utility>
#include <span>

// Heap bytes held by the program, as the allocator sizes the blocks.
std::atomic<std::int64_t> g_liveHeapBytes{0};

namespace {

constexpr double kHeadlessFrameSeconds = 1.0 / 30.0;
constexpr int kCreatures = 300;

// 256 tiles a side: a lake in the middle and a steep ridge along column 180.
struct BenchWorld {
    std::shared_ptr<V2MapRscFile> rsc = std::make_shared<V2MapRscFile>();
    std::shared_ptr<V2MapFile> map;

    BenchWorld()
    {
        KRWaterEntity lake;
        lake.level = 40;
        rsc->setWaterBodies({lake});
        krtest::LegacyMapWriter writer(KRMapType::Small);
        writer.fillHeight(32);
        for (int y = 0; y < 256; ++y) {
            for (int x = 100; x < 150 && y >= 100 && y < 150; ++x) {
                writer.water(x, y, 0).height(x, y, 10);
            }
            writer.height(180, y, 90).height(181, y, 150);
        }
        const std::string bytes = writer.bytes();
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        map = std::make_shared<V2MapFile>(KRMapType::Small, view, "bench.map", rsc, false);
    }
};

const BenchWorld& world()
{
    static const BenchWorld shared;
    return shared;
}

struct Herd {
    std::vector<std::unique_ptr<ai::AIBehaviorSystem>> systems;
    std::vector<glm::vec3> positions;

    Herd()
    {
        for (int i = 0; i < kCreatures; ++i) {
            ai::AIBehaviorSystem::Config config;
            config.useHerbivoreWander = i % 2 == 0;
            systems.push_back(std::make_unique<ai::AIBehaviorSystem>(
                std::make_shared<ai::TerrainQueryImpl>(world().map, world().rsc), config, static_cast<std::uint32_t>(i)));
            positions.emplace_back(1400.0f + 37.0f * static_cast<float>(i % 40), 128.0f,
                                   1300.0f + 53.0f * static_cast<float>(i / 40));
        }
    }

    void step(std::size_t i, double now)
    {
        ai::AIBehaviorSystem& system = *systems[i];
        const glm::vec3& p = positions[i];
        const glm::vec3 forward(0, 0, 1), player(2000, 128, 2000);
        system.updateTerrainData(p.x, p.z);
        benchmark::DoNotOptimize(system.evaluateBehaviors(p, forward, 3, 3.0f * forward, 0.033f, now, 0, false, false));
        benchmark::DoNotOptimize(system.evaluateTargetingBehaviors(p, forward, 3, 0.033f, now, 0, 0, false, p, player,
                                                                   glm::length(player - p), false));
        benchmark::DoNotOptimize(system.evaluateSteering(p));
    }
};

void reportFrameShare(benchmark::State& state)
{
    state.counters["frameFraction"] = benchmark::Counter(kHeadlessFrameSeconds,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Steering300Serial(benchmark::State& state)
{
    Herd herd;
    double now = 0.0;
    for (auto _ : state) {
        now += kHeadlessFrameSeconds;
        for (std::size_t i = 0; i < herd.systems.size(); ++i) {
            herd.step(i, now);
        }
    }
    reportFrameShare(state);
    state.counters["systemBytes"] = static_cast<double>(sizeof(ai::AIBehaviorSystem));
}
BENCHMARK(BM_Steering300Serial)->Unit(benchmark::kMillisecond);

void BM_Steering300Pooled(benchmark::State& state)
{
    Herd herd;
    KRThreadPool pool(0);
    double now = 0.0;
    for (auto _ : state) {
        now += kHeadlessFrameSeconds;
        pool.parallelFor(herd.systems.size(), [&](std::size_t i) { herd.step(i, now); });
    }
    reportFrameShare(state);
}
BENCHMARK(BM_Steering300Pooled)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoverScanRay(benchmark::State& state)
{
    const ai::TerrainQueryImpl terrain(world().map, world().rsc);
    const ai::SensoryQueryImpl senses(world().map, world().rsc);
    ai::CoverScanBehavior::Config config;
    config.raysPerFrame = 1;
    ai::CoverScanBehavior scan(config, &terrain);
    scan.setSensoryQuery(&senses);
    const ai::BehaviorContext context;
    for (auto _ : state) {
        if (!scan.scanning()) {
            scan.startScan({1000, 128, 1000}, {1400, 140, 1600});
        }
        scan.progressScan(context);
    }
}
BENCHMARK(BM_CoverScanRay)->Unit(benchmark::kMicrosecond);

const glm::vec3 kPathStart(500, 0, 1900), kPathGoal(3300, 0, 2100);

void BM_GeneratePath(benchmark::State& state)
{
    const KRWaypointPathfinder finder(world().map, world().rsc);
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.generatePath(kPathStart, kPathGoal, 100000, true));
    }
}
BENCHMARK(BM_GeneratePath)->Unit(benchmark::kMicrosecond);

// A plain A* over the same cells and walkability, without smoothing.
void BM_PlainGridAStar(benchmark::State& state)
{
    const KRWaypointPathfinder finder(world().map, world().rsc);
    constexpr int kCells = 128;
    std::vector<char> walkable(kCells * kCells);
    for (int z = 0; z < kCells; ++z) {
        for (int x = 0; x < kCells; ++x) {
            walkable[static_cast<std::size_t>(x + z * kCells)] = finder.isGridCellWalkable({x, z}, true) ? 1 : 0;
        }
    }
    const auto start = KRWaypointPathfinder::worldToGrid(kPathStart), goal = KRWaypointPathfinder::worldToGrid(kPathGoal);
    const int goalIndex = goal.first + goal.second * kCells;
    for (auto _ : state) {
        std::vector<float> g(walkable.size(), 1e30f);
        std::vector<char> closed(walkable.size(), 0);
        std::priority_queue<std::pair<float, int>, std::vector<std::pair<float, int>>, std::greater<>> open;
        const int first = start.first + start.second * kCells;
        g[static_cast<std::size_t>(first)] = 0.0f;
        open.emplace(0.0f, first);
        while (!open.empty() && open.top().second != goalIndex) {
            const int cell = open.top().second;
            open.pop();
            if (std::exchange(closed[static_cast<std::size_t>(cell)], 1) != 0) {
                continue;
            }
            const int cx = cell % kCells, cz = cell / kCells;
            for (int dz = -1; dz <= 1; ++dz) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, nz = cz + dz, next = nx + nz * kCells;
                    if ((dx == 0 && dz == 0) || nx < 0 || nz < 0 || nx >= kCells || nz >= kCells ||
                        walkable[static_cast<std::size_t>(next)] == 0) {
                        continue;
                    }
                    const float cost = g[static_cast<std::size_t>(cell)] + (dx != 0 && dz != 0 ? 1.4142135f : 1.0f);
                    if (cost < g[static_cast<std::size_t>(next)]) {
                        g[static_cast<std::size_t>(next)] = cost;
                        open.emplace(cost + std::hypot(static_cast<float>(goal.first - nx),
                                                       static_cast<float>(goal.second - nz)),
                                     next);
                    }
                }
            }
        }
        benchmark::DoNotOptimize(open);
    }
}
BENCHMARK(BM_PlainGridAStar)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_GeneratePath, BM_PlainGridAStar);

// Builds a behaviour system and runs it for a frame; the argument switches the predator and
// herbivore wander behaviours and the cover scan on.
void BM_BehaviorSystemMemory(benchmark::State& state)
{
    ai::AIBehaviorSystem::Config config;
    config.usePredatorWander = config.useHerbivoreWander = config.useCoverScan = state.range(0) != 0;
    auto terrain = std::make_shared<ai::TerrainQueryImpl>(world().map, world().rsc);
    const ai::SensoryQueryImpl senses(world().map, world().rsc);
    const glm::vec3 p(1400.0f, 128.0f, 1300.0f), forward(0, 0, 1), player(2000, 128, 2000);
    std::int64_t held = 0;
    for (auto _ : state) {
        const std::int64_t before = g_liveHeapBytes.load();
        auto system = std::make_unique<ai::AIBehaviorSystem>(terrain, config, 7u);
        system->setSensoryQuery(&senses);
        system->updateTerrainData(p.x, p.z);
        benchmark::DoNotOptimize(system->evaluateBehaviors(p, forward, 3, 3.0f * forward, 0.033f, 1.0, 0, false, false));
        benchmark::DoNotOptimize(system->evaluateTargetingBehaviors(p, forward, 3, 0.033f, 1.0, 0, 0, false, p, player,
                                                                    glm::length(player - p), false));
        system->recordTileVisit(87, 81, 1.0);
        held = g_liveHeapBytes.load() - before;
    }
    state.counters["objectBytes"] = static_cast<double>(sizeof(ai::AIBehaviorSystem));
    state.counters["totalBytes"] = static_cast<double>(held);   // the object with the heap it holds
}
BENCHMARK(BM_BehaviorSystemMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

// The counting replacements stay out of line: inlined, the compiler would pair the malloc inside
// with a standard sized delete and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory) g_liveHeapBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
    return memory;
}

[[gnu::noinline]] void* operator new(std::size_t size)
{
    void* memory = operator new(size, std::nothrow);
    if (!memory) throw std::bad_alloc();
    return memory;
}

[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    if (!memory) return;
    g_liveHeapBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}
