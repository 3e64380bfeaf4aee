// A chasing creature on hand-made walkable-surface snapshots: the route heading and its reversal
// filter, the straight run for the goal, the hunter beyond reach, hops and their flight, the route
// changes ahead, the long way round over a detour field, and the vision steering's choice of cone.
#include "ai/KRDetourField.h"
#include "ai/KRHeading.h"
#include "support/CreatureMapRig.h"
#include "support/ScriptedClock.h"
#include "WalkableGrids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Snapshot = KRWalkableSurfaceSnapshot;
using Step = Snapshot::RouteStep;

constexpr int kSide = 9;
constexpr std::int32_t kCentre = 4 * kSide + 4;   // the cell the creature stands on
constexpr float kCell = krtest::kWalkableCell;

std::uint8_t flowEntry(int direction, int stride = 1, int layer = 0, bool leap = false)
{
    return std::uint8_t((stride - 1) * 64 + (leap ? 32 : 0) + layer * 8 + direction);
}

// A grid of kSide cells around the creature's place, every flow unrouted; the hunter on a deck
// that is routed, so the straight run and the beyond-reach rule stay out of the way.
Snapshot gridAround(const glm::vec3& place)
{
    Snapshot grid = krtest::flatWalkableGrid(kSide);
    grid.originX = place.x - 4.0f * kCell;
    grid.originZ = place.z - 4.0f * kCell;
    for (auto& modes : grid.flows)
        for (auto& layers : modes)
            for (auto& field : layers) field.assign(std::size_t(grid.cellCount()), Snapshot::kUnrouted);
    grid.goalOnSurface = true;
    grid.goalCell = kSide * kSide - 1;
    grid.goalLayer = 1;
    for (auto& classes : grid.routedCounts) classes.fill(1);
    return grid;
}

// The creature's route table: mode 1 (it hops but is not measured narrow enough to climb), class 0.
std::vector<std::uint8_t>& ownFlow(Snapshot& grid, int layer = 0) { return grid.flow(0, 1, layer); }

class CreatureSurfaceRoute : public testing::Test {
protected:
    CreatureSurfaceRoute()
    {
        rig.load(CreatureTestWorld::Map::Flat);
        creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 40, 40);
        creature->state = AIState::ACTIVE;
        creature->phase = AIPhase::RUN;
        creature->body.width = 0.0f;
        faceEast();
    }

    void faceEast()
    {
        creature->alpha = creature->tgalpha = KRHeading::kPi / 2.0f;
        creature->lookDirection = {1.0f, 0.0f};
    }

    void give(const Snapshot& grid) { creature->surfaceSnapshot = std::make_shared<const Snapshot>(grid); }

    Step step(std::int32_t cell, int stride, bool onSurface = false, int layer = 0) const
    {
        Step made;
        made.cell = cell;
        made.stride = stride;
        made.onSurface = onSurface;
        made.layer = layer;
        made.leap = true;
        return made;
    }

    krtest::ScriptedClock clock{100.0};
    CreatureMapRig rig;
    std::unique_ptr<KRClassicAIController> creature;
};

TEST_F(CreatureSurfaceRoute, TheRouteSetsTheHeadingAndAFlipIsIgnoredForTwoSeconds)
{
    Snapshot east = gridAround(creature->position);
    std::fill(ownFlow(east).begin(), ownFlow(east).end(), flowEntry(0));
    Snapshot west = gridAround(creature->position);
    std::fill(ownFlow(west).begin(), ownFlow(west).end(), flowEntry(4));
    creature->tgalpha = 0.0f;
    give(east);
    creature->steerAlongSurfaceRoute();
    EXPECT_TRUE(creature->followingSurfaceRoute);
    EXPECT_NEAR(creature->tgalpha, KRHeading::kPi / 2.0f, 1e-5f);
    give(west);
    const struct {
        double at;
        float heading;
    } frames[] = {{101.0, KRHeading::kPi / 2.0f}, {101.99, KRHeading::kPi / 2.0f}, {102.0, 1.5f * KRHeading::kPi}};
    for (const auto& frame : frames) {
        clock.set(frame.at);
        creature->steerAlongSurfaceRoute();
        EXPECT_NEAR(creature->tgalpha, frame.heading, 1e-5f) << "at " << frame.at;
    }
}

