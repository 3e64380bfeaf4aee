// The channel graph over the skeleton and the routes over it: corridor nodes and edges, bounded
// A*, and the bake's full and hub route tables checked against a plain Dijkstra.
#include "NavFixtureMaps.h"
#include "ai/KRNavData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <random>

namespace {

using krtest::navPipelineGrid;
using testing::HasSubstr;
using Path = KRNavData::Path;

// Rows of a walled 3-wide corridor from x = 1 to x = length: its middle row is a skeleton line
// of length − 2 cells.
std::vector<std::string> corridorRows(int length)
{
    const std::string wall(static_cast<std::size_t>(length + 2), '#');
    const std::string open = "#" + std::string(static_cast<std::size_t>(length), '.') + "#";
    return {wall, open, open, open, wall};
}

std::vector<std::pair<int, int>> nodeCells(const KRNavData& grid)
{
    std::vector<std::pair<int, int>> cells;
    for (std::size_t id = 1; id <= grid.getChannelNodeCount(); ++id) {
        const KRNavData::ChannelNode* node = grid.getChannelNode(static_cast<std::uint16_t>(id));
        cells.emplace_back(node->x, node->y);
    }
    return cells;
}

TEST(NavDataChannels, ThirtyCellCorridorCutsAtTwentyFourAndJoinsEndsThroughTheMiddle)
{
    const KRNavData grid = navPipelineGrid(corridorRows(32));
    EXPECT_EQ(grid.getStats().skeletonTiles, 30);
    EXPECT_EQ(nodeCells(grid), (std::vector<std::pair<int, int>>{{2, 2}, {31, 2}, {26, 2}}));
    ASSERT_EQ(grid.getChannelEdgeCount(), 2u);
    EXPECT_EQ(*grid.getChannelEdge(0), (KRNavData::ChannelEdge{1, 3, 24, 2}));
    EXPECT_EQ(*grid.getChannelEdge(1), (KRNavData::ChannelEdge{2, 3, 5, 2}));
    EXPECT_EQ(grid.getChannelEdge(2), nullptr);
    EXPECT_EQ(grid.getChannelNode(0), nullptr);
    EXPECT_EQ(grid.getChannelNode(4), nullptr);
    EXPECT_EQ(grid.getChannelNode(3)->x, 26);
    EXPECT_EQ(grid.getChannelNode(3)->edges, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(grid.findChannelPath(1, 2, 1), (Path{1, 3, 2}));
    EXPECT_EQ(grid.findChannelPath(1, 2, 3), Path{}) << "width 2 edges are too narrow for width 3";
    EXPECT_EQ(grid.findChannelPath(0, 2, 1), Path{});
    EXPECT_EQ(grid.getNearestChannelNode(5, 1), 1);
    EXPECT_EQ(grid.getNearestChannelNode(0, 0), 0) << "a wall cell that holds no node";
}

TEST(NavDataChannels, JunctionsAreKeyNodesAndDiagonalsLink)
{
    // A T: a horizontal corridor with a branch down from its middle.
    std::vector<std::string> rows(20, std::string(25, '#'));
    for (int x = 1; x <= 23; ++x) {
        for (int y = 1; y <= 3; ++y) {
            rows[y][x] = '.';
        }
    }
    for (int y = 4; y <= 18; ++y) {
        for (int x = 11; x <= 13; ++x) {
            rows[y][x] = '.';
        }
    }
    const KRNavData tee = navPipelineGrid(rows);
    const auto cells = nodeCells(tee);
    int junctions = 0;
    for (int y = 1; y < 19; ++y) {
        for (int x = 1; x < 24; ++x) {
            if (!tee.isSkeleton(x, y)) {
                continue;
            }
            int neighbours = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    neighbours += (dx != 0 || dy != 0) && tee.isSkeleton(x + dx, y + dy) ? 1 : 0;
                }
            }
            const bool node = std::find(cells.begin(), cells.end(), std::pair{x, y}) != cells.end();
            if (neighbours != 2) {
                EXPECT_TRUE(node) << x << "," << y << " with " << neighbours << " skeleton neighbours";
            }
            junctions += neighbours >= 3 ? 1 : 0;
        }
    }
    EXPECT_GT(junctions, 0);

