// Navigation: generating the grid of 256², 512² and 1024² maps (with the bytes the grid holds);
// the bake's comprehensive phases on graphs of about 1,000 and 4,000 nodes; route queries from the
// full table, through hubs and by A* over the channel graph, against a plain 8-connected A* over
// the cells between the same pairs; and the path-finding service's update with 32 open requests as
// a share of a 33.3 ms headless frame.
#include "ai/KRNavData.h"
#include "ai/KRPathfindingService.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "support/NavGridRows.h"
#include "world/core/KRWorldModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <map>
#include <queue>
#include <random>
#include <span>
#include <sstream>

namespace {

constexpr double kHeadlessFrameSeconds = 1.0 / 30.0;

// Standard output is kept quiet while the navigation code logs.
class QuietOutput {
public:
    QuietOutput() : m_previous(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~QuietOutput() { std::cout.rdbuf(m_previous); }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    std::ostringstream m_sink;
    std::streambuf* m_previous;
};

struct BenchMap {
    std::shared_ptr<V2MapRscFile> rsc = std::make_shared<V2MapRscFile>();
    std::shared_ptr<V2MapFile> map;
};

// Hills, lakes and a scatter of tall objects on a map of the type's size.
std::shared_ptr<BenchMap> benchMap(KRMapType type)
{
    static std::map<KRMapType, std::shared_ptr<BenchMap>> made;
    auto& slot = made[type];
    if (slot) {
        return slot;
    }
    slot = std::make_shared<BenchMap>();
    KRWorldModel::ObjectInfo tree;
    tree.radius = 20 * 16;
    tree.yHi = 30 * 16;
    std::vector<std::unique_ptr<KRWorldModel>> models;
    models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
    models.push_back(std::make_unique<KRWorldModel>(tree));
    slot->rsc->setWorldModels(std::move(models));
    krtest::LegacyMapWriter writer(type);
    for (int y = 0; y < writer.side(); ++y) {
        for (int x = 0; x < writer.side(); ++x) {
            const double h = 60 + 40 * std::sin(x * 0.05) * std::cos(y * 0.04);
            writer.height(x, y, static_cast<std::uint8_t>(h));
            if (h < 25) {
                writer.water(x, y, 0);
            } else if ((x * 31 + y * 17) % 53 == 0) {
                writer.object(x, y, 1);
            }
        }
    }
    const std::string bytes = writer.bytes();
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    QuietOutput quiet;
    slot->map = std::make_shared<V2MapFile>(type, view, "bench.map", slot->rsc, false);
    return slot;
}

std::size_t gridBytes(const KRNavData& grid)
{
    const std::size_t cells = static_cast<std::size_t>(grid.getWidth()) * grid.getHeight();
    // Flags, clearance, skeleton and hints (a byte each); region ids and nearest nodes (two each).
    return cells * 8 + grid.getChannelNodeCount() * 5 + grid.getChannelEdgeCount() * 7;
}

void BM_GenerateNavData(benchmark::State& state)
{
    const KRMapType type = state.range(0) == 256 ? KRMapType::Small : state.range(0) == 512 ? KRMapType::Medium : KRMapType::V2;
    const std::shared_ptr<BenchMap> made = benchMap(type);
    QuietOutput quiet;
    std::size_t bytes = 0;
    for (auto _ : state) {
        KRNavData grid;
        grid.generate(made->map, made->rsc, 2, 35.0f, true, 4.0f);
        bytes = gridBytes(grid);
        benchmark::DoNotOptimize(grid);
    }
    state.counters["gridBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GenerateNavData)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

KRNavData pipelineGrid(const std::vector<std::string>& rows)
{
    QuietOutput quiet;
    KRNavData grid;
    grid.initAndRunPipeline(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
                            krtest::navFlagsFrom(rows), 0);
    return grid;
}

// Random fields of about 1,000 (side 72) and 4,000 (side 150) channel nodes.
void BM_BakeComprehensive(benchmark::State& state)
{
    const KRNavData generated = pipelineGrid(krtest::randomNavRows(9, static_cast<int>(state.range(0))));
    QuietOutput quiet;
    for (auto _ : state) {
        KRNavData grid = generated;
        grid.runComprehensivePhases();
        benchmark::DoNotOptimize(grid);
    }
    state.counters["nodes"] = static_cast<double>(generated.getChannelNodeCount());
}
BENCHMARK(BM_BakeComprehensive)->Arg(72)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BakeComprehensive)->Arg(150)->Iterations(1)->Unit(benchmark::kSecond);

// The routed grids, each made once: baked with full tables, with hub tables only, or left bare.
enum class Routing { Table, Hubs, AStar };

const KRNavData& routedGrid(Routing routing)
{
    static std::map<Routing, KRNavData> grids;
    auto found = grids.find(routing);
    if (found != grids.end()) {
        return found->second;
    }
    KRNavData grid = pipelineGrid(krtest::randomNavRows(9, 72));
    QuietOutput quiet;
    if (routing == Routing::Table) {
        grid.runComprehensivePhases();
    } else if (routing == Routing::Hubs) {
        grid.computeVisibilityGraph();
        grid.identifyHubNodes();
        grid.computeHubAllPairsShortestPath();
        grid.assignNearestHubs();
    }
    return grids.emplace(routing, std::move(grid)).first->second;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> routePairs(const KRNavData& grid)
{
    std::mt19937 random(4);
    std::uniform_int_distribution<int> pick(1, static_cast<int>(grid.getChannelNodeCount()));
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs(256);
    for (auto& pair : pairs) {
        pair = {static_cast<std::uint16_t>(pick(random)), static_cast<std::uint16_t>(pick(random))};
    }
    return pairs;
}

void routeQueries(benchmark::State& state, Routing routing)
{
    const KRNavData& grid = routedGrid(routing);
    const auto pairs = routePairs(grid);
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& [from, to] = pairs[next++ % pairs.size()];
        benchmark::DoNotOptimize(grid.findChannelPath(from, to, 1));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RouteFromFullTable(benchmark::State& state) { routeQueries(state, Routing::Table); }
void BM_RouteThroughHubs(benchmark::State& state) { routeQueries(state, Routing::Hubs); }
void BM_RouteByChannelAStar(benchmark::State& state) { routeQueries(state, Routing::AStar); }
BENCHMARK(BM_RouteFromFullTable);
BENCHMARK(BM_RouteThroughHubs);
BENCHMARK(BM_RouteByChannelAStar);

// The plain alternative: 8-connected A* over walkable cells between the same nodes' cells.
std::size_t plainCellAStar(const KRNavData& grid, int fromX, int fromY, int toX, int toY)
{
    const int width = grid.getWidth();
    std::vector<float> cost(static_cast<std::size_t>(width) * grid.getHeight(), 1e30f);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const auto heuristic = [&](int cell) { return std::hypot(float(cell % width - toX), float(cell / width - toY)); };
    const int start = fromX + fromY * width, goal = toX + toY * width;
    cost[static_cast<std::size_t>(start)] = 0.0f;
    open.emplace(heuristic(start), start);
    std::size_t expanded = 0;
    while (!open.empty()) {
        const int cell = open.top().second;
        open.pop();
        ++expanded;
        if (cell == goal) {
            break;
        }
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = cell % width + dx, y = cell / width + dy;
                if ((dx == 0 && dy == 0) || !(grid.getFlags(x, y) & KRNavData::Walkable)) {
                    continue;
                }
                const float step = (dx != 0 && dy != 0) ? 1.41421356f : 1.0f;
                const auto index = static_cast<std::size_t>(x + y * width);
                if (cost[static_cast<std::size_t>(cell)] + step < cost[index]) {
                    cost[index] = cost[static_cast<std::size_t>(cell)] + step;
                    open.emplace(cost[index] + heuristic(static_cast<int>(index)), static_cast<int>(index));
                }
            }
        }
    }
    return expanded;
}

void BM_PlainCellAStar(benchmark::State& state)
{
    const KRNavData& grid = routedGrid(Routing::AStar);
    const auto pairs = routePairs(grid);
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& [from, to] = pairs[next++ % pairs.size()];
        const KRNavData::ChannelNode& a = *grid.getChannelNode(from);
        const KRNavData::ChannelNode& b = *grid.getChannelNode(to);
        benchmark::DoNotOptimize(plainCellAStar(grid, a.x, a.y, b.x, b.y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCellAStar);
KR_BENCH_RATIO(BM_RouteFromFullTable, BM_PlainCellAStar);
KR_BENCH_RATIO(BM_RouteThroughHubs, BM_PlainCellAStar);
KR_BENCH_RATIO(BM_RouteByChannelAStar, BM_PlainCellAStar);

// 32 open requests whose straight lines are blocked, so that every update spends its whole budget.
void BM_ServiceUpdateWith32Requests(benchmark::State& state)
{
    const std::shared_ptr<BenchMap> made = benchMap(KRMapType::Small);
    QuietOutput quiet;
    KRPathfindingService service(made->map, made->rsc, nullptr, "");
    std::vector<std::uint64_t> open;
    const auto post = [&service](int i) {
        KRPathfindingService::PathRequest request;
        request.start = {200.0f + 110.0f * static_cast<float>(i % 8), 0.0f, 300.0f + 700.0f * static_cast<float>(i / 8)};
        request.goal = request.start + glm::vec3(900.0f, 0.0f, 40.0f);
        request.maxRayDistance = 400.0f;
        request.bodySize = 2.0f;
        request.objectIgnoreSize = 8.0f;
        return service.requestPath(request);
    };
    for (int i = 0; i < 32; ++i) {
        open.push_back(post(i));
    }
    double now = 0.0;
    for (auto _ : state) {
        now += kHeadlessFrameSeconds;
        service.update(now, static_cast<float>(kHeadlessFrameSeconds));
        state.PauseTiming();
        for (int i = 0; i < 32; ++i) {
            if (service.getPathResult(open[static_cast<std::size_t>(i)]).status >= KRPathfindingService::Direction) {
                service.cancelRequest(open[static_cast<std::size_t>(i)]);
                open[static_cast<std::size_t>(i)] = post(i);
            }
        }
        state.ResumeTiming();
    }
    state.counters["frameFraction"] = benchmark::Counter(kHeadlessFrameSeconds,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ServiceUpdateWith32Requests)->Unit(benchmark::kMicrosecond);

} // namespace
