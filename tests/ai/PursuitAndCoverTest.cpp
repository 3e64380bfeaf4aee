// Chase, flee, steering and cover scan, alone and through the behaviour system.
#include "SteeringFixtureMaps.h"
#include "SteeringTestRig.h"

#include "ai/AIBehaviorSystem.h"
#include "ai/SensoryQueryImpl.h"
#include "ai/TerrainQueryImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using krtest::ContextRig;
using krtest::ScriptedSenses;
using krtest::ScriptedTerrain;

constexpr float kPursuitPi = std::numbers::pi_v<float>;

TEST(SteeringBehavior, HeadingsAreAtan2OfDxDzInZeroToTwoPi)
{
    ai::SteeringBehavior steering(ai::SteeringBehavior::Config{});
    EXPECT_FALSE(steering.steer({0, 0, 0}).active);
    struct Case {
        glm::vec3 target;
        float heading;
        bool arrived;
    };
    const Case cases[] = {{{0, 0, 100}, 0.0f, false},        {{100, 0, 0}, kPursuitPi / 2, false},
                          {{0, 0, -100}, kPursuitPi, false},         {{-100, 0, 0}, 1.5f * kPursuitPi, false},
                          {{-20, 500, 20}, 1.75f * kPursuitPi, true}};
    for (const Case& c : cases) {
        steering.setTarget(c.target);
        const ai::SteeringOutput out = steering.steer({0, 0, 0});
        EXPECT_TRUE(out.active);
        EXPECT_NEAR(out.heading, c.heading, 1e-5f) << c.target.x << "," << c.target.z;
        EXPECT_EQ(out.arrived, c.arrived) << "arrival is measured on the ground plane";
    }
    // On arrival the behaviour also offers a Release at half its priority.
    ContextRig rig;
    ai::FrameIntents intents;
    steering.evaluate(rig.context(), intents);
    ASSERT_EQ(intents.rotations.size(), 1u);
    ASSERT_EQ(intents.targets.size(), 1u);
    EXPECT_EQ(intents.targets[0].kind, ai::TargetIntent::Release);
    EXPECT_FLOAT_EQ(intents.targets[0].priority, 0.45f);
}

TEST(AIBehaviorSystem, ChaseIsDroppedBeyondItsGiveUpDistanceAndTheTargetStays)
{
    auto terrain = std::make_shared<ScriptedTerrain>();
    ai::AIBehaviorSystem system(terrain, 2u);
    system.steering().setTarget({5, 0, 5});
    struct Case {
        float distance;
        bool pursues;
    };
    for (const Case c : {Case{450.0f, false}, Case{400.0f, true}}) {
        const glm::vec3 threat(0, 0, c.distance);
        const auto chosen = system.evaluateTargetingBehaviors({0, 0, 0}, {0, 0, 1}, 0, 0.1f, 1.0 + c.distance, 1, 0.0f,
                                                              true, {5, 0, 5}, threat, c.distance, false);
        ASSERT_EQ(chosen.has_value(), c.pursues) << c.distance;
        const glm::vec3 expected = c.pursues ? threat : glm::vec3(5, 0, 5);
        EXPECT_EQ(system.evaluateSteering({0, 0, 0}).target, expected) << c.distance;
        if (c.pursues) {
            EXPECT_EQ(chosen->kind, ai::TargetIntent::Pursue);
            EXPECT_EQ(chosen->source, "ChaseTarget");
        }
    }
}

ContextRig fleeRig(const ai::ITerrainQuery& terrain, const glm::vec3& position, const glm::vec3& threat)
{
    ContextRig rig;
    rig.terrainQuery = &terrain;
    rig.agent.position = position;
    rig.target.threatPosition = threat;
    rig.awareness.afraidTime = 3.0f;
    return rig;
}

TEST(FleeBehavior, SteepGroundWidensTheFanToSixteenDirections)
{
    // Only the direction 22.5° clockwise of straight away (not among 8) stays on the map.
    ScriptedTerrain terrain;
    const glm::vec3 position(1000, 0, 1000);
    terrain.validAt = [&](float x, float z) {
        const float bearing = std::atan2(x - position.x, z - position.z);
        return std::abs(bearing - kPursuitPi / 8) < 0.01f;
    };
    ai::FleeBehavior::Config config;
    for (const bool steep : {false, true}) {
        terrain.nearSteep = steep;
        ai::FleeBehavior flee(config, 4u);
        ContextRig rig = fleeRig(terrain, position, {1000, 0, 900});
        rig.terrain.nearSteepSlope = steep;
        const glm::vec3 target = flee.calculateFleeTarget(rig.context());
        const float bearing = std::atan2(target.x - position.x, target.z - position.z);
        EXPECT_NEAR(bearing, steep ? kPursuitPi / 8 : 0.0f, 1e-4f) << (steep ? "16 directions" : "8: straight away");
        EXPECT_NEAR(glm::length(target - position), config.fleeDistance, 0.01f);
    }
}

