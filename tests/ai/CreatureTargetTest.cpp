#include "support/CreatureMapRig.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

// Raises the ground along +x by rise raw steps a tile over the columns from .. from + columns.
void targetRamp(V2MapFile& map, int from, int columns, int rise)
{
    for (int row = 0; row < map.getHeight(); ++row) {
        for (int column = from; column <= from + columns; ++column) {
            map.setRawHeightAt(column + row * map.getWidth(), static_cast<std::uint8_t>((column - from) * rise));
        }
    }
}

} // namespace

TEST(CreatureTarget, OnlySteepGroundAroundFallsBackToAPlainPointOnIt)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Flat);
    targetRamp(*map, 40, 60, 4);   // 45 degrees all round the creature
    krtest::ScriptedClock clock(10.0);
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 85, 100);
    for (int pick = 0; pick < 5; ++pick) {
        grazer->SetNewTargetPlace(160.0f);
        const glm::vec3 target = grazer->targetPlace;
        EXPECT_NE(target, grazer->position);
        EXPECT_EQ(grazer->routeGoal, target);
        EXPECT_GT(map->getInterpolatedSlopeAngle(target.x, target.z), 40.0f);
        EXPECT_LE(std::fabs(target.x - grazer->position.x), 160.0f);
    }
}

TEST(CreatureTarget, HeavyBodiesTiltSlowerAndTheWaterLineFallsBackToTheGround)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Flat);
    targetRamp(*map, 90, 30, 2);
    krtest::ScriptedClock clock(10.0);
    float pitched[2] = {0.0f, 0.0f};
    for (const int heavy : {0, 1}) {
        auto walker = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
        walker->config.weight = heavy ? 3.0f : 1.0f;
        walker->setYaw(std::numbers::pi_v<float> / 2);   // up the slope
        walker->phase = AIPhase::IDLE;
        walker->ProcessMovement(0.02, 20.0f);
        pitched[heavy] = walker->beta;
    }
    ASSERT_NE(pitched[0], 0.0f);
    EXPECT_NEAR(pitched[0] / pitched[1], 3.0f, 1e-3f);

    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 50, 50);
    EXPECT_EQ(grazer->GetLandUpH(808.0f, 808.0f), grazer->GetLandH(808.0f, 808.0f));
    const auto lake = rig.load(Map::Water);
    auto swimmer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 50, 50);
    const glm::vec3 middle = CreatureMapRig::tileCentre(128, 128);
    EXPECT_FLOAT_EQ(swimmer->GetLandUpH(middle.x, middle.z),
                    lake->getHeightAt(128 + 128 * lake->getWidth()) +
                        lake->getWaterDepth(128, 128, rig.resources().get()));
}

TEST(CreatureTarget, AStunnedCreatureStandsInItsStunIdleOrWalkClip)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(10.0);
    const struct {
        bool stunClip, idleClips;
        const char* clip;
    } cases[] = {{true, true, "STUN"}, {false, true, "IDLE"}, {false, false, "WALK"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.clip);
        auto dazed = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
        if (!row.stunClip) dazed->config.stunAnim.clear();
        if (!row.idleClips) dazed->config.idleAnims.clear();
        dazed->speed = 1.0f;
        dazed->stunEndTime = 20.0;
        testing::internal::CaptureStdout();
        dazed->Process(10.0, 1.0 / 30.0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(dazed->phase, AIPhase::STUNNED);
        EXPECT_EQ(dazed->speed, 0.0f);
        EXPECT_EQ(dazed->currentAnimation, row.clip);
        EXPECT_TRUE(dazed->animationLooping);
    }
}

TEST(CreatureTarget, ABondedCreatureWandersNearItsLeaderAndAFollowerWalksToItsSlot)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(10.0);
    auto follower = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    follower->config.collisionRadius = 10.0f;
    follower->bonded = true;
    follower->leaderKnown = true;
    follower->leaderPosition = CreatureMapRig::tileCentre(130, 120);
    follower->lastProcessTime = 7.5;
    for (int pick = 0; pick < 20; ++pick) {
        follower->SetNewTargetPlace(2000.0f);
        const glm::vec3 offset = follower->targetPlace - follower->leaderPosition;
        EXPECT_LE(std::fabs(offset.x), 8.0f * 16.0f);
        EXPECT_LE(std::fabs(offset.z), 8.0f * 16.0f);
        EXPECT_GE(std::hypot(offset.x, offset.z), 10.0f + 48.0f) << "never on top of the leader";
    }
    EXPECT_EQ(follower->bondRetargetTime, 7.5);
    EXPECT_FALSE(follower->keepsClearOfLandings()) << "a creature led by its leader goes where the leader goes";

    auto packMember = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    packMember->packId = 3;
    packMember->formationTargetActive = true;
    packMember->formationTarget = {1700.0f, 12.0f, 1650.0f};
    packMember->routingViaWaypoint = true;
    packMember->packSlot = 2;
    packMember->SetNewTargetPlace(300.0f);
    EXPECT_EQ(packMember->targetPlace, packMember->formationTarget);
    EXPECT_EQ(packMember->routeGoal, packMember->formationTarget);
    EXPECT_FALSE(packMember->routingViaWaypoint);
    packMember->packSlot = 0;
    packMember->SetNewTargetPlace(300.0f);
    EXPECT_NE(packMember->targetPlace, packMember->formationTarget) << "the leader wanders on its own";
}
