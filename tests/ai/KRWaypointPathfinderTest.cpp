// The waypoint path finder on generated maps.
#include "SteeringFixtureMaps.h"

#include "ai/KRWaypointPathfinder.h"
#include "legacy/assets/V2MapFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Pathfinder = KRWaypointPathfinder;

Pathfinder finderOver(krtest::SteeringTerrain terrain)
{
    krtest::SteeringMap fixture = krtest::makeSteeringMap(terrain);
    return Pathfinder(fixture.map, fixture.rsc);
}

TEST(KRWaypointPathfinder, PathsRoundTheLakeNeverCrossWaterAndEveryLegIsWalkable)
{
    const krtest::SteeringMap lake = krtest::makeSteeringMap(krtest::SteeringTerrain::Lake);
    const Pathfinder finder(lake.map, lake.rsc);
    const glm::vec3 west(800, 128, 1280), east(1800, 128, 1300);
    const Pathfinder::WaypointPath around = finder.generatePath(west, east, 100000, true);
    ASSERT_TRUE(around.valid);
    ASSERT_GE(around.waypoints.size(), 3u) << "the straight line crosses the lake";
    EXPECT_EQ(around.currentIndex, 0);
    EXPECT_EQ(around.createdTime, 0.0);
    for (std::size_t i = 0; i < around.waypoints.size(); ++i) {
        const Pathfinder::Waypoint& w = around.waypoints[i];
        EXPECT_EQ(w.index, static_cast<int>(i));
        EXPECT_EQ(w.position.y, 0.0f);
        if (i == 0) {
            continue;
        }
        // Every leg, sampled at the grid's own spacing, stays on walkable cells.
        const glm::vec3 from = around.waypoints[i - 1].position, to = w.position;
        const int steps = static_cast<int>(glm::length(to - from) / 4.0f);
        for (int k = 1; k <= steps; ++k) {
            const glm::vec3 p = from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps));
            EXPECT_TRUE(finder.isGridCellWalkable(Pathfinder::worldToGrid(p), true)) << p.x << "," << p.z;
            EXPECT_FALSE(lake.map->hasWaterAt(static_cast<int>(p.x / 16.0f), static_cast<int>(p.z / 16.0f)));
        }
    }
    const Pathfinder::WaypointPath through = finder.generatePath(west, east, 100000, false);
    ASSERT_TRUE(through.valid);
    EXPECT_EQ(through.waypoints.size(), 2u) << "ignoring water, one straight leg";
}

TEST(KRWaypointPathfinder, RefusedSearches)
{
    const Pathfinder finder = finderOver(krtest::SteeringTerrain::Flat);
    struct Case {
        glm::vec3 start, goal;
        int maxIterations;
        const char* what;
    };
    const Case cases[] = {
        {{40, 0, 1600}, {2000, 0, 2000}, 100000, "start within four tiles of the edge"},
        {{2000, 0, 2000}, {4050, 0, 2000}, 100000, "goal within four tiles of the far edge"},
        {{-100, 0, 2000}, {2000, 0, 2000}, 100000, "start off the map"},
        {{1000, 0, 1000}, {2000, 0, 2000}, 0, "no iterations: no search"},
        {{1000, 0, 1000}, {3000, 0, 3000}, 10, "too few iterations to reach the goal"},
    };
    for (const Case& c : cases) {
        const Pathfinder::WaypointPath path = finder.generatePath(c.start, c.goal, c.maxIterations, false);
        EXPECT_FALSE(path.valid) << c.what;
        EXPECT_TRUE(path.waypoints.empty()) << c.what;
    }
    const Pathfinder none(nullptr, nullptr);
    EXPECT_FALSE(none.isGridCellWalkable({40, 40}, false));
    EXPECT_FALSE(none.generatePath({1000, 0, 1000}, {1100, 0, 1000}, 1000, false).valid);
}

TEST(KRWaypointPathfinder, OneCellPathAndGridConversions)
{
    const Pathfinder finder = finderOver(krtest::SteeringTerrain::Flat);
    const Pathfinder::WaypointPath here = finder.generatePath({1000, 50, 1001}, {1020, 0, 1010}, 1, false);
    ASSERT_TRUE(here.valid);
    ASSERT_EQ(here.waypoints.size(), 1u);
    EXPECT_EQ(here.waypoints[0].position, glm::vec3(1008, 0, 1008));
    EXPECT_EQ(Pathfinder::worldToGrid({-1, 0, 31.9f}), (Pathfinder::Cell{-1, 0})) << "cells floor";
    EXPECT_EQ(Pathfinder::gridToWorld({2, 3}), glm::vec3(80, 0, 112));
    EXPECT_FLOAT_EQ(Pathfinder::heuristic({0, 0}, {3, 4}), 5.0f);
    // Cell 2 is centred on tile 5 (inside the four-tile border); cell 1 on tile 3 (in it).
    const std::vector<Pathfinder::Cell> corner{{2, 3}, {3, 2}, {3, 3}};
    EXPECT_EQ(finder.getNeighbors({2, 2}, false), corner);
    EXPECT_EQ(finder.getNeighbors({40, 40}, false).size(), 8u);
}

TEST(KRWaypointPathfinder, WalkingAlongComparesTheFullPositionWithWaypointsAtHeightZero)
{
    const Pathfinder finder = finderOver(krtest::SteeringTerrain::Flat);
    Pathfinder::WaypointPath path;
    path.valid = true;
    path.waypoints = {{{100, 0, 100}, 0}, {{200, 0, 100}, 1}};
    struct Case {
        glm::vec3 walker;
        glm::vec3 next;
        int index;
        bool valid;
        const char* what;
    };
    const Case cases[] = {
        {{100, 128, 100}, {100, 0, 100}, 0, true, "over the first waypoint but 128 above it: not reached"},
        {{100, 10, 100}, {200, 0, 100}, 1, true, "within reach: on to the second"},
        {{150, 0, 100}, {200, 0, 100}, 1, true, "on the way"},
        {{199, 0, 100}, {0, 0, 0}, 2, false, "the last reached: the path ends"},
        {{100, 0, 100}, {0, 0, 0}, 2, false, "an ended path gives nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finder.getNextWaypoint(c.walker, path, 32.0f), c.next) << c.what;
        EXPECT_EQ(path.currentIndex, c.index) << c.what;
        EXPECT_EQ(path.valid, c.valid) << c.what;
    }
    Pathfinder::WaypointPath stamped;
    stamped.valid = true;
    stamped.createdTime = 100.0;
    EXPECT_TRUE(Pathfinder::isPathValid(stamped, 110.0, 10.0));
    EXPECT_FALSE(Pathfinder::isPathValid(stamped, 110.5, 10.0)) << "older than maxAge";
    stamped.valid = false;
    EXPECT_FALSE(Pathfinder::isPathValid(stamped, 100.0, 10.0));
}

} // namespace
