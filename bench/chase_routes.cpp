// Chase routes on a generated 256-tile map with a lake and a few decks of world objects: probing one
// frame's 192 cells (as a share of the 33.3 ms headless frame) against sampling the terrain of the
// same cells; routing a probed snapshot against a plain ground search of its grid; routing a detour
// field; and 300 creatures' detour directions against a plain A* per creature on the same 193² grid.
// The bytes a snapshot and a detour field hold are reported as counters.
#include "ai/KRDetourField.h"
#include "ai/KRWalkableSurfaceMap.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "physics/KRPhysicsWorld.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <queue>
#include <span>

namespace {

constexpr double kHeadlessFrameSeconds = 1.0 / 30.0;
constexpr int kCreatures = 300;
const glm::vec3 kHunter{1400.0f, 0.0f, 1400.0f};

struct ChaseWorld {
    std::shared_ptr<V2MapRscFile> rsc = std::make_shared<V2MapRscFile>();
    std::shared_ptr<V2MapFile> map;
    KRPhysicsWorld physics;

    ChaseWorld()
    {
        KRWaterEntity lake;
        lake.level = 40;
        rsc->setWaterBodies({lake});
        krtest::LegacyMapWriter writer(KRMapType::Small);
        writer.fillHeight(32);
        for (int y = 70; y < 80; ++y)
            for (int x = 60; x < 110; ++x) writer.water(x, y, 0).height(x, y, 10);
        const std::string bytes = writer.bytes();
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        std::streambuf* quiet = std::cout.rdbuf(nullptr);
        map = std::make_shared<V2MapFile>(KRMapType::Small, view, "chase.map", rsc, false);
        std::cout.rdbuf(quiet);
        const float ground = map->getHeightAtWorldPosition(kHunter);
        for (int k = 0; k < 6; ++k) {
            const glm::vec3 centre = kHunter + glm::vec3(-160.0f + 64.0f * float(k), ground + 3.5f + 6.0f * float(k), 40.0f);
            physics.addStaticBox(centre, {20.0f, 0.5f, 60.0f}, KRPhysicsWorld::kStaticGroup, -1);
        }
    }

