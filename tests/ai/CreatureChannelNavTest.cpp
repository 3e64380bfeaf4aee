// Channel routes and building traversal: the request queue with one request per creature, results
// taken once, paths followed node by node for at most five seconds, requests that outlive their
// session's navigation data, and the building route's reach, goal memory and replanning rhythm.
#include "NavFixtureMaps.h"
#include "ai/KRNavData.h"
#include "support/CreatureMapRig.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"
#include "world/KRStructureFootprint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Path = std::vector<std::uint16_t>;

// A walled corridor of 32 tiles along row 2: channel nodes 1 at tile (2, 2), 3 at (26, 2) and 2 at
// (31, 2), joined 1-3-2; no route tables, so searches go through the queue.
std::shared_ptr<KRNavData> corridor()
{
    const std::string wall(34, '#');
    const std::string open = "#" + std::string(32, '.') + "#";
    return std::make_shared<KRNavData>(krtest::navPipelineGrid({wall, open, open, open, wall}));
}

glm::vec3 tile(float column, float row) { return CreatureMapRig::tileCentre(column, row); }

class CreatureChannelNav : public testing::Test {
protected:
    CreatureChannelNav()
    {
        KRClassicAIController::clearChannelNavQueue();
        rig.load(CreatureTestWorld::Map::Flat);
        creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 2, 2);
        creature->setNavData(nav);
        creature->routeGoal = tile(31, 2);
    }
    ~CreatureChannelNav() override { KRClassicAIController::clearChannelNavQueue(); }

    // Queues the creature's request, serves it and activates the route at now.
    void activate(double now)
    {
        ASSERT_FALSE(creature->tryActivateChannelNav(now));
        KRClassicAIController::processChannelNavQueue(1);
        ASSERT_TRUE(creature->tryActivateChannelNav(now));
    }

    krtest::ScriptedClock clock{100.0};
    CreatureMapRig rig;
    std::shared_ptr<KRNavData> nav = corridor();
    std::unique_ptr<KRClassicAIController> creature;
};

TEST_F(CreatureChannelNav, ACreatureKeepsOneRequestInItsPlaceAndTheQueueServesOneAFrame)
{
    using Request = KRClassicAIController::ChannelNavRequest;
    KRClassicAIController::submitChannelNavRequest({7, 1, 2, 1, nav});
    KRClassicAIController::submitChannelNavRequest({8, 2, 1, 1, nav});
    KRClassicAIController::submitChannelNavRequest({7, 3, 2, 1, nav});
    const std::vector<Request> queued = KRClassicAIController::queuedChannelNavRequests();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].creatureId, 7u);
    EXPECT_EQ(queued[0].from, 3) << "the second request's nodes at the first's place";
    EXPECT_EQ(queued[1].creatureId, 8u);
    KRClassicAIController::processChannelNavQueue(1);
    EXPECT_EQ(KRClassicAIController::queuedChannelNavRequests().size(), 1u);
    Path path;
    EXPECT_FALSE(KRClassicAIController::consumeChannelNavResult(8, path));
    ASSERT_TRUE(KRClassicAIController::consumeChannelNavResult(7, path));
    EXPECT_EQ(path, (Path{3, 2}));
    EXPECT_FALSE(KRClassicAIController::consumeChannelNavResult(7, path)) << "taken once";
    KRClassicAIController::processChannelNavQueue(5);
    EXPECT_TRUE(KRClassicAIController::queuedChannelNavRequests().empty());
    EXPECT_EQ(KRClassicAIController::storedChannelNavResults(), 1u);
}