    // A diagonal band: its skeleton steps corner to corner.
    std::vector<std::string> band(30, std::string(30, '#'));
    for (int i = 1; i < 29; ++i) {
        for (int d = -2; d <= 2; ++d) {
            if (i + d >= 1 && i + d <= 28) {
                band[static_cast<std::size_t>(i)][static_cast<std::size_t>(i + d)] = '.';
            }
        }
    }
    const KRNavData diagonal = navPipelineGrid(band);
    ASSERT_GE(diagonal.getChannelNodeCount(), 2u);
    ASSERT_GE(diagonal.getChannelEdgeCount(), 1u);
    const KRNavData::ChannelEdge& edge = *diagonal.getChannelEdge(0);
    const auto* a = diagonal.getChannelNode(edge.nodeA);
    const auto* b = diagonal.getChannelNode(edge.nodeB);
    EXPECT_EQ(std::abs(a->x - b->x), std::abs(a->y - b->y)) << "the edge runs along the diagonal";
    EXPECT_EQ(edge.length, std::abs(a->x - b->x)) << "one step per diagonal cell";
}

TEST(NavDataChannels, PathsToItselfAndAcrossDisconnectedGraphs)
{
    const KRNavData blocks = navPipelineGrid(krtest::nodeBlockRows(6, 3, 2));
    ASSERT_EQ(blocks.getChannelNodeCount(), 6u);
    EXPECT_EQ(blocks.getChannelEdgeCount(), 0u);
    EXPECT_EQ(blocks.findChannelPath(5, 5, 9), (Path{5}));
    EXPECT_EQ(blocks.findChannelPath(0, 5, 1), Path{});
    EXPECT_EQ(blocks.findChannelPath(1, 6, 1), Path{}) << "no route between separate blocks";
    EXPECT_EQ(blocks.getMaxZigzagAmplitude(1, 1), 0.5f) << "no zigzag field";
}

TEST(NavDataChannels, NearestNodesReachThirtyTwoKingMoves)
{
    // A 3 × 3 room (its centre the only node) opening into a one-cell passage eastward.
    std::vector<std::string> rows(5, std::string(64, '#'));
    for (int y = 1; y <= 3; ++y) {
        rows[static_cast<std::size_t>(y)].replace(1, 3, "...");
    }
    rows[2].replace(4, 58, std::string(58, '.'));
    const KRNavData grid = navPipelineGrid(rows);
    ASSERT_EQ(grid.getChannelNodeCount(), 1u);
    EXPECT_EQ(grid.getNearestChannelNode(34, 2), 1) << "32 king moves from the node";
    EXPECT_EQ(grid.getNearestChannelNode(35, 2), 0) << "33 king moves";
    EXPECT_EQ(grid.getNearestChannelNode(10, 1), 0) << "a wall cell";
}

// The reference: Dijkstra over the channel graph's edges (cheapest edge of each pair).
std::vector<float> referenceCosts(const KRNavData& grid, std::uint16_t from)
{
    const std::size_t n = grid.getChannelNodeCount();
    std::vector<std::vector<std::pair<std::uint16_t, float>>> adjacent(n + 1);
    for (std::size_t i = 0; i < grid.getChannelEdgeCount(); ++i) {
        const KRNavData::ChannelEdge& edge = *grid.getChannelEdge(static_cast<std::uint16_t>(i));
        adjacent[edge.nodeA].emplace_back(edge.nodeB, edge.length);
        adjacent[edge.nodeB].emplace_back(edge.nodeA, edge.length);
    }
    std::vector<float> cost(n + 1, std::numeric_limits<float>::infinity());
    using Entry = std::pair<float, std::uint16_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[from] = 0.0f;
    open.emplace(0.0f, from);
    while (!open.empty()) {
        const auto [distance, node] = open.top();
        open.pop();
        if (distance > cost[node]) {
            continue;
        }
        for (const auto& [other, length] : adjacent[node]) {
            if (distance + length < cost[other]) {
                cost[other] = distance + length;
                open.emplace(cost[other], other);
            }
        }
    }
    return cost;
}