TEST(FleeBehavior, StandingOnTheThreatFleesInASeededRandomDirection)
{
    ScriptedTerrain terrain;
    const glm::vec3 position(1000, 0, 1000);
    ai::FleeBehavior::Config config;
    config.directionCount = 0;
    ai::FleeBehavior a(config, 21u), b(config, 21u), c(config, 22u);
    const ContextRig rig = fleeRig(terrain, position, position);
    const glm::vec3 first = a.calculateFleeTarget(rig.context());
    EXPECT_EQ(first, b.calculateFleeTarget(rig.context()));
    EXPECT_NE(first, c.calculateFleeTarget(rig.context()));
    EXPECT_NEAR(glm::length(first - position), config.fleeDistance, 0.01f);
}

TEST(FleeBehavior, AHerbivoreByTheLakeFleesToDryGroundAwayFromThePlayer)
{
    const krtest::SteeringMap lake = krtest::makeSteeringMap(krtest::SteeringTerrain::Lake);
    auto terrain = std::make_shared<ai::TerrainQueryImpl>(lake.map, lake.rsc);
    ai::AIBehaviorSystem::Config config;
    config.useHerbivoreWander = true;
    ai::AIBehaviorSystem system(terrain, config, 77u);
    const glm::vec3 creature(940, 128, 1280), player(860, 128, 1280);   // straight away is into the lake
    const auto chosen = system.evaluateTargetingBehaviors(creature, {1, 0, 0}, 3, 0.1f, 5.0, 2, 2.0f, false, creature,
                                                          player, 80.0f, false);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->kind, ai::TargetIntent::Flee) << "flee outranks chase";
    int tileX = 0, tileZ = 0;
    terrain->worldToTile(chosen->position.x, chosen->position.z, tileX, tileZ);
    EXPECT_FALSE(terrain->isNearWater(tileX, tileZ, 1));
    EXPECT_GT(glm::length(chosen->position - player), glm::length(creature - player) + 300.0f);
    EXPECT_EQ(system.evaluateSteering(creature).target, chosen->position);
}

float fanBearingOffset(const glm::vec3& origin, const glm::vec3& p)
{
    return std::atan2(p.x - origin.x, p.z - origin.z);
}

TEST(CoverScan, TwentyFourRaysTakeSixEvaluationsOfTwentyFiveSamples)
{
    auto terrain = std::make_shared<ScriptedTerrain>();
    ScriptedSenses senses;
    ai::AIBehaviorSystem::Config config;
    config.useCoverScan = true;
    ai::AIBehaviorSystem system(terrain, config, 1u);
    system.setSensoryQuery(&senses);
    system.startCoverScan({1000, 0, 1000}, {1000, 10, 1400});
    const ai::CoverScanBehavior& scan = *system.coverScan();
    for (int evaluation = 1; evaluation <= 6; ++evaluation) {
        EXPECT_FALSE(scan.scanDone());
        system.evaluateTargetingBehaviors({1000, 0, 1000}, {0, 0, 1}, 0, 0.1f, evaluation, 1, 0, true, {}, {}, 500.0f,
                                          false);
        EXPECT_EQ(senses.coverQueries, evaluation * 4 * 25);
    }
    EXPECT_TRUE(scan.scanDone());
    EXPECT_TRUE(scan.result().resultReady);
    EXPECT_FALSE(scan.result().flankFound) << "no cover anywhere";
    EXPECT_FALSE(scan.scanning());
}

TEST(CoverScan, AFlankMustBeatTheDirectApproachByMinImprovement)
{
    ScriptedTerrain terrain;
    const glm::vec3 origin(1000, 0, 1000);
    struct Case {
        float flankCover;
        bool taken;
    };
    // Everything has cover 0.2; the rightmost ray (+90°, weighed 0.7) has flankCover.
    for (const Case c : {Case{0.3f / 0.7f, false}, Case{0.36f / 0.7f, true}}) {
        ScriptedSenses senses;
        senses.coverAt = [&](const glm::vec3& p) {
            return fanBearingOffset(origin, p) > 85.0f * kPursuitPi / 180.0f ? c.flankCover : 0.2f;
        };
        ai::CoverScanBehavior scan(ai::CoverScanBehavior::Config{}, &terrain);
        scan.setSensoryQuery(&senses);
        scan.startScan(origin, {1000, 10, 1400});
        ContextRig rig;
        while (!scan.scanDone()) {
            scan.progressScan(rig.context());
        }
        const ai::CoverScanBehavior::Result& result = scan.result();
        EXPECT_NEAR(result.directScore, 0.2f, 1e-5f);
        ASSERT_EQ(result.flankFound, c.taken) << c.flankCover;
        if (c.taken) {
            EXPECT_EQ(result.flankSide, 1);
            EXPECT_NEAR(result.flankScore, c.flankCover, 1e-5f);
            EXPECT_NEAR(result.flankDestination.x, 1120.0f, 1e-3f);
            EXPECT_NEAR(result.flankHeading, kPursuitPi / 2, 1e-5f);
        }
    }
}