TEST_F(CreatureChannelNav, APathIsFollowedNodeByNodeToWithinTwoTilesOfItsEnd)
{
    ASSERT_FALSE(creature->tryActivateChannelNav(100.0));
    const auto queued = KRClassicAIController::queuedChannelNavRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].from, 1);
    EXPECT_EQ(queued[0].to, 2);
    EXPECT_EQ(queued[0].width, 1);
    KRClassicAIController::processChannelNavQueue(1);
    ASSERT_TRUE(creature->tryActivateChannelNav(100.0));
    EXPECT_EQ(creature->channelWaypoints, (Path{1, 3, 2}));
    EXPECT_FLOAT_EQ(creature->channelWaypoint.x, tile(2, 2).x);
    const struct {
        glm::vec3 at;
        float waypointX;   // the node headed for afterwards, as its x
        bool active;
    } walk[] = {
        {tile(2, 2), tile(26, 2).x, true},
        {tile(10, 2), tile(26, 2).x, true},
        {tile(24.2f, 2), tile(31, 2).x, true},   // 1.8 tiles short of node 3
        {tile(29.1f, 2), tile(31, 2).x, false},
    };
    for (const auto& step : walk) {
        creature->position = step.at;
        creature->updateChannelNav(101.0);
        EXPECT_EQ(creature->channelNavActive, step.active) << step.at.x;
        if (step.active) {
            EXPECT_FLOAT_EQ(creature->channelWaypoint.x, step.waypointX) << step.at.x;
            EXPECT_FLOAT_EQ(creature->targetPlace.x, step.waypointX) << step.at.x;
        }
    }
    EXPECT_EQ(creature->targetPlace, creature->routeGoal);
    EXPECT_TRUE(creature->channelWaypoints.empty());
}

TEST_F(CreatureChannelNav, RoutesAreDroppedAfterFiveSecondsAndShortOrMissingOnesRefused)
{
    activate(100.0);
    creature->position = tile(10, 2);
    creature->updateChannelNav(105.0);
    EXPECT_TRUE(creature->channelNavActive);
    creature->updateChannelNav(105.01);
    EXPECT_FALSE(creature->channelNavActive);

    KRClassicAIController::submitChannelNavRequest({creature->getUniqueId(), 1, 1, 1, nav});
    KRClassicAIController::processChannelNavQueue(1);
    EXPECT_FALSE(creature->tryActivateChannelNav(106.0)) << "a one-node path";
    EXPECT_EQ(KRClassicAIController::storedChannelNavResults(), 0u) << "consumed all the same";
    EXPECT_FALSE(creature->channelNavActive);

    creature->routeGoal = tile(2, 2);
    EXPECT_FALSE(creature->tryActivateChannelNav(106.0)) << "both ends at one node";
    EXPECT_TRUE(KRClassicAIController::queuedChannelNavRequests().empty());
    creature->setNavData(nullptr);
    EXPECT_FALSE(creature->tryActivateChannelNav(106.0));
}

TEST_F(CreatureChannelNav, RouteTablesAnswerAtOnceWithoutTheQueue)
{
    testing::internal::CaptureStdout();
    nav->computeAllPairsShortestPath();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(nav->hasAllPairsTable());
    EXPECT_TRUE(creature->tryActivateChannelNav(100.0));
    EXPECT_EQ(creature->channelWaypoints, (Path{1, 3, 2}));
    EXPECT_TRUE(KRClassicAIController::queuedChannelNavRequests().empty());
}

TEST_F(CreatureChannelNav, RequestsOutlivingTheirSessionSearchLiveDataAndTheSessionClearsThem)
{
    std::weak_ptr<KRNavData> watched = nav;
    ASSERT_FALSE(creature->tryActivateChannelNav(100.0));
    KRClassicAIController::submitChannelNavRequest({99, 1, 2, 1, nav});
    KRClassicAIController::processChannelNavQueue(1);   // one result stored, one request waiting
    creature.reset();
    nav.reset();   // the session lets go of its navigation data
    EXPECT_FALSE(watched.expired()) << "the waiting request holds it";
    KRClassicAIController::processChannelNavQueue(1);
    Path path;
    ASSERT_TRUE(KRClassicAIController::consumeChannelNavResult(99, path));
    EXPECT_EQ(path, (Path{1, 3, 2}));
    EXPECT_TRUE(watched.expired());
    KRClassicAIController::submitChannelNavRequest({5, 1, 2, 1, corridor()});
    KRClassicAIController::clearChannelNavQueue();
    EXPECT_TRUE(KRClassicAIController::queuedChannelNavRequests().empty());
    EXPECT_EQ(KRClassicAIController::storedChannelNavResults(), 0u);
}

// A building over the whole test area whose next waypoint is a fixed point, counting the plans
// asked of it; its walls block every body while blocked is set.
class WaypointBuilding final : public KRStructureFootprint {
public:
    std::optional<float> floorAt(const glm::vec2&) const override { return 20.0f; }
    bool bodyBlocked(const glm::vec2&, float, float, float) const override { return blocked; }
    std::optional<glm::vec2> nextWaypoint(const glm::vec2&, const glm::vec2&, float, float) const override
    {
        ++plans;
        return via;
    }
    glm::vec2 via{0.0f};
    bool blocked = false;
    mutable int plans = 0;
};

