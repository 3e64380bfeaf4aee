// What a creature with the "DEBUG" switch hands its AI debug window at the end of each step.
#include "support/CreatureMapRig.h"

#include <gtest/gtest.h>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

TEST(CreatureDiagnostics, TheDebugWindowShowsThePhaseTheDistancesAndTheTurn)
{
    KRAIDebugWindow::cleanup();
    CreatureMapRig rig;
    rig.load(CreatureTestWorld::Map::Flat);
    nlohmann::json record = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
    record["DEBUG"] = true;
    auto creature = rig.creature(record, 40, 40);
    creature->phase = AIPhase::RUN;
    creature->speed = 2.5f;
    creature->noWayCount = 3;
    creature->afraidTimeMs = 4500;
    creature->targetPlace = creature->position + glm::vec3(30.0f, 0.0f, 40.0f);
    creature->threatPosition = creature->position + glm::vec3(0.0f, 16.0f, 0.0f);
    creature->alpha = 0.0f;
    creature->tgalpha = 0.5f;
    creature->inDeepWater = true;
    creature->updateDebugWindow();
    const PathfindingState shown =
        KRAIDebugWindow::getOrCreateInstance(creature->getConfig().name + "_ClassicAI")->state();
    EXPECT_EQ(shown.mode, "InWater");
    EXPECT_EQ(shown.noWay, 3);
    EXPECT_FLOAT_EQ(shown.distance, 50.0f);
    EXPECT_FLOAT_EQ(shown.speed, 2.5f);
    EXPECT_FLOAT_EQ(shown.maxSpeed, creature->getConfig().runSpeed);
    EXPECT_FLOAT_EQ(shown.playerDistanceUnits, 16.0f);
    EXPECT_FLOAT_EQ(shown.playerDistanceTiles, 1.0f);
    EXPECT_FLOAT_EQ(shown.heightDiff, 16.0f);
    EXPECT_NEAR(shown.turnAngle, 28.6479f, 1e-3f);
    EXPECT_EQ(shown.attackState, "RUN");
    EXPECT_EQ(shown.stateNumber, 0);
    EXPECT_DOUBLE_EQ(shown.attackTime, 4.5);
    creature->phase = static_cast<AIPhase>(20);
    creature->updateDebugWindow();
    EXPECT_EQ(KRAIDebugWindow::getOrCreateInstance(creature->getConfig().name + "_ClassicAI")->state().attackState,
              "UNKNOWN");
    KRAIDebugWindow::cleanup();
}

} // namespace
