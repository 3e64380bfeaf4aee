// The wander family: visited-tile novelty, drives and scores, and the targets chosen on maps.
#include "SteeringFixtureMaps.h"
#include "SteeringTestRig.h"

#include "ai/HerbivoreWanderBehavior.h"
#include "ai/PredatorWanderBehavior.h"
#include "ai/TerrainQueryImpl.h"
#include "ai/WanderBehavior.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::ContextRig;

TEST(VisitedTileMemory, NoveltyRecoversOverAMinute)
{
    ai::VisitedTileMemory memory;
    memory.setCurrentTile(2, 2, 0.0);
    memory.recordTileVisit(5, 5, 100.0);
    struct Case {
        float x, z;
        double now;
        float novelty;
    };
    const Case cases[] = {{40, 40, 100, 0.0f},  {88, 88, 100, 0.0f}, {88, 88, 130, 0.5f},
                          {88, 88, 160, 1.0f},  {88, 88, 175, 1.0f}, {300, 300, 130, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(memory.novelty(c.x, c.z, c.now, 16.0f), c.novelty, 1e-6f) << c.x << " at " << c.now;
    }
    EXPECT_EQ(memory.novelty(40, 40, 100, 0.0f), 1.0f) << "no tile length: everything is new";
}

TEST(VisitedTileMemory, SeventeenthTileDropsTheFirstAndARevisitKeepsItsPlace)
{
    ai::VisitedTileMemory memory;
    for (int i = 0; i < 16; ++i) {
        memory.recordTileVisit(i, 0, i);
    }
    memory.recordTileVisit(3, 0, 50.0);
    ASSERT_EQ(memory.visits().size(), 16u);
    EXPECT_EQ(memory.visits()[3].tileX, 3);
    EXPECT_EQ(memory.visits()[3].visitTime, 50.0);
    memory.recordTileVisit(16, 0, 60.0);
    ASSERT_EQ(memory.visits().size(), 16u);
    EXPECT_EQ(memory.visits().front().tileX, 1);
    EXPECT_EQ(memory.visits().back().tileX, 16);
}

TEST(PredatorWander, DrivesAndPreyTerm)
{
    krtest::ScriptedTerrain flat;
    ai::PredatorWanderBehavior predator(ai::PredatorWanderBehavior::Config{}, 1u);
    ContextRig rig;
    rig.terrainQuery = &flat;
    rig.withNeeds = rig.withMemory = true;
    rig.needs.thirst = rig.needs.hunger = 0.9f;
    rig.memory.preyKnown = true;
    EXPECT_EQ(predator.chooseDrive(rig.context()), ai::PredatorWanderBehavior::Water) << "thirst first";
    rig.needs.thirst = 0.1f;
    EXPECT_EQ(predator.chooseDrive(rig.context()), ai::PredatorWanderBehavior::Prey);
    rig.memory.preyKnown = false;
    EXPECT_EQ(predator.chooseDrive(rig.context()), ai::PredatorWanderBehavior::Cover);

    // Novelty 1 (0.1) and no repel memory (0.3) leave 0.4 before the prey term of 0.3 * f(b).
    rig.memory.preyKnown = true;
    rig.memory.preyPosition = {0, 0, 0};
    struct Case {
        float b;
        float preyTerm;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.1499f, 0.3f * 0.4997f}, Case{0.15f, 0.3f * 0.85f},
                         Case{0.5f, 0.3f * 0.5f}, Case{1.2f, 0.0f}}) {
        const glm::vec3 candidate(c.b * 400.0f, 0, 0);
        EXPECT_NEAR(predator.scoreCandidate(candidate, rig.context(), ai::PredatorWanderBehavior::Prey, 16.0f),
                    0.4f + c.preyTerm, 1e-4f)
            << "b = " << c.b;
    }
}

ContextRig roamingOn(const ai::ITerrainQuery& terrain, const glm::vec3& position)
{
    ContextRig rig;
    rig.terrainQuery = &terrain;
    rig.agent.position = position;
    return rig;
}

TEST(WanderFamily, TargetsStayOffTheWaterOrInsideTheSwimmersDepthBand)
{
    const krtest::SteeringMap lake = krtest::makeSteeringMap(krtest::SteeringTerrain::Lake);
    const ai::TerrainQueryImpl terrain(lake.map, lake.rsc);
    const ContextRig shore = roamingOn(terrain, {940, 128, 1280});
    ai::PredatorWanderBehavior predator(ai::PredatorWanderBehavior::Config{}, 11u);
    ai::HerbivoreWanderBehavior herbivore(ai::HerbivoreWanderBehavior::Config{}, 12u);
    ContextRig swimmer = roamingOn(terrain, {1100, 48, 1280});
    swimmer.minWaterDepth = 20.0f;
    swimmer.maxWaterDepth = 100.0f;
    ai::WanderBehavior fish(ai::WanderBehavior::Config{}, 13u);
    for (int i = 0; i < 100; ++i) {
        const glm::vec3 p = predator.selectTarget(shore.context());
        EXPECT_FALSE(terrain.isWaterAt(p.x, p.z)) << p.x << "," << p.z;
        const glm::vec3 h = herbivore.selectTarget(shore.context());
        int tileX = 0, tileZ = 0;
        terrain.worldToTile(h.x, h.z, tileX, tileZ);
        EXPECT_FALSE(terrain.isNearWater(tileX, tileZ, 1)) << h.x << "," << h.z;
        const glm::vec3 f = fish.selectWanderTarget(swimmer.context());
        EXPECT_FLOAT_EQ(terrain.getWaterDepthAt(f.x, f.z), krtest::kDeepWater) << f.x << "," << f.z;
    }
}

