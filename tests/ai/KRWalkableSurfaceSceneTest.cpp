// Walkable surface maps over world-object boxes in a real physics world on a generated map.
#include "ai/KRWalkableSurfaceMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ChaseSceneRig.h"
#include "support/ScopedEnvironment.h"

namespace {

using Map = KRWalkableSurfaceMap;
using Snapshot = KRWalkableSurfaceSnapshot;

// One probed and routed snapshot of the scene, shared by the tests that only route copies of it.
class KRWalkableSurfaceSceneTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_scene = new krtest::ChaseSceneRig();
        Map surfaces(s_scene->dependencies());
        double now = 0.0;
        testing::internal::CaptureStdout();
        s_buildFrames = krtest::ChaseSceneRig::buildAround(surfaces, s_scene->at(0, 0), false, now);
        testing::internal::GetCapturedStdout();
        s_built = surfaces.current();
    }
    static void TearDownTestSuite()
    {
        s_built.reset();
        delete s_scene;
        s_scene = nullptr;
    }

    static Snapshot routedCopy(const glm::vec3& goal, bool onSurface, const std::vector<Map::TrailSample>& trail)
    {
        Snapshot copy = *s_built;
        Map::route(copy, goal, onSurface, trail);
        return copy;
    }

    static krtest::ChaseSceneRig* s_scene;
    static int s_buildFrames;
    static std::shared_ptr<const Snapshot> s_built;
};

krtest::ChaseSceneRig* KRWalkableSurfaceSceneTest::s_scene = nullptr;
int KRWalkableSurfaceSceneTest::s_buildFrames = 0;
std::shared_ptr<const Snapshot> KRWalkableSurfaceSceneTest::s_built;

struct Chase {
    bool reached = false;
    bool trailJump = false;
    bool leaped = false;
};

// A creature that runs along routeDirection and takes leaps and trail jumps as nextStep names them.
Chase chase(const Snapshot& grid, glm::vec2 p, int mode, int clearance)
{
    Chase result;
    int layer = 0;
    for (int tick = 0; tick < 800; ++tick) {
        const std::int32_t cell = grid.cellIndexAt(p.x, p.y);
        if (cell < 0) return result;
        if (cell == grid.goalCell && layer == grid.goalLayer) {
            result.reached = true;
            return result;
        }
        Snapshot::RouteStep step;
        if (!grid.nextStep(cell, layer, mode, step, clearance)) return result;
        if (step.leap) {
            result.leaped = true;
            result.trailJump = result.trailJump || grid.flow(clearance, mode, layer)[std::size_t(cell)] >= 192;
            p = grid.cellCentre(step.cell);
            layer = step.layer;
            continue;
        }
        glm::vec2 direction{0.0f};
        if (!grid.routeDirection(p.x, p.y, layer, direction, 3, mode, clearance)) {
            const glm::vec2 toward = grid.cellCentre(step.cell) - p;
            direction = toward / std::max(0.001f, std::hypot(toward.x, toward.y));
        }
        const float height = grid.nodeHeight(cell, layer);
        p += direction * 2.0f;
        const std::int32_t next = grid.cellIndexAt(p.x, p.y);
        if (next != cell) layer = next == step.cell ? step.layer : grid.layerAt(p.x, p.y, height, 5.0f);
    }
    return result;
}

TEST_F(KRWalkableSurfaceSceneTest, AFullBuildTakes23FramesAndKeepsTheTopThreeStackedDecks)
{
    EXPECT_EQ(s_buildFrames, 23);
    ASSERT_TRUE(s_built);
    const Snapshot& grid = *s_built;
    EXPECT_EQ(grid.width, 65);
    EXPECT_FLOAT_EQ(grid.cellSize, 8.0f);
    const std::int32_t stack = grid.cellIndexAt(s_scene->at(0, -40).x, s_scene->at(0, -40).z);
    const float ground = s_scene->origin.y;
    EXPECT_NEAR(grid.surfaceHeight(stack, 1), ground + 24.0f, 0.1f);
    EXPECT_NEAR(grid.surfaceHeight(stack, 2), ground + 36.0f, 0.1f);
    EXPECT_NEAR(grid.surfaceHeight(stack, 3), ground + 48.0f, 0.1f);
    const std::int32_t deck = grid.cellIndexAt(s_scene->at(32, 0).x, s_scene->at(32, 0).z);
    EXPECT_NEAR(grid.surfaceHeight(deck, 1), ground + 4.0f, 0.1f);
    EXPECT_NE(grid.layer1Ids[std::size_t(deck)], grid.layer1Ids[std::size_t(stack)]);
    const std::int32_t open = grid.cellIndexAt(s_scene->at(-16, 40).x, s_scene->at(-16, 40).z);
    EXPECT_EQ(grid.surfaceHeight(open, 1), Snapshot::kNoSurface);
}