TEST(CoverScan, ASingleRayAimsStraightAndRaysTooShortToSampleAreValid)
{
    ScriptedTerrain terrain;
    ScriptedSenses senses;
    struct Case {
        int rayCount;
        float maxRayLength;
        float firstOffset;
    };
    for (const Case c : {Case{1, 200.0f, 0.0f}, Case{3, 4.0f, -kPursuitPi / 2}}) {
        ai::CoverScanBehavior::Config config;
        config.rayCount = c.rayCount;
        config.maxRayLength = c.maxRayLength;
        ai::CoverScanBehavior scan(config, &terrain);
        scan.setSensoryQuery(&senses);
        scan.startScan({1000, 0, 1000}, {1000, 0, 1400});
        ContextRig rig;
        scan.progressScan(rig.context());
        ASSERT_TRUE(scan.scanDone());
        ASSERT_EQ(scan.rays().size(), static_cast<std::size_t>(c.rayCount));
        EXPECT_NEAR(scan.rays()[0].angleOffset, c.firstOffset, 1e-6f);
        for (const ai::CoverScanBehavior::RayResult& ray : scan.rays()) {
            EXPECT_TRUE(ray.valid);
        }
        EXPECT_FALSE(scan.result().flankFound);
    }
    EXPECT_EQ(senses.coverQueries, 25) << "only the single 200-unit ray samples";
}

TEST(CoverScan, DeepWaterEndsARayAndWithoutSensesTheScanEndsEmpty)
{
    const krtest::SteeringMap lake = krtest::makeSteeringMap(krtest::SteeringTerrain::Lake);
    const ai::TerrainQueryImpl terrain(lake.map, lake.rsc);
    ScriptedSenses senses;
    senses.coverAt = [](const glm::vec3&) { return 1.0f; };
    ai::CoverScanBehavior scan(ai::CoverScanBehavior::Config{}, &terrain);
    ContextRig rig;
    scan.startScan({900, 128, 1280}, {1500, 140, 1280});   // the lake lies between, 60 units on
    scan.progressScan(rig.context());
    EXPECT_TRUE(scan.scanDone()) << "no sensory query: over at once";
    EXPECT_FALSE(scan.result().resultReady);

    scan.setSensoryQuery(&senses);
    scan.startScan({900, 128, 1280}, {1500, 140, 1280});
    while (!scan.scanDone()) {
        scan.progressScan(rig.context());
    }
    for (const ai::CoverScanBehavior::RayResult& ray : scan.rays()) {
        // The shore lies 60 units east: the rays up to 66.5° off east reach it within 200 units,
        // those 74.3° off and more stay dry.
        const bool intoTheLake = std::abs(ray.angleOffset) < 1.2f;
        EXPECT_EQ(ray.valid, !intoTheLake) << ray.angleOffset;
    }
    EXPECT_FALSE(scan.result().flankFound) << "every valid ray scores 1 against a direct score of 1";
}

TEST(CoverScan, AnApexPredatorBehindTheLeafyWallFindsTheHiddenFlank)
{
    const krtest::SteeringMap wall = krtest::makeSteeringMap(krtest::SteeringTerrain::LeafyWall);
    auto terrain = std::make_shared<ai::TerrainQueryImpl>(wall.map, wall.rsc);
    const ai::SensoryQueryImpl senses(wall.map, wall.rsc);
    ai::AIBehaviorSystem::Config config;
    config.useCoverScan = config.usePredatorWander = true;
    ai::AIBehaviorSystem system(terrain, config, 9u);
    system.setSensoryQuery(&senses);
    const glm::vec3 origin(1600, 128, 2064), threatEye(1600, 150, 2400);
    system.startCoverScan(origin, threatEye);
    for (int frame = 0; frame < 6; ++frame) {
        system.evaluateTargetingBehaviors(origin, {0, 0, 1}, 0, 0.1f, frame, 1, 0, true, {}, threatEye, 336.0f, false);
    }
    const ai::CoverScanBehavior::Result& result = system.coverScan()->result();
    ASSERT_TRUE(result.flankFound);
    EXPECT_LT(result.directScore, 0.2f);
    EXPECT_NEAR(std::abs(result.flankHeading), kPursuitPi / 2, 1e-4f) << "along the wall";
    EXPECT_NEAR(result.flankDestination.z, 2064.0f, 0.01f);
    EXPECT_NEAR(std::abs(result.flankDestination.x - 1600.0f), 120.0f, 0.01f);
}

} // namespace
