// Flight from danger: the flee route planner's runs and choice, aiming a flight on land and in
// water, and a water-avoiding creature fleeing a hunter along a lake shore.
#include "ai/KRAIDebugWindow.h"
#include "ai/KRFleeRoutePlanner.h"
#include "ai/KRHeading.h"
#include "legacy/assets/V2MapFile.h"
#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"
#include "support/ScriptedStructureFootprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

nlohmann::json debuggedRecord(BehaviorType type, const std::string& name)
{
    nlohmann::json record = CreatureTestWorld::record(type);
    record["name"] = name;
    record["DEBUG"] = true;
    return record;
}

bool logged(const std::string& name, const std::string& text)
{
    const auto messages = KRAIDebugWindow::getOrCreateInstance(name + "_ClassicAI")->messages();
    return std::any_of(messages.begin(), messages.end(), [&](const AIDebugMessage& m) { return m.text == text; });
}

KRFleeRoutePlanner::Ground flatGround(std::function<bool(float, float)> blocked)
{
    return {[](float, float) { return 0.0f; }, std::move(blocked), [](float, float) { return false; }};
}

TEST(CreatureFlee, RunsStopAtBlockedGroundTooSteepAClimbOrASteepGentleDescent)
{
    KRFleeRoutePlanner::Params params;
    params.lookAhead = 100.0f;
    const glm::vec3 start{0.0f}, east{1.0f, 0.0f, 0.0f};
    const struct {
        std::function<float(float, float)> height;
        std::function<bool(float, float)> blocked;
        std::function<bool(float, float)> steep;
        float run;
        const char* what;
    } rows[] = {
        {[](float, float) { return 0.0f; }, [](float, float) { return false; }, [](float, float) { return false; },
         100.0f, "open ground: the whole look-ahead"},
        {[](float, float) { return 0.0f; }, [](float x, float) { return x > 30.0f; }, [](float, float) { return false; },
         24.0f, "blocked beyond 30: the last half-tile point before it"},
        {[](float x, float) { return x > 40.0f ? 10.0f : 0.0f; }, [](float, float) { return false; },
         [](float, float) { return false; }, 40.0f, "a 10-unit step up in 8 is steeper than 40 degrees"},
        {[](float x, float) { return -x * 0.1f; }, [](float, float) { return false; },
         [](float x, float) { return x > 60.0f; }, 56.0f, "steep ground on a gentle descent"},
        {[](float x, float) { return -x * 1.0f; }, [](float, float) { return false; },
         [](float, float) { return true; }, 100.0f, "a 45-degree descent is not gentle: steepness is not asked"},
        {[](float, float) { return 0.0f; }, [](float, float) { return true; }, [](float, float) { return false; }, 0.0f,
         "the first point blocked"},
    };
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(KRFleeRoutePlanner::runDistanceAlong({row.height, row.blocked, row.steep}, params, start, east),
                        row.run)
            << row.what;
    }
}

TEST(CreatureFlee, ThePreviousFlightBreaksATieBetweenEqualHeadings)
{
    KRFleeRoutePlanner::Params params;
    params.rayCount = 4;
    // Headings along z (the wanted one and its opposite) are blocked; +x and -x run free.
    const auto ground = flatGround([](float x, float) { return std::fabs(x) < 1.0f; });
    const glm::vec3 wanted{0.0f, 0.0f, 1.0f};
    const struct {
        glm::vec3 previous;
        float x;
    } rows[] = {{glm::vec3(0.0f), 1.0f}, {{-1.0f, 0.0f, 0.0f}, -1.0f}, {{1.0f, 0.0f, 0.0f}, 1.0f}, {{-0.4f, 0.0f, 0.0f}, 1.0f}};
    for (const auto& row : rows) {
        const KRFleeRoutePlanner::Result chosen = KRFleeRoutePlanner::choose(ground, params, glm::vec3(0.0f), wanted, row.previous);
        EXPECT_TRUE(chosen.found);
        EXPECT_FALSE(chosen.first);
        EXPECT_NEAR(chosen.direction.x, row.x, 1e-5f) << row.previous.x;
    }
    const auto nowhere = flatGround([](float, float) { return true; });
    const KRFleeRoutePlanner::Result none = KRFleeRoutePlanner::choose(nowhere, params, glm::vec3(0.0f), wanted, {});
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.direction, wanted);
    EXPECT_EQ(none.run, 0.0f);
}

