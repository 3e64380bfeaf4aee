// Trail painting and flow routing on small hand-made grids.
#include "ai/KRWalkableSurfaceMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "WalkableGrids.h"


namespace {

using Map = KRWalkableSurfaceMap;
using Snapshot = KRWalkableSurfaceSnapshot;

Snapshot plainGrid(int side)
{
    return krtest::flatWalkableGrid(side);
}

std::int32_t at(const Snapshot& grid, int column, int row)
{
    return row * grid.width + column;
}

glm::vec3 centre(int column, int row, float y = 0.0f)
{
    return {float(column) * krtest::kWalkableCell, y, float(row) * krtest::kWalkableCell};
}

void addDeck(Snapshot& grid, int c0, int r0, int c1, int r1, float height, std::uint32_t id)
{
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) grid.addFloor(at(grid, c, r), height, id);
}

bool routed(const Snapshot& grid, int clearance, int mode, int layer, std::int32_t cell)
{
    return grid.flow(clearance, mode, layer)[std::size_t(cell)] != Snapshot::kUnrouted;
}

std::size_t routedEntries(const Snapshot& grid, int clearance, int mode)
{
    std::size_t count = 0;
    for (int layer = 0; layer < 4; ++layer) {
        const auto& field = grid.flow(clearance, mode, layer);
        count += std::size_t(std::count_if(field.begin(), field.end(), [](std::uint8_t e) { return e != 255; }));
    }
    return count;
}

Map::TrailSample sample(int column, int row, float y, bool onSurface, bool jumping = false)
{
    return {float(column) * krtest::kWalkableCell, float(row) * krtest::kWalkableCell, y, onSurface, jumping};
}

TEST(KRWalkableSurfaceRoutingTest, GoalsDecideWhichClassesAreRouted)
{
    struct Case {
        const char* what;
        glm::vec3 goal;
        bool onSurface;
        bool classRouted[3];
    } cases[] = {
        {"a goal outside the grid", {-100.0f, 0.0f, 0.0f}, false, {false, false, false}},
        {"a goal on the ground", centre(4, 1), false, {true, true, true}},
        {"a goal on a deck of clearance 1", centre(4, 5, 4.0f), true, {true, true, false}},
    };
    for (const Case& c : cases) {
        Snapshot grid = plainGrid(11);
        addDeck(grid, 2, 4, 8, 6, 4.0f, 1);   // three rows: the middle row has clearance 1
        const std::int32_t layer = Map::route(grid, c.goal, c.onSurface, {});
        EXPECT_EQ(layer, c.onSurface ? 1 : 0) << c.what;
        for (int v = 0; v < 3; ++v) {
            for (int mode = 0; mode < 3; ++mode)
                EXPECT_EQ(routedEntries(grid, v, mode) > 0, c.classRouted[v]) << c.what << " class " << v << " mode " << mode;
        }
        if (!c.classRouted[0]) {
            EXPECT_EQ(grid.goalCell, -1) << c.what;
        }
    }
}

TEST(KRWalkableSurfaceRoutingTest, CleaningPrunesPlanksFillsHolesAndKeepsTrodSurfaces)
{
    Snapshot plank = plainGrid(7);
    addDeck(plank, 2, 2, 3, 2, 1.0f, 1);
    Snapshot trodPlank = plank;
    Map::computeFlow(plank, at(plank, 5, 5), 0);
    EXPECT_EQ(plank.surfaceHeight(at(plank, 2, 2), 1), Snapshot::kNoSurface) << "a plank 1 above the terrain";
    Map::route(trodPlank, centre(5, 5), false, {sample(2, 2, 1.0f, true), sample(3, 2, 1.0f, true)});
    EXPECT_EQ(trodPlank.surfaceHeight(at(trodPlank, 2, 2), 1), 1.0f) << "the hunter walked on it";

    Snapshot hole = plainGrid(7);
    addDeck(hole, 1, 1, 5, 5, 10.0f, 1);
    hole.setSurface(at(hole, 3, 3), 1, Snapshot::kNoSurface, 0);
    hole.setSurface(at(hole, 4, 3), 1, 11.0f, 1);
    hole.setSurface(at(hole, 2, 3), 1, 10.0f, 1);
    Map::computeFlow(hole, at(hole, 0, 0), 0);
    EXPECT_FLOAT_EQ(hole.surfaceHeight(at(hole, 3, 3), 1), 10.5f);
}

