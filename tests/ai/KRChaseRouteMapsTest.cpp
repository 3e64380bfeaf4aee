#include "ai/KRChaseRouteMaps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ChaseSceneRig.h"

namespace {

using Hunter = KRChaseRouteMaps::Hunter;
using Pursuit = KRChaseRouteMaps::Pursuit;

class KRChaseRouteMapsTest : public testing::Test {
protected:
    KRChaseRouteMapsTest()
        : maps({&scene.physics, scene.map.get(), scene.rig.resources().get(), false, [this] { return hunters; },
                [this](std::int32_t id) { return pursuits.count(id) ? pursuits.at(id) : Pursuit{}; }})
    {
        testing::internal::CaptureStdout();
    }
    ~KRChaseRouteMapsTest() override { testing::internal::GetCapturedStdout(); }

    Hunter hunter(std::int32_t id, float dx, float dz, bool onSurface) const
    {
        return {id, scene.at(dx, dz), onSurface, false};
    }

    // Runs frames until the hunter's map has a routed snapshot.
    void untilRouted(std::int32_t id)
    {
        for (int frame = 0; frame < 2000 && !(maps.mapOf(id) && maps.mapOf(id)->current()); ++frame) {
            maps.update(now);
            now += 1.0 / 30.0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    krtest::ChaseSceneRig scene;
    std::vector<Hunter> hunters;
    std::map<std::int32_t, Pursuit> pursuits;
    double now = 0.0;
    KRChaseRouteMaps maps;
};

TEST_F(KRChaseRouteMapsTest, EightHuntersHavePriorityAndChasedOnesJoinWhileThereIsRoom)
{
    for (std::int32_t id = 1; id <= 10; ++id) hunters.push_back(hunter(id, float(id) * 10.0f, 0.0f, true));
    hunters.push_back(hunter(11, 0.0f, 0.0f, false));
    pursuits[11] = {true, false};
    maps.update(now);
    EXPECT_EQ(maps.priority(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(maps.mapOf(10)) << "every listed hunter has a map";

    hunters.erase(hunters.begin() + 7, hunters.begin() + 10);   // seven on surfaces and the chased one
    maps.update(now);
    EXPECT_EQ(maps.priority(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 11}));
    EXPECT_FALSE(maps.mapOf(9)) << "a hunter no longer listed loses his map";
}

TEST_F(KRChaseRouteMapsTest, TheProbingBudgetAlternatesBetweenBuildingMaps)
{
    hunters = {hunter(1, 0.0f, 0.0f, true), hunter(2, 0.0f, 800.0f, true)};
    maps.update(now);
    EXPECT_EQ(maps.mapOf(1)->probedCells(), 192u) << "before any build both priority maps start";
    EXPECT_EQ(maps.mapOf(2)->probedCells(), 192u);
    for (std::size_t frame = 1; frame <= 4; ++frame) {
        maps.update(now);
        EXPECT_EQ(maps.mapOf(1)->probedCells(), 192u * (1 + (frame + 1) / 2)) << frame;
        EXPECT_EQ(maps.mapOf(2)->probedCells(), 192u * (1 + frame / 2)) << frame;
    }
}

TEST_F(KRChaseRouteMapsTest, ASnapshotCoveringThePositionStandsInForAHuntersOwn)
{
    hunters = {hunter(1, 0.0f, 0.0f, true), hunter(2, 0.0f, 900.0f, false)};
    untilRouted(1);
    ASSERT_TRUE(maps.mapOf(1)->current());
    EXPECT_FALSE(maps.mapOf(2)->current());
    EXPECT_EQ(maps.snapshotFor(1, scene.at(0, 0)), maps.mapOf(1)->current());
    EXPECT_EQ(maps.snapshotFor(2, scene.at(100, 100)), maps.mapOf(1)->current()) << "inside hunter 1's grid";
    EXPECT_EQ(maps.snapshotFor(7, scene.at(-200, 250)), maps.mapOf(1)->current()) << "an unknown hunter too";
    EXPECT_FALSE(maps.snapshotFor(2, scene.at(0, 900)));
}

TEST_F(KRChaseRouteMapsTest, DetoursSampleInFiveFramesAndLeaveWithTheirHunter)
{
    hunters = {hunter(1, 0.0f, 0.0f, false)};
    pursuits[1] = {true, true};
    maps.update(now);
    const KRDetourRoute* route = maps.detourRouteOf(1);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->state, KRDetourRoute::Probing);
    int frames = 0;
    while (route->state == KRDetourRoute::Probing && frames < 10) {
        maps.update(now);
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    while (!maps.detourFor(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        maps.update(now);
    }
    EXPECT_EQ(maps.detourFor(1), route->field());

    pursuits.clear();
    maps.update(now + 5.0);
    EXPECT_TRUE(maps.detourRouteOf(1)) << "a ready route outlives a few unwanted frames";
    hunters.clear();
    maps.update(now + 5.1);
    EXPECT_FALSE(maps.detourRouteOf(1));
    EXPECT_FALSE(maps.detourFor(1));
    EXPECT_FALSE(maps.mapOf(1));
    EXPECT_FALSE(maps.snapshotFor(1, scene.at(0, 0)));
}

TEST_F(KRChaseRouteMapsTest, NothingHappensWithoutAWorld)
{
    KRChaseRouteMaps empty({nullptr, scene.map.get(), nullptr, false, [this] { return hunters; }, {}});
    hunters = {hunter(1, 0.0f, 0.0f, true)};
    empty.update(0.0);
    EXPECT_FALSE(empty.mapOf(1));
    EXPECT_FALSE(empty.snapshotFor(1, scene.at(0, 0)));
    EXPECT_FALSE(empty.detourFor(1));
}

} // namespace