TEST(CreatureFlee, AimingFleesAwayRandomlyFromDangerOnTopAndStraightWhenEveryHeadingIsBlocked)
{
    CreatureMapRig rig;
    rig.load(Map::Water);
    krtest::ScriptedClock clock(2.0);
    auto first = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 40, 40);
    auto second = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 40, 40);
    auto wader = rig.creature(debuggedRecord(BehaviorType::PURE_HERBIVORE, "FleeWader"), 128, 128);
    auto swimmer = rig.creature(CreatureTestWorld::record(BehaviorType::WATER_AMBIENT), 128, 128);
    testing::internal::CaptureStdout();

    // Danger on top of the creature: a random heading of its own stream, run as far as the
    // longest look-ahead (24 tiles) on open ground.
    first->aimFlee(first->position, 500.0f);
    second->aimFlee(second->position, 500.0f);
    EXPECT_NEAR(glm::length(first->fleeDirection), 1.0f, 1e-5f);
    EXPECT_NE(first->fleeDirection, second->fleeDirection);
    EXPECT_NEAR(KRHeading::groundDistance(first->position, first->targetPlace), 24.0f * 16.0f, 1e-2f);
    EXPECT_EQ(first->fleeAimTime, 2.0);
    EXPECT_EQ(first->routeGoal, first->targetPlace);
    EXPECT_TRUE(first->hasZigzagRoom()) << "open ground on both sides";
    EXPECT_NEAR(first->tgalpha, KRHeading::wrap(std::atan2(first->fleeDirection.x, first->fleeDirection.z)), 1e-5f);

    // A water-avoider in the middle of the lake: no heading runs two tiles, so it goes straight
    // on with its full distance.
    const glm::vec3 danger = wader->position + glm::vec3(-64.0f, 0.0f, 0.0f);
    wader->aimFlee(danger, 500.0f);
    EXPECT_NEAR(wader->fleeDirection.x, 1.0f, 1e-5f);
    EXPECT_NEAR(KRHeading::groundDistance(wader->position, wader->targetPlace), 500.0f, 1e-2f);
    EXPECT_TRUE(logged("FleeWader", "Flee: no runnable heading, going straight"));

    // A swimmer walled in on every side moves a quarter of the distance straight away.
    krtest::ScriptedStructureFootprint walls;
    const krtest::ScriptedStructureFootprint::Area everywhere{{0.0f, 0.0f}, {4096.0f, 4096.0f}};
    walls.floor(everywhere, 0.0f).wall(everywhere);
    krtest::ScopedValue<const KRStructureFootprint*> building(KRClassicAIController::s_structure, &walls);
    swimmer->aimFlee(swimmer->position + glm::vec3(0.0f, 0.0f, -64.0f), 400.0f);
    EXPECT_NEAR(swimmer->fleeDirection.z, 1.0f, 1e-5f);
    EXPECT_NEAR(KRHeading::groundDistance(swimmer->position, swimmer->targetPlace), 100.0f, 1e-2f);
    EXPECT_FALSE(swimmer->hasZigzagRoom());
    testing::internal::GetCapturedStdout();
    KRAIDebugWindow::cleanup();
}

TEST(CreatureFlee, HoldingKeepsAFlightThatStillLeadsAwayAndReaimsOtherwise)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(10.0);
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    grazer->nearestPlayerTiles = 100.0f;   // far: the blocked-ahead test waits for its frame
    const glm::vec3 west = grazer->position + glm::vec3(-160.0f, 0.0f, 0.0f);
    grazer->aimFlee(west, 500.0f);
    ASSERT_GT(grazer->fleeDirection.x, 0.9f);
    clock.set(11.0);
    grazer->holdFlee(west, 500.0f, 2.0);
    EXPECT_EQ(grazer->fleeAimTime, 10.0) << "within the hold and still leading away";
    // The creature has fallen back past a danger that stood beside the flight's start: the
    // flight now leads toward it.
    const glm::vec3 origin = grazer->position;
    const glm::vec3 beside = origin + glm::vec3(0.0f, 0.0f, 100.0f);
    grazer->position = origin + glm::vec3(-100.0f, 0.0f, 100.0f);
    grazer->holdFlee(beside, 500.0f, 2.0);
    EXPECT_EQ(grazer->fleeAimTime, 11.0) << "re-aimed";
    EXPECT_LT(grazer->fleeDirection.x, -0.9f);
    clock.set(14.0);
    grazer->holdFlee(beside, 500.0f, 2.0);
    EXPECT_EQ(grazer->fleeAimTime, 14.0) << "the hold ran out";
}

TEST(CreatureFlee, AWaterAvoiderFleeingAlongTheLakeGainsDistanceAndNeverWadesTooDeep)
{
    CreatureMapRig rig;
    const auto lake = rig.load(Map::Water);
    const int shore = CreatureTestWorld::kLakeMin - 6;   // clear of the bank's slope
    // Each seed gives the creature its own first heading and random stream.
    for (const std::uint64_t seed : {1000u, 2000u, 3000u}) {
        SCOPED_TRACE(seed);
        KRClassicAIController::s_nextUniqueID = seed;
        auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), shore, 128);
        testing::internal::CaptureStdout();
        const glm::vec3 hunter = rig.tileCentre(shore - 5, 128) + glm::vec3(0.0f, grazer->position.y, 0.0f);
        grazer->state = AIState::ACTIVE;
        grazer->phase = AIPhase::RUN;
        grazer->nearestPlayerTiles = 5.0f;
        const float startDistance = KRHeading::groundDistance(grazer->position, hunter);
        float deepest = 0.0f;
        int objectHits = 0;
        krtest::FrameRunner runner(0.0);
        runner.each([&](const krtest::FrameRunner::Frame& frame) {
            const auto dtMs = static_cast<float>(frame.seconds * 1000.0);
            grazer->holdFlee(hunter, grazer->config.targetPlaceRadius, 2.0);
            grazer->ProcessRotation(frame.seconds, dtMs, false);
            grazer->ProcessMovement(frame.seconds, dtMs);
            const int column = static_cast<int>(grazer->position.x / 16.0f);
            const int row = static_cast<int>(grazer->position.z / 16.0f);
            if (grazer->escapeLevel < 2) {
                deepest = std::max(deepest, lake->getWaterDepth(column, row, rig.resources().get()));
            }
            if (grazer->checkObjectCollision(grazer->position, 1.0f)) ++objectHits;
        });
        runner.run(600);
        testing::internal::GetCapturedStdout();
        EXPECT_GT(KRHeading::groundDistance(grazer->position, hunter), startDistance + 20.0f * 16.0f);
        EXPECT_LE(deepest, 8.75f * grazer->config.scale);
        EXPECT_EQ(objectHits, 0);
    }
}

} // namespace