TEST(WanderFamily, SameSeedSameTargetsAndFallbackCloseToTheCreature)
{
    const krtest::SteeringMap flat = krtest::makeSteeringMap(krtest::SteeringTerrain::Flat);
    const ai::TerrainQueryImpl terrain(flat.map, flat.rsc);
    const ContextRig rig = roamingOn(terrain, {2000, 128, 2000});
    ai::WanderBehavior first(ai::WanderBehavior::Config{}, 99u), second(ai::WanderBehavior::Config{}, 99u),
        other(ai::WanderBehavior::Config{}, 100u);
    int differing = 0;
    for (int i = 0; i < 10; ++i) {
        const glm::vec3 a = first.selectWanderTarget(rig.context());
        EXPECT_EQ(a, second.selectWanderTarget(rig.context()));
        differing += a != other.selectWanderTarget(rig.context()) ? 1 : 0;
    }
    EXPECT_GT(differing, 0);

    // A swimmer on a map without water: every candidate and fallback fails.
    ContextRig stranded = roamingOn(terrain, {2000, 128, 2000});
    stranded.minWaterDepth = 10.0f;
    ai::WanderBehavior fish(ai::WanderBehavior::Config{}, 5u);
    for (int i = 0; i < 20; ++i) {
        const glm::vec3 p = fish.selectWanderTarget(stranded.context());
        EXPECT_LE(std::abs(p.x - 2000.0f), 50.0f);
        EXPECT_LE(std::abs(p.z - 2000.0f), 50.0f);
        EXPECT_EQ(p.y, 128.0f);
    }
}

TEST(WanderFamily, AKnownHerdMovesTheSamplingCentreHalfWay)
{
    const krtest::SteeringMap flat = krtest::makeSteeringMap(krtest::SteeringTerrain::Flat);
    const ai::TerrainQueryImpl terrain(flat.map, flat.rsc);
    ContextRig rig = roamingOn(terrain, {1000, 128, 1000});
    rig.withMemory = true;
    rig.memory.herdKnown = true;
    rig.memory.herdCentre = {2000, 0, 3000};
    ai::HerbivoreWanderBehavior::Config config;
    config.radius = 50.0f;
    ai::HerbivoreWanderBehavior herbivore(config, 3u);
    EXPECT_EQ(herbivore.chooseDrive(rig.context()), ai::HerbivoreWanderBehavior::Herd);
    for (int i = 0; i < 20; ++i) {
        const glm::vec3 p = herbivore.selectTarget(rig.context());
        EXPECT_LE(std::abs(p.x - 1500.0f), 50.0f);
        EXPECT_LE(std::abs(p.z - 2000.0f), 50.0f);
    }
}

TEST(WanderFamily, APendingTargetIsKeptUntilReachedOrTheTileGrowsStale)
{
    krtest::ScriptedTerrain flat;
    ai::WanderBehavior wander(ai::WanderBehavior::Config{}, 8u);
    ContextRig rig = roamingOn(flat, {100, 0, 100});
    rig.awareness.targetPending = true;
    rig.awareness.currentTarget = {300, 0, 100};
    struct Case {
        glm::vec3 target;
        double now;
        int state;
        bool emits;
        const char* what;
    };
    wander.setCurrentTile(6, 6, 10.0);
    const Case cases[] = {
        {{300, 0, 100}, 11.0, 0, false, "far and fresh: kept"},
        {{120, 0, 100}, 11.0, 0, true, "within the arrival distance"},
        {{300, 0, 100}, 13.0, 0, true, "3 s on the same tile"},
        {{120, 0, 100}, 11.0, 1, false, "not passive"},
    };
    for (const Case& c : cases) {
        rig.awareness.currentTarget = c.target;
        rig.awareness.state = c.state;
        rig.now = c.now;
        ai::FrameIntents intents;
        wander.evaluate(rig.context(), intents);
        ASSERT_EQ(intents.targets.size(), c.emits ? 1u : 0u) << c.what;
        if (c.emits) {
            EXPECT_EQ(intents.targets[0].kind, ai::TargetIntent::Roam);
            EXPECT_FLOAT_EQ(intents.targets[0].priority, 0.3f);
        }
    }
}

} // namespace