class CreatureBuildingRoute : public testing::Test {
protected:
    CreatureBuildingRoute()
    {
        rig.load(CreatureTestWorld::Map::Flat);
        creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 40, 40);
        creature->position = {640.0f, 20.0f, 640.0f};
        creature->routeGoal = {800.0f, 20.0f, 640.0f};
        building.via = {700.0f, 640.0f};
    }

    krtest::ScriptedClock clock{100.0};
    CreatureMapRig rig;
    WaypointBuilding building;
    krtest::ScopedValue<const KRStructureFootprint*> scoped{KRClassicAIController::s_structure, &building};
    std::unique_ptr<KRClassicAIController> creature;
};

TEST_F(CreatureBuildingRoute, TheReachIsTheWalkingTurnCircle)
{
    EXPECT_NEAR(creature->buildingReach(), 10.25f, 0.01f);
    creature->config.walkSpeed = 0.1f;
    EXPECT_FLOAT_EQ(creature->buildingReach(), 3.0f);
    creature->config.walkSpeed = 10.0f;
    EXPECT_FLOAT_EQ(creature->buildingReach(), 32.0f);
}

TEST_F(CreatureBuildingRoute, ItSteersForTheWaypointAndKeepsAGoalThatJumpsBriefly)
{
    creature->steerThroughBuilding();
    EXPECT_TRUE(creature->followingBuildingRoute);
    EXPECT_NEAR(creature->tgalpha, 3.14159265f / 2.0f, 1e-5f);
    EXPECT_EQ(creature->buildingGoal, glm::vec2(800.0f, 640.0f));
    const struct {
        float goalX;
        float remembered;
        int moves;
    } calls[] = {
        {840.0f, 800.0f, 1}, {840.0f, 800.0f, 2}, {800.0f, 800.0f, 0},   // jumps for two calls and returns
        {840.0f, 800.0f, 1}, {840.0f, 800.0f, 2}, {840.0f, 840.0f, 0},   // stays moved for three
    };
    for (const auto& call : calls) {
        creature->routeGoal.x = call.goalX;
        creature->steerThroughBuilding();
        EXPECT_EQ(creature->buildingGoal.x, call.remembered) << call.goalX;
        EXPECT_EQ(creature->buildingGoalMoves, call.moves) << call.goalX;
    }
    EXPECT_EQ(creature->buildingRouteTime, 100.0) << "the replaced goal forced a plan";
    creature->routeGoal = glm::vec3(0.0f);
    creature->targetPlace = {900.0f, 0.0f, 640.0f};
    creature->steerThroughBuilding();
    creature->steerThroughBuilding();
    creature->steerThroughBuilding();
    EXPECT_EQ(creature->buildingGoal.x, 900.0f) << "without a route goal the target place is the goal";
}

TEST_F(CreatureBuildingRoute, CreatureFifteenReplansEveryThreeSecondsOrSoonerWhenTheWayIsBlocked)
{
    creature->uniqueId = 15;
    creature->steerThroughBuilding();
    ASSERT_EQ(building.plans, 1);
    ASSERT_TRUE(creature->buildingPointValid);
    ASSERT_FALSE(creature->buildingPointIsGoal);
    const struct {
        double at;
        bool blocked;
        int plans;
    } frames[] = {
        {100.29, true, 1}, {100.3, true, 2},          // blocked: after 0.29375 s
        {101.0, false, 2}, {103.29, false, 2}, {103.31, false, 3},   // clear: every 3 s
    };
    for (const auto& frame : frames) {
        clock.set(frame.at);
        building.blocked = frame.blocked;
        creature->steerThroughBuilding();
        EXPECT_EQ(building.plans, frame.plans) << frame.at;
    }
    creature->position = {695.0f, 20.0f, 640.0f};   // within reach of the point: plans at once
    creature->steerThroughBuilding();
    EXPECT_EQ(building.plans, 4);
    EXPECT_EQ(creature->previousBuildingPoint, glm::vec2(700.0f, 640.0f));
}

} // namespace