TEST_F(CreatureSurfaceRoute, OnTheGroundWithAClearStraightWayTheCreatureKeepsItsOwnHeading)
{
    Snapshot grid = gridAround(creature->position);
    grid.goalOnSurface = false;
    grid.goalLayer = 0;
    std::fill(ownFlow(grid).begin(), ownFlow(grid).end(), flowEntry(1));   // north-east, 45° off the goal
    give(grid);
    creature->routeGoal = creature->position + glm::vec3(60.0f, 0.0f, 0.0f);
    creature->tgalpha = 1.0f;
    creature->steerAlongSurfaceRoute();
    EXPECT_FALSE(creature->followingSurfaceRoute);
    EXPECT_FLOAT_EQ(creature->tgalpha, 1.0f);
    ownFlow(grid)[kCentre + 2] = Snapshot::kUnrouted;   // the second probe's cell
    give(grid);
    creature->steerAlongSurfaceRoute();
    EXPECT_TRUE(creature->followingSurfaceRoute) << "a probe on an unrouted cell";
    EXPECT_NEAR(creature->tgalpha, KRHeading::kPi / 4.0f, 1e-4f);
}

TEST_F(CreatureSurfaceRoute, AHunterOnADeckNoRouteReachesIsBeyondReachWithOneLine)
{
    Snapshot grid = gridAround(creature->position);
    grid.routedCounts[1][0] = 0;
    grid.debug = true;
    give(grid);
    testing::internal::CaptureStdout();
    creature->steerAlongSurfaceRoute();
    creature->steerAlongSurfaceRoute();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(creature->beyondReach);
    EXPECT_FALSE(creature->followingSurfaceRoute);
    const std::string line = "[WalkableRoute] TestAGGRESSIVE_PREDATOR finds the hunter beyond its reach (mode 1, class 0)\n";
    ASSERT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find(line, out.find(line) + 1), std::string::npos) << "one line per snapshot";
}

TEST_F(CreatureSurfaceRoute, HopsStartWithinTheSpanAndAheadOnly)
{
    const struct {
        const char* what;
        float cellsAway;
        int stride;
        glm::vec2 look;
        AIPhase phase;
        bool hops;
    } cases[] = {
        {"2.9 cells on a span-3 step", 2.9f, 3, {1, 0}, AIPhase::RUN, true},
        {"3.8 cells on a span-3 step", 3.8f, 3, {1, 0}, AIPhase::RUN, false},
        {"beside the landing", 0.05f, 1, {1, 0}, AIPhase::RUN, false},
        {"facing 30° away", 1.0f, 1, {0.5f, 0.866f}, AIPhase::RUN, false},
        {"while eating", 1.0f, 1, {1, 0}, AIPhase::EAT, false},
    };
    const Snapshot grid = gridAround(creature->position);
    const glm::vec3 start = creature->position;
    for (const auto& c : cases) {
        give(grid);
        creature->hopActive = false;
        creature->phase = c.phase;
        creature->lookDirection = c.look;
        const glm::vec2 landing = grid.cellCentre(kCentre + 3);
        creature->position = {landing.x - c.cellsAway * kCell, start.y, landing.y};
        creature->considerHop(step(kCentre + 3, c.stride));
        EXPECT_EQ(creature->hopActive, c.hops) << c.what;
    }
}

TEST_F(CreatureSurfaceRoute, HopTimesFollowTheJumpSpeedWithinTheirBoundsAndArcHighEnough)
{
    Snapshot grid = gridAround(creature->position);
    grid.terrainHeights.assign(std::size_t(grid.cellCount()), creature->position.y);
    const struct {
        const char* what;
        float jumpSpeed;
        std::int32_t cell;
        int stride;
        float offset;   // the creature's place before the cell centre's, along x
        float duration;
    } cases[] = {
        {"16 units at jump speed 3", 3.0f, kCentre + 2, 2, 0.0f, 16.0f / 48.0f},
        {"2 units", 3.0f, kCentre + 1, 1, 6.0f, 0.3f},
        {"a link of four cells at jump speed 1", 1.0f, kCentre + 4, 4, 0.0f, 1.2f},
    };
    const glm::vec3 start = creature->position;
    for (const auto& c : cases) {
        give(grid);
        creature->hopActive = false;
        creature->position = start + glm::vec3(c.offset, 0.0f, 0.0f);
        creature->config.jumpSpeed = c.jumpSpeed;
        creature->considerHop(step(c.cell, c.stride));
        ASSERT_TRUE(creature->hopActive) << c.what;
        EXPECT_NEAR(creature->hopDuration, c.duration, 1e-4f) << c.what;
        EXPECT_GE(creature->hopArcHeight, 6.0f * creature->config.scale) << c.what;
    }
}