// The cost of a path that follows real edges from start to goal, or −1 when it does not.
float chainCost(const KRNavData& grid, const Path& path, std::uint16_t from, std::uint16_t to)
{
    if (path.empty() || path.front() != from || path.back() != to) {
        return -1.0f;
    }
    float total = 0.0f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        float best = std::numeric_limits<float>::infinity();
        for (const std::uint16_t index : grid.getChannelNode(path[i])->edges) {
            const KRNavData::ChannelEdge& edge = *grid.getChannelEdge(index);
            if ((edge.nodeA == path[i] && edge.nodeB == path[i + 1]) || (edge.nodeB == path[i] && edge.nodeA == path[i + 1])) {
                best = std::min(best, static_cast<float>(edge.length));
            }
        }
        if (!std::isfinite(best)) {
            return -1.0f;
        }
        total += best;
    }
    return total;
}

TEST(NavDataRoutes, TableAStarAndHubAnswersOnSeededRandomMaps)
{
    for (const unsigned seed : {7u, 19u, 2024u}) {
        SCOPED_TRACE(seed);
        KRNavData table = navPipelineGrid(krtest::randomNavRows(seed, 40));
        KRNavData hubs = navPipelineGrid(krtest::randomNavRows(seed, 40));
        const std::size_t n = table.getChannelNodeCount();
        ASSERT_GT(n, 12u) << "nodes";

        // Before the bake: A* answers are chains of real edges.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(1, static_cast<int>(n));
        int astarRoutes = 0;
        for (int i = 0; i < 60; ++i) {
            const auto from = static_cast<std::uint16_t>(pick(random)), to = static_cast<std::uint16_t>(pick(random));
            const Path path = table.findChannelPath(from, to, 1);
            if (!path.empty()) {
                EXPECT_GE(chainCost(table, path, from, to), 0.0f) << from << " -> " << to;
                ++astarRoutes;
            }
        }
        EXPECT_GT(astarRoutes, 0);

        testing::internal::CaptureStdout();
        ASSERT_TRUE(table.runComprehensivePhases());
        hubs.computeZigzagClearanceField();
        hubs.computeVisibilityGraph();
        hubs.identifyHubNodes();
        hubs.computeHubAllPairsShortestPath();
        hubs.assignNearestHubs();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(table.hasAllPairsTable());
        ASSERT_TRUE(hubs.hasHubRouting());
        EXPECT_FALSE(hubs.hasAllPairsTable());

        int hubRoutes = 0;
        for (int i = 0; i < 60; ++i) {
            const auto from = static_cast<std::uint16_t>(pick(random)), to = static_cast<std::uint16_t>(pick(random));
            const float reference = referenceCosts(table, from)[to];
            const Path path = table.findChannelPath(from, to, 1);
            if (std::isfinite(reference)) {
                EXPECT_EQ(chainCost(table, path, from, to), reference) << from << " -> " << to;
            } else {
                EXPECT_TRUE(path.empty());
            }
            const Path hubPath = hubs.findChannelPath(from, to, 1);
            if (!hubPath.empty()) {
                EXPECT_GE(chainCost(hubs, hubPath, from, to), 0.0f) << "hub route " << from << " -> " << to;
                ++hubRoutes;
            }
        }
        EXPECT_GT(hubRoutes, 0);
    }
}

