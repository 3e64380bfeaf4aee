#include "support/CreatureMapRig.h"
#include "support/RecordingTrailMap.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"
#include "world/KRTrailMap.h"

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

TEST(CreatureTarget, AWalkingCreatureLeavesFootprintsAtItsProbesEveryStride)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(10.0);
    krtest::RecordingTrailMap trail;
    krtest::ScopedValue<KRTrailMap*> trailMap(KRClassicAIController::s_trailMap, &trail);
    const struct {
        float weight;
        AIPhase phase;
        TrailStampType type;
        float strength;
    } walkers[] = {
        {1.0f, AIPhase::WALK, TrailStampType::Light, 0.31f},
        {2.0f, AIPhase::RUN, TrailStampType::Run, 0.37f},
        {5.0f, AIPhase::WALK, TrailStampType::Run, 0.55f},
        {5.0f, AIPhase::RUN, TrailStampType::HeavyRun, 0.55f},
    };
    std::size_t before = 0;
    for (const auto& row : walkers) {
        SCOPED_TRACE(row.weight);
        auto walker = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
        walker->config.weight = row.weight;
        walker->phase = row.phase;
        walker->speed = 1.0f;
        walker->tgalpha = walker->alpha;
        for (int frame = 0; frame < 30; ++frame) walker->ProcessMovement(1.0 / 30.0, 1000.0f / 30.0f);
        const auto stamps = trail.stamps();
        ASSERT_FALSE(walker->contactProbes.empty());
        ASSERT_GT(stamps.size(), before);
        EXPECT_EQ((stamps.size() - before) % walker->contactProbes.size(), 0u) << "every probe stamps together";
        EXPECT_EQ(stamps.back().type, row.type);
        EXPECT_FLOAT_EQ(stamps.back().strength, row.strength);
        before = stamps.size();
    }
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