TEST_F(CreatureSurfaceRoute, AHopOntoADeckFliesItsArcAndLandsRunningOnTheDeck)
{
    Snapshot grid = gridAround(creature->position);
    const float deck = creature->position.y + 10.0f;
    grid.addFloor(kCentre + 2, deck, 7);
    give(grid);
    const glm::vec3 start = creature->position;
    creature->considerHop(step(kCentre + 2, 2, true, 1));
    ASSERT_TRUE(creature->hopActive);
    EXPECT_EQ(creature->currentAnimation, "JUMP");
    EXPECT_FLOAT_EQ(creature->hopArcHeight, std::max(6.0f, 0.5f * 10.0f + 4.0f));
    creature->advanceHop(0.5 * creature->hopDuration);
    EXPECT_NEAR(creature->position.x, start.x + 8.0f, 1e-3f);
    EXPECT_NEAR(creature->position.y, start.y + 5.0f + creature->hopArcHeight, 1e-3f) << "the linear half plus the arc's top";
    creature->advanceHop(0.6 * creature->hopDuration);
    EXPECT_FALSE(creature->hopActive);
    EXPECT_EQ(creature->position, creature->hopEnd);
    EXPECT_FLOAT_EQ(creature->position.y, deck);
    EXPECT_TRUE(creature->onSurface);
    EXPECT_EQ(creature->surfaceLayer, 1);
    EXPECT_EQ(creature->surfaceHoldFrames, 30);
    EXPECT_EQ(creature->currentAnimation, "RUN");
    EXPECT_TRUE(creature->animationLooping);
}

TEST_F(CreatureSurfaceRoute, RouteChangesWithinFourStepsAreHopsLayersAndTurnsOfTwoOctants)
{
    const struct {
        const char* what;
        std::vector<std::uint8_t> entries;   // along the path from the creature's cell
        bool changes;
    } cases[] = {
        {"east, north-east, then north", {flowEntry(0), flowEntry(1), flowEntry(2), flowEntry(2)}, true},
        {"one octant either way of east", {flowEntry(0), flowEntry(1), flowEntry(7), flowEntry(0)}, false},
        {"a hop third", {flowEntry(0), flowEntry(0), flowEntry(0, 1, 0, true), flowEntry(0)}, true},
        {"onto a deck second", {flowEntry(0), flowEntry(0, 1, 1)}, true},
        {"the route ends after two", {flowEntry(0), flowEntry(0)}, false},
    };
    for (const auto& c : cases) {
        Snapshot grid = gridAround(creature->position);
        std::int32_t cell = kCentre;
        for (const std::uint8_t entry : c.entries) {
            ownFlow(grid)[std::size_t(cell)] = entry;
            const int direction = entry & 7;
            cell += Snapshot::kDx[std::size_t(direction)] + Snapshot::kDz[std::size_t(direction)] * kSide;
        }
        give(grid);
        EXPECT_EQ(creature->routeChangesLayerWithin(4), c.changes) << c.what;
    }
    EXPECT_FALSE(creature->routeChangesLayerWithin(0));
}

TEST_F(CreatureSurfaceRoute, WithoutARouteTheCreatureHeadsForTheNearestRoutedCellThenTheDetour)
{
    Snapshot grid = gridAround(creature->position);
    ownFlow(grid)[kCentre + 3 * kSide] = flowEntry(2);   // three cells north
    give(grid);
    creature->steerAlongSurfaceRoute();
    EXPECT_EQ(creature->routeCell, kCentre + 3 * kSide);
    EXPECT_NEAR(creature->tgalpha, 0.0f, 1e-5f);
    EXPECT_EQ(creature->longWayRound.state, KRLongWayRound::IDLE);
    give(gridAround(creature->position));   // nothing routed
    creature->routeCell = -1;
    creature->steerAlongSurfaceRoute();
    EXPECT_EQ(creature->longWayRound.state, KRLongWayRound::PROBING);
    EXPECT_FALSE(creature->followingSurfaceRoute);
}