    KRWalkableSurfaceMap::Dependencies dependencies() const { return {&physics, map.get(), rsc.get(), false, {}}; }
};

const ChaseWorld& world()
{
    static const ChaseWorld made;
    return made;
}

std::shared_ptr<const KRWalkableSurfaceSnapshot> probedSnapshot()
{
    static const std::shared_ptr<const KRWalkableSurfaceSnapshot> probed = [] {
        KRWalkableSurfaceMap surfaces(world().dependencies());
        std::streambuf* quiet = std::cout.rdbuf(nullptr);
        surfaces.update(kHunter, false, false, 0.0, true, 0);
        surfaces.probeCells(std::numeric_limits<std::size_t>::max());
        surfaces.update(kHunter, false, false, 0.0, true, 1);
        while (!surfaces.current()) surfaces.update(kHunter, false, false, 0.0, true, 0);
        std::cout.rdbuf(quiet);
        return surfaces.current();
    }();
    return probed;
}

std::size_t snapshotBytes(const KRWalkableSurfaceSnapshot& s)
{
    std::size_t bytes = sizeof(s) + s.layer1Heights.capacity() * 4 + s.upperLayerHeights.capacity() * 4 +
                        s.upperLayerIds.capacity() * 4 + s.terrainHeights.capacity() * 4 + s.wadeable.capacity() +
                        s.steep.capacity() + s.layer1Ids.capacity() * 4 + s.layer1Clearance.capacity() +
                        s.upperLayerClearance.capacity() + s.groundTrail.capacity() + s.layer1Trail.capacity() +
                        s.upperLayerTrail.capacity() + s.trailRise.capacity() * 4 +
                        s.trailJumps.capacity() * sizeof(KRWalkableSurfaceSnapshot::TrailJump) +
                        s.trailJumpIndex.capacity() * 4;
    for (const auto& modes : s.flows)
        for (const auto& layers : modes)
            for (const auto& field : layers) bytes += field.capacity();
    return bytes;
}

KRDetourField sampledField()
{
    const V2MapFile& map = *world().map;
    KRDetourField field;
    field.shape(std::int32_t(kHunter.x / 16.0f), std::int32_t(kHunter.z / 16.0f), 96, 16.0f);
    for (std::size_t i = 0; i < field.heights.size(); ++i) {
        const int column = field.originX + int(i % std::size_t(field.width)), row = field.originZ + int(i / std::size_t(field.width));
        if (column < 0 || row < 0 || column >= map.getWidth() || row >= map.getHeight()) continue;
        field.heights[i] = map.getHeightAtWorldPosition({16.0f * float(column), 0.0f, 16.0f * float(row)});
        field.passable[i] = map.hasWaterAt(column, row) ? 0 : 1;
    }
    return field;
}

std::vector<glm::vec2> creatureSpots(const KRDetourField& field)
{
    std::vector<glm::vec2> spots;
    for (int i = 0; i < kCreatures; ++i) {
        const int column = 10 + (i * 37) % (field.width - 20), row = 10 + (i * 53) % (field.height - 20);
        spots.push_back({16.0f * float(field.originX + column), 16.0f * float(field.originZ + row)});
    }
    return spots;
}

// Sampling the terrain and slope under 192 cell centres: the map's share of a probing frame.
void BM_TerrainSample192(benchmark::State& state)
{
    const V2MapFile& map = *world().map;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < 192; ++i) {
            const glm::vec3 at = kHunter + glm::vec3(float(i % 65) * 8.0f, 0.0f, float(i / 65) * 8.0f);
            sum += map.getHeightAtWorldPosition(at) + map.getSlopeAngleAtWorldPosition(at);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TerrainSample192)->Unit(benchmark::kMicrosecond);

void BM_ProbeCells192(benchmark::State& state)
{
    std::unique_ptr<KRWalkableSurfaceMap> surfaces;
    int probed = 22;
    for (auto _ : state) {
        if (probed == 22) {
            state.PauseTiming();
            surfaces = std::make_unique<KRWalkableSurfaceMap>(world().dependencies());
            surfaces->update(kHunter, true, false, 0.0, true, 0);
            probed = 0;
            state.ResumeTiming();
        }
        surfaces->probeCells(192);
        ++probed;
    }
    state.counters["frameShare"] =
        benchmark::Counter(double(state.iterations()) * kHeadlessFrameSeconds, benchmark::Counter::kIsRate |
                                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProbeCells192)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_ProbeCells192, BM_TerrainSample192);

// A plain Dijkstra over the snapshot's ground cells with unit steps: one search of the 36 a routing runs.
void BM_PlainGroundSearch(benchmark::State& state)
{
    const auto snapshot = probedSnapshot();
    const int side = snapshot->width;
    for (auto _ : state) {
        std::vector<float> cost(std::size_t(side * side), std::numeric_limits<float>::max());
        using Entry = std::pair<float, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        const int goal = snapshot->goalCell;
        cost[std::size_t(goal)] = 0.0f;
        open.emplace(0.0f, goal);
        while (!open.empty()) {
            const auto [d, cell] = open.top();
            open.pop();
            if (d > cost[std::size_t(cell)]) continue;
            for (std::size_t k = 0; k < 8; ++k) {
                const int c = cell % side + KRWalkableSurfaceSnapshot::kDx[k], r = cell / side + KRWalkableSurfaceSnapshot::kDz[k];
                if (c < 0 || r < 0 || c >= side || r >= side) continue;
                const float next = d + KRWalkableSurfaceSnapshot::kLen[k];
                if (next < cost[std::size_t(r * side + c)]) {
                    cost[std::size_t(r * side + c)] = next;
                    open.emplace(next, r * side + c);
                }
            }
        }
        benchmark::DoNotOptimize(cost.data());
    }
}
BENCHMARK(BM_PlainGroundSearch)->Unit(benchmark::kMillisecond);

void BM_RouteSnapshot(benchmark::State& state)
{
    const auto snapshot = probedSnapshot();
    const glm::vec3 goal = kHunter + glm::vec3(24.0f, 0.0f, 8.0f);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<KRWalkableSurfaceSnapshot>(*snapshot);
        state.ResumeTiming();
        benchmark::DoNotOptimize(KRWalkableSurfaceMap::route(*copy, goal, false, {}));
    }
    state.counters["snapshotBytes"] = double(snapshotBytes(*snapshot));
}
BENCHMARK(BM_RouteSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
KR_BENCH_RATIO(BM_RouteSnapshot, BM_PlainGroundSearch);

void BM_DetourRoute(benchmark::State& state)
{
    const KRDetourField sampled = sampledField();
    for (auto _ : state) {
        state.PauseTiming();
        KRDetourField field = sampled;
        state.ResumeTiming();
        KRDetourField::route(field);
        benchmark::DoNotOptimize(field.directions.data());
    }
    state.counters["fieldBytes"] = double(sizeof(KRDetourField) + sampled.heights.capacity() * 4 +
                                          sampled.passable.capacity() + sampled.directions.capacity());
}
BENCHMARK(BM_DetourRoute)->Unit(benchmark::kMillisecond);

// Each creature's own A* from its cell to the hunter over the same grid and rules, taking the first step.
void BM_PlainAStarPerCreature(benchmark::State& state)
{
    const KRDetourField field = sampledField();
    const std::vector<glm::vec2> spots = creatureSpots(field);
    const int side = field.width;
    const glm::ivec2 goal(field.goalCell % side, field.goalCell / side);
    for (auto _ : state) {
        std::size_t steps = 0;
        for (const glm::vec2& spot : spots) {
            const std::int32_t start = field.cellAt(spot.x, spot.y);
            std::vector<float> cost(field.heights.size(), std::numeric_limits<float>::infinity());
            using Entry = std::pair<float, std::int32_t>;
            std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
            cost[std::size_t(start)] = 0.0f;
            open.emplace(0.0f, start);
            while (!open.empty()) {
                const auto [f, cell] = open.top();
                open.pop();
                if (cell == field.goalCell) break;
                const float here = cost[std::size_t(cell)];
                for (std::size_t d = 0; d < 8; ++d) {
                    const int c = cell % side + KRDetourField::kDX[d], r = cell / side + KRDetourField::kDZ[d];
                    if (c < 0 || r < 0 || c >= side || r >= side || !field.passable[std::size_t(c + r * side)]) continue;
                    const float rise = std::abs(field.heights[std::size_t(c + r * side)] - field.heights[std::size_t(cell)]);
                    const float step = (d >= 4 ? 1.41421356f : 1.0f) * (1.0f + 3.0f * rise / 16.0f);
                    if (here + step < cost[std::size_t(c + r * side)]) {
                        cost[std::size_t(c + r * side)] = here + step;
                        const float h = std::hypot(float(c - goal.x), float(r - goal.y));
                        open.emplace(here + step + h, c + r * side);
                    }
                }
            }
            steps += open.size();
        }
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_PlainAStarPerCreature)->Unit(benchmark::kMillisecond);

void BM_DetourDirections300(benchmark::State& state)
{
    KRDetourField field = sampledField();
    KRDetourField::route(field);
    const std::vector<glm::vec2> spots = creatureSpots(field);
    for (auto _ : state) {
        glm::vec2 sum{0.0f};
        for (const glm::vec2& spot : spots) {
            glm::vec2 heading{0.0f};
            if (field.direction(spot.x, spot.y, heading, 4)) sum += heading;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["queriesPerSecond"] =
        benchmark::Counter(double(state.iterations()) * kCreatures, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetourDirections300)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_DetourDirections300, BM_PlainAStarPerCreature);

} // namespace