TEST(KRWalkableSurfaceRoutingTest, TheTrailAllowsHigherStepsThanTheGroundRules)
{
    struct Case {
        const char* what;
        float rise;
        bool trail;
        float trailRise;
        bool routed;
    } cases[] = {
        {"7 up along the trail", 7.0f, true, 0.0f, true},
        {"7 up off the trail", 7.0f, false, 0.0f, false},
        {"9 up along the trail", 9.0f, true, 0.0f, false},
        {"20 up into a cell the trail rose 20 into", 20.0f, true, 20.0f, true},
        {"21 up into a cell the trail rose 20 into", 21.0f, true, 20.0f, false},
    };
    for (const Case& c : cases) {
        Snapshot grid = plainGrid(9);
        addDeck(grid, 1, 1, 3, 3, 10.0f, 1);
        addDeck(grid, 4, 1, 6, 3, 10.0f + c.rise, 2);
        Map::paintTrail(grid, {});
        if (c.trail) {
            grid.markTrail(at(grid, 3, 2), 1);
            grid.markTrail(at(grid, 4, 2), 1);
            grid.trailRise[std::size_t(at(grid, 4, 2))] = c.trailRise;
        }
        Map::computeFlow(grid, at(grid, 5, 2), 1);
        EXPECT_EQ(routed(grid, 0, 0, 1, at(grid, 3, 2)), c.routed) << c.what;
    }
}

TEST(KRWalkableSurfaceRoutingTest, LeapsAndTrailJumpsOnlyInTheRicherModes)
{
    Snapshot grid = plainGrid(13);
    addDeck(grid, 6, 4, 10, 8, 30.0f, 1);   // a roof 30 above the ground: no walk, no leap reaches it
    const std::vector<Map::TrailSample> trail{
        sample(2, 6, 0.0f, false), sample(3, 6, 0.0f, false), sample(4, 6, 10.0f, false, true),
        sample(5, 6, 25.0f, false, true), sample(7, 6, 30.0f, true), sample(8, 6, 30.0f, true)};
    const std::int32_t layer = Map::route(grid, centre(8, 6, 30.0f), true, trail);
    ASSERT_EQ(layer, 1);
    ASSERT_EQ(grid.trailJumps.size(), 1u);
    EXPECT_EQ(grid.trailJumps[0].fromCell, at(grid, 3, 6));
    EXPECT_EQ(grid.trailJumps[0].toCell, at(grid, 7, 6));
    EXPECT_FLOAT_EQ(grid.trailJumps[0].rise, 30.0f);
    for (int mode = 0; mode < 3; ++mode) {
        for (int l = 0; l < 4; ++l) {
            for (std::uint8_t entry : grid.flow(0, mode, l)) {
                if (entry == 255) continue;
                if (mode == 0) {
                    EXPECT_TRUE((entry & 32) == 0 && entry / 64 == 0) << int(entry);
                }
                if (mode < 2) {
                    EXPECT_LT(entry, 192) << "mode " << mode;
                }
            }
        }
    }
    EXPECT_FALSE(routed(grid, 0, 0, 0, at(grid, 2, 6)));
    EXPECT_FALSE(routed(grid, 0, 1, 0, at(grid, 2, 6)));
    EXPECT_EQ(grid.flow(0, 2, 0)[std::size_t(at(grid, 3, 6))], 224 + 8);
    EXPECT_TRUE(routed(grid, 0, 2, 0, at(grid, 0, 0))) << "the whole ground leads to the take-off";

    Snapshot tooHigh = plainGrid(13);
    addDeck(tooHigh, 6, 4, 10, 8, 70.0f, 1);
    std::vector<Map::TrailSample> high = trail;
    for (Map::TrailSample& s : high) s.y = s.onSurface ? 70.0f : s.y;
    Map::route(tooHigh, centre(8, 6, 70.0f), true, high);
    ASSERT_EQ(tooHigh.trailJumps.size(), 1u);
    EXPECT_FALSE(routed(tooHigh, 0, 2, 0, at(tooHigh, 3, 6))) << "a rise above 64 is not followed";
}

TEST(KRWalkableSurfaceRoutingTest, SteepGroundIsRoutedButAvoided)
{
    Snapshot grid = plainGrid(7);
    grid.steep[std::size_t(at(grid, 2, 3))] = 1;
    Map::computeFlow(grid, at(grid, 3, 3), 0);
    EXPECT_TRUE(routed(grid, 0, 0, 0, at(grid, 2, 3)));
    Snapshot::RouteStep step;
    ASSERT_TRUE(grid.nextStep(at(grid, 1, 3), 0, 0, step, 0));
    EXPECT_NE(step.cell, at(grid, 2, 3)) << "the detour round the steep cell is cheaper";
}