TEST_F(KRWalkableSurfaceSceneTest, OnlyTheTrailJumpModeReachesTheHunterOnTheRoof)
{
    const Snapshot grid = routedCopy(s_scene->at(32, 32, krtest::ChaseSceneRig::kRoofRise), true,
                                     s_scene->hunterTrail());
    ASSERT_EQ(grid.goalLayer, 1);
    ASSERT_EQ(grid.trailJumps.size(), 1u);
    EXPECT_GT(grid.trailJumps[0].rise, 24.0f);
    const glm::vec2 start{s_scene->at(-24, -8).x, s_scene->at(-24, -8).z};
    struct Case {
        int mode, clearance;
        bool reaches;
    } cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {2, 1, false}};
    for (const Case& c : cases) {
        const Chase run = chase(grid, start, c.mode, c.clearance);
        EXPECT_EQ(run.reached, c.reaches) << "mode " << c.mode << " class " << c.clearance;
        EXPECT_EQ(run.trailJump, c.reaches) << "mode " << c.mode << " class " << c.clearance;
        if (c.mode == 0) {
            EXPECT_FALSE(run.leaped);
        }
    }
}

TEST_F(KRWalkableSurfaceSceneTest, AHunterOnANarrowDeckLeavesTheWidestClassUnrouted)
{
    const glm::vec3 hunter = s_scene->at(-40, 0, krtest::ChaseSceneRig::kDeckRise);
    const Snapshot grid = routedCopy(hunter, true, {});
    ASSERT_EQ(grid.goalLayer, 1);
    EXPECT_EQ(grid.clearanceOf(grid.goalCell, 1), 1);
    const glm::vec2 start{s_scene->at(-24, -40).x, s_scene->at(-24, -40).z};
    EXPECT_TRUE(chase(grid, start, 0, 0).reached);
    const auto routedOnDeck = [&](int clearance) {
        const auto& field = grid.flow(clearance, 0, 1);
        return std::count_if(field.begin(), field.end(), [](std::uint8_t e) { return e != Snapshot::kUnrouted; });
    };
    EXPECT_GT(routedOnDeck(1), 0) << "the middle of the deck routes class 1";
    EXPECT_EQ(routedOnDeck(2), 0);
    EXPECT_EQ(grid.routedCounts[0][2], 0);
    EXPECT_EQ(grid.routedCounts[2][2], 0);
}

TEST_F(KRWalkableSurfaceSceneTest, OnlyTheTrailLetsACreatureStepUpSeven)
{
    // A 7-unit rise from the east deck onto a raised block beside it, then the same along the trail.
    Snapshot grid = *s_built;
    const auto cellAt = [&](float dx, float dz) { return grid.cellIndexAt(s_scene->at(dx, dz).x, s_scene->at(dx, dz).z); };
    const float deck = grid.surfaceHeight(cellAt(48, 0), 1);
    for (float dz = -16; dz <= 16; dz += 8) grid.setSurface(cellAt(56, dz), 1, deck + 7.0f, 99);
    const glm::vec3 goal = s_scene->at(56, 0, krtest::ChaseSceneRig::kDeckRise + 7.0f);
    Snapshot off = grid;
    Map::route(off, goal, true, {});
    EXPECT_EQ(off.flow(0, 0, 1)[std::size_t(cellAt(48, 0))], Snapshot::kUnrouted);
    const glm::vec3 from = s_scene->at(48, 0, krtest::ChaseSceneRig::kDeckRise);
    Map::route(grid, goal, true, {{from.x, from.z, from.y, true, false}, {goal.x, goal.z, goal.y, true, false}});
    EXPECT_NE(grid.flow(0, 0, 1)[std::size_t(cellAt(48, 0))], Snapshot::kUnrouted);
}

// A routing that waits while held.
struct RoutingGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    std::atomic<int> started{0};

    std::function<void()> hook()
    {
        return [this] {
            ++started;
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return !held; });
        };
    }
    void hold(bool value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = value;
        }
        changed.notify_all();
    }
};

TEST(KRWalkableSurfaceMapLifeTest, MovesReRouteOrRebuildAndRequestsCollapse)
{
    krtest::ChaseSceneRig scene;
    RoutingGate gate;
    auto dependencies = scene.dependencies();
    dependencies.beforeRouting = gate.hook();
    Map surfaces(dependencies);
    double now = 0.0;
    testing::internal::CaptureStdout();
    krtest::ChaseSceneRig::buildAround(surfaces, scene.at(0, 0), false, now);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(surfaces.current());
    const auto first = surfaces.current();

    surfaces.update(scene.at(-40, 0), false, false, now, true, 192);
    EXPECT_FALSE(surfaces.building()) << "40 units re-routes without a rebuild";
    EXPECT_TRUE(surfaces.routingInFlight());
    krtest::ChaseSceneRig::waitForRouting(surfaces, scene.at(-40, 0), false, now);
    EXPECT_NE(surfaces.current(), first);
    EXPECT_EQ(surfaces.current()->centreX, first->centreX);

    gate.hold(true);
    const int before = gate.started;
    surfaces.update(scene.at(-16, 0), false, false, now, true, 0);
    surfaces.update(scene.at(-8, 0), false, false, now, true, 0);
    surfaces.update(scene.at(0, 8), false, false, now, true, 0);
    gate.hold(false);
    krtest::ChaseSceneRig::waitForRouting(surfaces, scene.at(0, 8), false, now);
    EXPECT_EQ(gate.started - before, 2) << "two cell changes during a routing make one more";
    const glm::vec3 last = scene.at(0, 8);
    EXPECT_EQ(surfaces.current()->goalCell, surfaces.current()->cellIndexAt(last.x, last.z));

    surfaces.update(scene.at(49, 0), false, false, now, true, 0);
    EXPECT_TRUE(surfaces.building()) << "49 units starts a new build";
}