TEST(KRLongWayRound, ProbesRestsSixSecondsAndFollowsADetourThatAnswers)
{
    KRLongWayRound way;
    const glm::vec2 place{160.0f, 160.0f};   // tile (10, 10)
    EXPECT_FALSE(way.step(0.0, nullptr, place));
    EXPECT_EQ(way.state, KRLongWayRound::PROBING);
    EXPECT_FALSE(way.step(3.0, nullptr, place));
    EXPECT_EQ(way.state, KRLongWayRound::PROBING) << "three seconds of probing";
    EXPECT_FALSE(way.step(3.1, nullptr, place));
    EXPECT_EQ(way.state, KRLongWayRound::RESTING);
    EXPECT_DOUBLE_EQ(way.restUntil, 9.1);
    EXPECT_FALSE(way.step(9.0, nullptr, place));
    way.settle();
    EXPECT_EQ(way.state, KRLongWayRound::RESTING) << "a rest runs to its end";

    KRDetourField silent;
    silent.shape(30, 30, 3, 16.0f);   // far from the place: no direction
    KRLongWayRound quiet;
    EXPECT_FALSE(quiet.step(0.0, &silent, place));
    EXPECT_EQ(quiet.state, KRLongWayRound::RESTING) << "a field without an answer rests at once";

    KRDetourField field;
    field.shape(12, 10, 4, 16.0f);
    field.passable.assign(field.passable.size(), 1);
    KRDetourField::route(field);
    const auto direction = way.step(9.2, &field, place);
    ASSERT_TRUE(direction);
    EXPECT_EQ(way.state, KRLongWayRound::FOLLOWING);
    EXPECT_DOUBLE_EQ(way.retryAt, 10.2);
    EXPECT_NEAR(direction->x, 1.0f, 1e-5f) << "toward the goal two tiles east";
    EXPECT_TRUE(way.wantsDetour());
}

TEST(CreatureVisionSteering, TurnsFullyToAClearConeAndLeavesAClearViewAlone)
{
    constexpr float kTile = 16.0f;
    const float alpha = 1.0f;
    const float clearest = alpha + 45.0f * KRHeading::kDegree;
    std::vector<float> asked;
    const auto cones = [&](float straightClear, bool blocked) {
        return [&, straightClear, blocked](float heading) {
            asked.push_back(heading);
            KRClassicAIController::VisionCone cone;
            const bool plusForty = std::fabs(heading - (alpha + 40.0f * KRHeading::kDegree)) < 1e-4f;
            cone.minClear = std::fabs(heading - alpha) < 1e-6f ? straightClear : plusForty ? 2.0f * kTile : 0.5f * kTile;
            cone.averageClear = cone.minClear;
            cone.anyBlocked = blocked;
            cone.bestHeading = plusForty ? clearest : heading;
            return cone;
        };
    };
    EXPECT_FALSE(KRClassicAIController::visionSteeredHeading(alpha, alpha + 0.1f, kTile, cones(2.0f * kTile, false)));
    EXPECT_EQ(asked.size(), 1u);
    asked.clear();
    const auto steered = KRClassicAIController::visionSteeredHeading(alpha, alpha + 0.1f, kTile, cones(0.5f * kTile, true));
    ASSERT_TRUE(steered);
    EXPECT_NEAR(*steered, clearest, 1e-5f) << "factor 1 with the straight cone clear for half a tile";
    const std::vector<float> order{alpha, alpha + 20 * KRHeading::kDegree, alpha - 20 * KRHeading::kDegree,
                                   alpha + 40 * KRHeading::kDegree};
    ASSERT_EQ(asked.size(), order.size()) << "the wanted side first, stopping at the clear cone";
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_NEAR(asked[i], order[i], 1e-5f) << i;
}

TEST(CreatureVisionSteering, OneCreatureAHalfSecondPassesTheThrottle)
{
    const double start = KRClassicAIController::s_lastVisionSteeringTime.load() + 1000.0;
    EXPECT_TRUE(KRClassicAIController::claimVisionSteering(start));
    EXPECT_FALSE(KRClassicAIController::claimVisionSteering(start));
    EXPECT_FALSE(KRClassicAIController::claimVisionSteering(start + 0.49));
    EXPECT_TRUE(KRClassicAIController::claimVisionSteering(start + 0.5));
}

} // namespace
