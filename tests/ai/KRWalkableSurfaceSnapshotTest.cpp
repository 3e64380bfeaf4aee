#include "ai/KRWalkableSurfaceSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "WalkableGrids.h"

namespace {

using Snapshot = KRWalkableSurfaceSnapshot;

// A flat grid with its trail arrays sized, as painting leaves them.
Snapshot trailedGrid(int side)
{
    Snapshot grid = krtest::flatWalkableGrid(side);
    const std::size_t n = std::size_t(side * side);
    grid.groundTrail.assign(n, 0);
    grid.layer1Trail.assign(n, 0);
    grid.trailRise.assign(n, 0.0f);
    grid.trailJumpIndex.assign(4 * n, -1);
    return grid;
}

void unroutedFlows(Snapshot& grid)
{
    for (auto& modes : grid.flows)
        for (auto& layers : modes)
            for (auto& field : layers) field.assign(std::size_t(grid.cellCount()), Snapshot::kUnrouted);
}

TEST(KRWalkableSurfaceSnapshotTest, CellsRoundHalvesAwayFromZeroAndStopAtTheLastCentre)
{
    const Snapshot grid = trailedGrid(5);
    struct Case {
        const char* what;
        float gx, gz;
        std::int32_t cell;
    } cases[] = {
        {"gx 2.5 selects column 3", 2.5f, 0.0f, 3},
        {"gz 1.5 selects row 2", 0.0f, 1.5f, 10},
        {"gx 2.49 stays in column 2", 2.49f, 0.0f, 2},
        {"the last centre is inside", 4.0f, 4.0f, 24},
        {"width - 1 + 0.4 is outside", 4.4f, 0.0f, -1},
        {"a negative coordinate is outside", -0.1f, 0.0f, -1},
        {"not a number is outside", std::numeric_limits<float>::quiet_NaN(), 0.0f, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.cellIndexAt(c.gx * krtest::kWalkableCell, c.gz * krtest::kWalkableCell), c.cell) << c.what;
}

TEST(KRWalkableSurfaceSnapshotTest, LayerTiesGoHigherForLayerAtAndLowerAlongTheTrail)
{
    Snapshot grid = trailedGrid(5);
    grid.addFloor(0, 10.0f, 1);
    grid.addFloor(0, 20.0f, 2);
    grid.addFloor(1, 10.0f, 1);
    grid.addFloor(1, 20.0f, 2);
    EXPECT_EQ(grid.layerAt(0.0f, 0.0f, 15.0f, 10.0f), 2);
    EXPECT_EQ(grid.layerAt(0.0f, 0.0f, 15.0f, 4.0f), 0) << "nothing within the tolerance is the ground";
    EXPECT_EQ(grid.layerAt(-50.0f, 0.0f, 10.0f, 10.0f), 0);

    grid.markTrail(0, 0);
    grid.markTrail(1, 1);
    grid.markTrail(1, 2);
    EXPECT_EQ(grid.trailStepLayer(0.0f, 0.0f, 0, krtest::kWalkableCell, 0.0f, 15.0f), 1);
    EXPECT_EQ(grid.trailStepLayer(0.0f, 0.0f, 0, krtest::kWalkableCell, 0.0f, 19.0f), 2);
    EXPECT_EQ(grid.trailStepLayer(0.0f, 0.0f, 1, krtest::kWalkableCell, 0.0f, 15.0f), -1) << "the start is not on the trail";
    EXPECT_EQ(grid.trailStepLayer(0.0f, 0.0f, 0, 2 * krtest::kWalkableCell, 0.0f, 0.0f), -1) << "the trail does not lead there";
    grid.markTrail(2, 0);
    EXPECT_EQ(grid.trailStepLayer(0.0f, 0.0f, 0, 2 * krtest::kWalkableCell, 0.0f, 0.0f), 0);
}

TEST(KRWalkableSurfaceSnapshotTest, AddFloorKeepsThreeSortedSurfaces)
{
    struct Case {
        float height;
        int layer;
        float expected[3];
    } cases[] = {
        {21.0f, 2, {10.0f, 21.0f, 30.0f}},
        {25.0f, 2, {10.0f, 25.0f, 30.0f}},
        {29.0f, 3, {10.0f, 20.0f, 29.0f}},
    };
    for (const Case& c : cases) {
        Snapshot grid = trailedGrid(3);
        grid.addFloor(4, 30.0f, 3);
        grid.addFloor(4, 10.0f, 1);
        grid.addFloor(4, 20.0f, 2);
        EXPECT_EQ(grid.addFloor(4, c.height, 9), c.layer) << c.height;
        for (int layer = 1; layer <= 3; ++layer)
            EXPECT_EQ(grid.surfaceHeight(4, layer), c.expected[layer - 1]) << c.height << " layer " << layer;
    }
    Snapshot empty = trailedGrid(3);
    EXPECT_TRUE(empty.upperLayerHeights.empty());
    EXPECT_EQ(empty.addFloor(0, 7.0f, 5), 1);
    EXPECT_EQ(empty.surfaceHeight(0, 1), 7.0f);
    EXPECT_EQ(empty.layer1Ids[0], 5u);
    EXPECT_EQ(empty.addFloor(-1, 7.0f, 5), 1) << "a negative cell changes nothing";
    EXPECT_EQ(empty.addFloor(0, 7.0f, 6), 2) << "an equal height goes above";
    EXPECT_EQ(empty.surfaceId(0, 2), 6u);
}

TEST(KRWalkableSurfaceSnapshotTest, SurfacesJoinUpToTwoUnitsAcrossBodies)
{
    struct Case {
        const char* what;
        float second;
        std::uint32_t secondId;
        bool joins;
    } cases[] = {
        {"3 higher on another body", 13.0f, 2, false},
        {"2 higher on another body", 12.0f, 2, true},
        {"any step down", -40.0f, 2, true},
        {"3 higher on the same body", 13.0f, 1, true},
        {"3 higher onto an inferred surface", 13.0f, Snapshot::kInferredSurface, true},
    };
    for (const Case& c : cases) {
        Snapshot grid = trailedGrid(3);
        grid.addFloor(0, 10.0f, 1);
        grid.addFloor(1, c.second, c.secondId);
        EXPECT_EQ(grid.surfaceJoins(0, 1, 1, 1), c.joins) << c.what;
        EXPECT_EQ(grid.surfaceJoins(0.0f, 0.0f, 1, krtest::kWalkableCell, 0.0f, 1), c.joins) << c.what;
    }
    const Snapshot grid = trailedGrid(3);
    EXPECT_TRUE(grid.surfaceJoins(0.0f, 0.0f, 0, krtest::kWalkableCell, 0.0f, 1)) << "from the ground";
    EXPECT_TRUE(grid.surfaceJoins(0.0f, 0.0f, 1, 500.0f, 0.0f, 1)) << "outside";
}

TEST(KRWalkableSurfaceSnapshotTest, TrailJumpEntriesDecodeToTheJumpsLanding)
{
    Snapshot grid = trailedGrid(5);
    unroutedFlows(grid);
    grid.addFloor(12, 30.0f, 1);
    grid.trailJumps.push_back({7, 0, 12, 1, 30.0f});
    grid.trailJumpIndex[4 * 7 + 0] = 0;
    grid.flow(0, 2, 0)[7] = 224 + 8 * 1;
    Snapshot::RouteStep step;
    ASSERT_TRUE(grid.nextStep(7, 0, 2, step, 0));
    EXPECT_EQ(step.stride, 4);
    EXPECT_TRUE(step.leap);
    EXPECT_EQ(step.cell, 12);
    EXPECT_EQ(step.layer, 1);
    EXPECT_TRUE(step.onSurface);
    EXPECT_FALSE(grid.nextStep(7, 0, 1, step, 0)) << "mode 1 holds no such entry";
    grid.trailJumpIndex[4 * 7 + 0] = 3;
    EXPECT_FALSE(grid.nextStep(7, 0, 2, step, 0)) << "an index past the jumps fails";
}

TEST(KRWalkableSurfaceSnapshotTest, DirectionQueriesRefuseTheGoalAndPointsOnTheirAim)
{
    Snapshot grid = trailedGrid(5);
    unroutedFlows(grid);
    grid.goalCell = 12;
    grid.goalLayer = 0;
    // Entry 0 is one walking step east: cell 11 steps onto the goal, cell 4 (east edge) off the grid.
    grid.flow(0, 0, 0)[11] = 0;
    grid.flow(0, 0, 0)[4] = 0;
    glm::vec2 direction{0.0f};
    std::int32_t aimed = -1;
    ASSERT_TRUE(grid.routeDirection(1 * krtest::kWalkableCell, 2 * krtest::kWalkableCell, 0, direction, 3, 0, 0, &aimed));
    EXPECT_NEAR(direction.x, 1.0f, 1e-5f);
    EXPECT_EQ(aimed, 12);
    EXPECT_FALSE(grid.routeDirection(2 * krtest::kWalkableCell, 2 * krtest::kWalkableCell, 0, direction, 3, 0, 0)) << "on the goal";
    EXPECT_FALSE(grid.routeDirection(4 * krtest::kWalkableCell - 0.3f, 0.0f, 0, direction, 3, 0, 0)) << "within 0.5 of the aim";
    ASSERT_TRUE(grid.routeDirection(4 * krtest::kWalkableCell - 1.0f, 0.0f, 0, direction, 3, 0, 0));
    EXPECT_NEAR(direction.x, 1.0f, 1e-5f);
    EXPECT_FALSE(grid.routeDirection(0.0f, 0.0f, 0, direction, 3, 0, 0)) << "unrouted";

    EXPECT_EQ(grid.nearestRoutedCell(1 * krtest::kWalkableCell, 2 * krtest::kWalkableCell, 0, 2, 0, 0), -1) << "already routed";
    EXPECT_EQ(grid.nearestRoutedCell(2 * krtest::kWalkableCell, 2 * krtest::kWalkableCell, 0, 2, 0, 0), -1) << "the goal itself";
    EXPECT_EQ(grid.nearestRoutedCell(0.0f, 2 * krtest::kWalkableCell, 0, 2, 0, 0), 11);
    grid.markTrail(12, 0);
    EXPECT_EQ(grid.nearestRoutedCell(0.0f, 2 * krtest::kWalkableCell, 0, 2, 0, 0), 12) << "a trail-marked candidate wins";
    EXPECT_EQ(grid.nearestRoutedCell(0.0f, 0.0f, 0, 1, 0, 0), -1) << "nothing routed in reach";
}

TEST(KRWalkableSurfaceSnapshotTest, SmoothedSurfacesBlendTheCornersNearTheReference)
{
    Snapshot grid = trailedGrid(3);
    grid.addFloor(0, 10.0f, 1);
    grid.addFloor(1, 14.0f, 1);
    grid.addFloor(3, 10.0f, 1);
    grid.addFloor(4, 40.0f, 1);   // too far from 10: the corner takes the reference
    EXPECT_FLOAT_EQ(grid.surfaceAt(0.5f * krtest::kWalkableCell, 0.0f, 1), 12.0f);
    EXPECT_FLOAT_EQ(grid.surfaceAt(0.25f * krtest::kWalkableCell, 0.25f * krtest::kWalkableCell, 1), 10.75f);
    EXPECT_EQ(grid.surfaceAt(2 * krtest::kWalkableCell, 2 * krtest::kWalkableCell, 1), Snapshot::kNoSurface);
    EXPECT_FLOAT_EQ(grid.surfaceAtNear(0.0f, 0.0f, 11.0f), 10.0f);
    EXPECT_EQ(grid.surfaceAtNear(2 * krtest::kWalkableCell, 2 * krtest::kWalkableCell, 11.0f), Snapshot::kNoSurface);
    EXPECT_FLOAT_EQ(grid.surfaceNear(0.0f, 0.0f, 13.0f, 5.0f, 1.5f), 14.0f);
    EXPECT_FLOAT_EQ(grid.surfaceNear(0.0f, 0.0f, 13.0f, 5.0f, 0.5f), 10.0f) << "only the own cell within reach";
}

TEST(KRWalkableSurfaceSnapshotTest, CopiesOwnTheirArrays)
{
    Snapshot original = trailedGrid(3);
    original.addFloor(4, 12.0f, 1);
    original.addFloor(4, 24.0f, 2);
    unroutedFlows(original);
    Snapshot copy = original;
    copy.addFloor(4, 36.0f, 3);
    copy.markTrail(4, 2);
    copy.flow(0, 0, 0)[4] = 3;
    copy.terrainHeights[4] = 5.0f;
    EXPECT_EQ(original.surfaceHeight(4, 3), Snapshot::kNoSurface);
    EXPECT_TRUE(original.upperLayerTrail.empty());
    EXPECT_EQ(original.flow(0, 0, 0)[4], Snapshot::kUnrouted);
    EXPECT_EQ(original.terrainHeights[4], 0.0f);
}

} // namespace