TEST(KRWalkableSurfaceRoutingTest, PaintingMarksFootfallsLeapsAndStopsAtATrailingLeap)
{
    struct Case {
        const char* what;
        std::vector<Map::TrailSample> trail;
        std::size_t jumps;
        float paintedAt36;   // surface painted in the air over cell (3, 6), or none
        bool groundAt16;
    } cases[] = {
        {"a rise of 30 from a deck onto a roof",
         {sample(1, 6, 10.0f, true), sample(2, 6, 20.0f, false, true), sample(3, 6, 35.0f, false, true),
          sample(4, 6, 40.0f, true)},
         1, Snapshot::kNoSurface, false},
        {"a rise of 20 paints the leap onto interpolated surfaces",
         {sample(1, 6, 10.0f, true), sample(2, 6, 14.0f, false, true), sample(3, 6, 24.0f, false, true),
          sample(5, 6, 30.0f, true)},
         0, 10.0f + 0.5f * 20.0f, false},
        {"a trail ending in the air stops there",
         {sample(1, 6, 10.0f, true), sample(2, 6, 20.0f, false, true), sample(3, 6, 35.0f, false, true)}, 0,
         Snapshot::kNoSurface, false},
        {"ground next to a surface footfall is painted",
         {sample(1, 6, 0.0f, false), sample(2, 6, 4.0f, true)}, 0, Snapshot::kNoSurface, true},
    };
    for (const Case& c : cases) {
        Snapshot grid = plainGrid(9);
        Map::paintTrail(grid, c.trail);
        EXPECT_EQ(grid.trailJumps.size(), c.jumps) << c.what;
        EXPECT_FLOAT_EQ(grid.surfaceHeight(at(grid, 3, 6), 1), c.paintedAt36) << c.what;
        EXPECT_EQ(grid.trailMarked(at(grid, 1, 6), 0), c.groundAt16) << c.what;
    }
}

TEST(KRWalkableSurfaceRoutingTest, TheTrailSpacesFootfallsAndDropsTheOldest)
{
    Map map(Map::Dependencies{});
    map.recordTrail({0.0f, 0.0f, 0.0f}, false, false);
    map.recordTrail({3.0f, 0.0f, 0.0f}, false, false);
    EXPECT_EQ(map.trail().size(), 1u) << "within 4 units with the same flags";
    map.recordTrail({3.0f, 0.0f, 0.0f}, false, true);
    EXPECT_EQ(map.trail().size(), 2u) << "a different jumping flag";
    for (int k = 2; k < 768; ++k) map.recordTrail({float(k) * 5.0f, 0.0f, 0.0f}, false, false);
    ASSERT_EQ(map.trail().size(), 768u);
    map.recordTrail({10000.0f, 0.0f, 0.0f}, false, false);
    EXPECT_EQ(map.trail().size(), 577u);
    EXPECT_FLOAT_EQ(map.trail().back().x, 10000.0f);
}

TEST(KRWalkableSurfaceRoutingTest, TrailSeedsSkipEntriesThatAreNotFiveNumbers)
{
    const auto seeded = Map::parseTrailSeed("1,2,3,1,0;a,b,c,d,e;4,5,6,0,1");
    ASSERT_EQ(seeded.size(), 2u);
    EXPECT_FLOAT_EQ(seeded[0].x, 1.0f);
    EXPECT_FLOAT_EQ(seeded[0].y, 2.0f);
    EXPECT_FLOAT_EQ(seeded[0].z, 3.0f);
    EXPECT_TRUE(seeded[0].onSurface);
    EXPECT_TRUE(seeded[1].jumping);
    EXPECT_TRUE(Map::parseTrailSeed(nullptr).empty());
    EXPECT_TRUE(Map::parseTrailSeed("").empty());
}

TEST(KRWalkableSurfaceRoutingTest, SteepStepsSpreadOnlyFromTheTerrain)
{
    Snapshot grid = plainGrid(5);
    grid.terrainHeights[std::size_t(at(grid, 2, 2))] = 10.0f;   // 1.25 cells a cell: past tan 50°
    Map::markSteepSteps(grid);
    EXPECT_TRUE(grid.steep[std::size_t(at(grid, 1, 2))]);
    EXPECT_TRUE(grid.steep[std::size_t(at(grid, 2, 2))]);
    EXPECT_FALSE(grid.steep[std::size_t(at(grid, 1, 1))]) << "10 over a diagonal stays below the limit";
    EXPECT_FALSE(grid.steep[std::size_t(at(grid, 0, 2))]);
}

} // namespace