TEST(KRWalkableSurfaceMapLifeTest, AMapIsForgottenAfterTenSecondsUnused)
{
    krtest::ChaseSceneRig scene;
    Map surfaces(scene.dependencies());
    double now = 0.0;
    testing::internal::CaptureStdout();
    krtest::ChaseSceneRig::buildAround(surfaces, scene.at(0, 0), false, now);
    testing::internal::GetCapturedStdout();
    const double lastActive = now;
    surfaces.update(scene.at(0, 0), false, false, lastActive, true, 0);
    surfaces.update(scene.at(0, 0), false, false, lastActive + 9.9, false, 0);
    EXPECT_TRUE(surfaces.current());
    surfaces.update(scene.at(0, 0), false, false, lastActive + 10.1, false, 0);
    EXPECT_FALSE(surfaces.current());
    EXPECT_FALSE(surfaces.building());
    surfaces.update(scene.at(0, 0), true, false, lastActive + 10.2, false, 0);
    EXPECT_TRUE(surfaces.building()) << "the next active update starts a new build";
}

TEST(KRWalkableSurfaceMapLifeTest, DestroyingAMapWaitsForItsRouting)
{
    krtest::ChaseSceneRig scene;
    RoutingGate gate;
    gate.hold(true);
    auto dependencies = scene.dependencies();
    dependencies.beforeRouting = gate.hook();
    std::atomic<bool> released{false};
    std::thread releaser;
    {
        Map surfaces(dependencies);
        double now = 0.0;
        testing::internal::CaptureStdout();
        while (!surfaces.routingInFlight()) {
            surfaces.update(scene.at(0, 0), true, false, now, true, 192);
            now += 1.0 / 30.0;
        }
        while (gate.started == 0) std::this_thread::yield();
        surfaces.update(scene.at(0, 0), true, false, now, true, 192);
        EXPECT_FALSE(surfaces.current()) << "nothing is current before the first routing ends";
        EXPECT_FALSE(surfaces.building()) << "the build being routed covers the hunter";
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            released = true;
            gate.hold(false);
        });
    }
    EXPECT_TRUE(released) << "the destructor returned before the routing ended";
    releaser.join();
    testing::internal::GetCapturedStdout();
}

TEST(KRWalkableSurfaceMapLifeTest, EnvironmentSwitchesSeedTheTrailAndTurnOnDiagnostics)
{
    krtest::ChaseSceneRig scene;
    krtest::ScopedEnvironment environment;
    environment.set("KR_WALKABLE_DEBUG", "");
    environment.set("KR_TRAIL_SEED", "1,2,3,1,0;x,y,z,1,1;4,5,6,0,1");
    Map surfaces(scene.dependencies());
    testing::internal::CaptureStdout();
    surfaces.update(scene.at(0, 0), true, false, 0.0, false, 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Map::s_debug);
    Map::s_debug = false;
    EXPECT_NE(log.find("[WalkableSurfaces] trail seeded with 2 footfalls\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[WalkableSurfaces] build around ("), std::string::npos) << log;
    ASSERT_EQ(surfaces.trail().size(), 3u);
    EXPECT_FLOAT_EQ(surfaces.trail()[1].z, 6.0f);
}

} // namespace

namespace {

TEST(KRWalkableSurfaceMapLifeTest, DiagnosticsDrawTheRoutedMapAndSumItUp)
{
    krtest::ChaseSceneRig scene;
    auto dependencies = scene.dependencies();
    dependencies.debug = true;
    Map surfaces(dependencies);
    double now = 0.0;
    testing::internal::CaptureStdout();
    krtest::ChaseSceneRig::buildAround(surfaces, scene.at(0, 0), false, now);
    const std::string log = testing::internal::GetCapturedStdout();
    Map::s_debug = false;
    EXPECT_NE(log.find("[WalkableSurfaces] map (north up, origin 384,384, cell 8, goal layer 0):\n"), std::string::npos);
    std::size_t rows = 0;
    for (std::size_t at = log.find("[WalkableSurfaces]   "); at != std::string::npos;
         at = log.find("[WalkableSurfaces]   ", at + 1)) {
        const std::string row = log.substr(at + 21, log.find('\n', at) - at - 21);
        if (row.size() == 65 && row.find_first_not_of("G#x:,Ss.o") == std::string::npos) ++rows;
    }
    EXPECT_EQ(rows, 65u);
    EXPECT_NE(log.find("[WalkableSurfaces]   cell "), std::string::npos) << "sweep hits are logged";
    EXPECT_NE(log.find("[WalkableSurfaces] 65x65 cells around (640, 640): "), std::string::npos);
    EXPECT_NE(log.find("goal on the ground (layer 0), routed from "), std::string::npos);
}

} // namespace