TEST(NavDataRoutes, FourThousandNodesTakeTheFullTableAndOneMoreTakesHubs)
{
    struct ThresholdCase {
        int nodes;
        bool fullTable;
        const char* line;
    };
    const ThresholdCase cases[] = {
        {4000, true, "  All-pairs table: 4000x4000 nodes\n"},
        {4001, false,
         "[NavData] Node count 4001 exceeds full all-pairs threshold (4000). Full table would require 122 MB.\n"
         "[NavData] Using hub-based hierarchical routing instead.\n"},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.nodes);
        KRNavData grid = navPipelineGrid(krtest::nodeBlockRows(c.nodes, 81, 50));
        ASSERT_EQ(grid.getChannelNodeCount(), static_cast<std::size_t>(c.nodes));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(grid.runComprehensivePhases());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_THAT(log, HasSubstr(c.line));
        EXPECT_EQ(grid.hasAllPairsTable(), c.fullTable);
        EXPECT_TRUE(grid.isComprehensive());
    }
}

TEST(NavDataRoutes, ShortcutsSpanAtMost128CellsOfWideEnoughOpenGround)
{
    // A straight corridor 5 cells wide and 200 long, pinched to one cell at x = 150.
    std::vector<std::string> rows(7, std::string(202, '#'));
    for (int y = 1; y <= 5; ++y) {
        rows[static_cast<std::size_t>(y)].replace(1, 200, std::string(200, '.'));
    }
    for (const int y : {1, 2, 4, 5}) {
        rows[static_cast<std::size_t>(y)][150] = '#';
    }
    KRNavData grid = navPipelineGrid(rows);
    const std::size_t corridorEdges = grid.getChannelEdgeCount();
    testing::internal::CaptureStdout();
    grid.computeVisibilityGraph();
    testing::internal::GetCapturedStdout();
    ASSERT_GT(grid.getChannelEdgeCount(), corridorEdges) << "open ground gets shortcuts";
    for (std::size_t i = corridorEdges; i < grid.getChannelEdgeCount(); ++i) {
        const KRNavData::ChannelEdge& edge = *grid.getChannelEdge(static_cast<std::uint16_t>(i));
        const KRNavData::ChannelNode& from = *grid.getChannelNode(edge.nodeA);
        const KRNavData::ChannelNode& to = *grid.getChannelNode(edge.nodeB);
        const int a = from.x, b = to.x;
        EXPECT_LE(std::abs(a - b), 128) << "shortcut " << a << " - " << b;
        EXPECT_FALSE(std::min(a, b) < 150 && std::max(a, b) > 150) << "across the pinch " << a << " - " << b;
        EXPECT_GE(edge.width, 2);
        EXPECT_EQ(edge.length, static_cast<int>(std::hypot(float(a - b), float(from.y - to.y))));
    }
}

TEST(NavDataRoutes, ZigzagFieldFollowsTheNarrowestClearanceInItsWindow)
{
    // An open field with one blocked column at x = 3: cell (10, 10) sees clearance 3 at x = 6 … 
    std::vector<std::string> rows(30, std::string(30, '.'));
    for (auto& row : rows) {
        row[3] = '#';
    }
    KRNavData grid = navPipelineGrid(rows);
    testing::internal::CaptureStdout();
    grid.computeZigzagClearanceField();
    testing::internal::GetCapturedStdout();
    // (12, 12): the window reaches x = 6 (clearance 3), no blocked cell inside it.
    EXPECT_EQ(grid.getMaxZigzagAmplitude(12, 12), 153.0f / 512.0f);
    EXPECT_EQ(grid.getMaxZigzagAmplitude(12, 3), 0.0f) << "within six cells of the map edge";
    EXPECT_EQ(grid.getMaxZigzagAmplitude(3, 12), 0.0f) << "a blocked cell";
    EXPECT_EQ(grid.getMaxZigzagAmplitude(-1, 0), 0.5f);
}

} // namespace
