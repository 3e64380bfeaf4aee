// The terrain deflections alone and blended by the behaviour system.
#include "SteeringFixtureMaps.h"
#include "SteeringTestRig.h"

#include "ai/AIBehaviorSystem.h"
#include "ai/TerrainQueryImpl.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using krtest::ContextRig;
using krtest::ScriptedTerrain;

std::optional<ai::MoveIntent> onlyIntent(ai::IBehavior& behavior, const ContextRig& rig)
{
    ai::FrameIntents intents;
    behavior.evaluate(rig.context(), intents);
    EXPECT_LE(intents.movements.size(), 1u);
    if (intents.movements.empty()) {
        return std::nullopt;
    }
    return intents.movements.front();
}

TEST(TerrainDeflection, DownhillSlideGrowsWithSteepnessAndYieldsToUphillRunning)
{
    ScriptedTerrain terrain;
    struct Case {
        float slope;
        glm::vec3 forward;
        float speed;
        bool jumping;
        unsigned stateFlags;
        float push;   // 0: no intent
        const char* what;
    };
    const glm::vec3 across(0, 0, 1), uphill(1, 0, 0);
    const Case cases[] = {
        {47.5f, across, 0.0f, false, 0u, 20.0f, "half way from 40 to 55: 8 + 24 * 0.5"},
        {60.0f, across, 0.0f, false, 0u, 32.0f, "beyond 55: the full push"},
        {40.0f, across, 0.0f, false, 0u, 8.0f, "at 40: the base push"},
        {40.5f, uphill, 20.0f, false, 0u, 0.0f, "running hard uphill cancels a slide just above 40"},
        {40.5f, uphill, 5.0f, false, 0u, 8.8f - 5.0f * (1.0f - 0.9f / 30.0f) * 0.5f, "a slower run only resists"},
        {39.9f, across, 0.0f, false, 0u, 0.0f, "below 40"},
        {47.5f, across, 0.0f, true, 0u, 0.0f, "jumping"},
        {47.5f, across, 0.0f, false, ai::MotionState::kDeepWaterBit, 0.0f, "in deep water"},
    };
    for (const Case& c : cases) {
        ai::DownhillSlideBehavior slide(ai::DownhillSlideBehavior::Config{});
        ContextRig rig;
        rig.terrainQuery = &terrain;
        rig.terrain.slopeAngle = c.slope;
        rig.terrain.slideDirection = {-1, 0, 0};
        rig.agent.forward = c.forward;
        rig.motion.speed = c.speed;
        rig.motion.jumping = c.jumping;
        rig.motion.stateFlags = c.stateFlags;
        const auto intent = onlyIntent(slide, rig);
        if (c.push == 0.0f) {
            EXPECT_FALSE(intent.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(intent.has_value()) << c.what;
        EXPECT_NEAR(intent->direction.x, -c.push, 1e-3f) << c.what;
        EXPECT_EQ(intent->weight, 0.5f);
        EXPECT_EQ(intent->source, "DownhillSlide");
    }
}

TEST(TerrainDeflection, HazardPushesAwayHarderWhileRunningAtTheWater)
{
    ScriptedTerrain terrain;
    struct Case {
        glm::vec3 position;
        glm::vec3 velocity;
        float speed;
        glm::vec3 push;
        const char* what;
    };
    // The water lies at (100, 0, 0); the creature faces +z.
    const Case cases[] = {
        {{100, 0, 0}, {0, 0, 0}, 0.0f, {0, 0, -32}, "standing on the hazard point: straight backwards"},
        {{60, 0, 0}, {-3, 0, 0}, 3.0f, {-32, 0, 0}, "running away: the base push"},
        {{60, 0, 0}, {3, 0, 0}, 3.0f, {-56, 0, 0}, "running at it: 32 + 8 * 3"},
        {{60, 0, 0}, {0.05f, 0, 0}, 0.05f, {-32, 0, 0}, "creeping at 0.05: no extra"},
    };
    for (const Case& c : cases) {
        ai::HazardDeflectionBehavior hazard(ai::HazardDeflectionBehavior::Config{});
        ContextRig rig;
        rig.terrainQuery = &terrain;
        rig.terrain.hazardFound = true;
        rig.terrain.hazardPosition = {100, 0, 0};
        rig.agent.position = c.position;
        rig.motion.velocity = c.velocity;
        rig.motion.speed = c.speed;
        const auto intent = onlyIntent(hazard, rig);
        ASSERT_TRUE(intent.has_value()) << c.what;
        EXPECT_NEAR(intent->direction.x, c.push.x, 0.01f) << c.what;
        EXPECT_NEAR(intent->direction.z, c.push.z, 0.01f) << c.what;
    }
}

TEST(TerrainDeflection, SlopeDeflectionTurnsTowardTheGentlerSideFromMinSpeedOn)
{
    // Downhill is −x; the ground is gentler on the −z side of the creature.
    ScriptedTerrain terrain;
    terrain.slopeAt = [](float, float z) { return z < 500.0f ? 20.0f : 47.5f; };
    struct Case {
        float speed;
        bool deflects;
    };
    for (const Case c : {Case{0.1f, true}, Case{0.0999f, false}}) {
        ai::SlopeDeflectionBehavior slope(ai::SlopeDeflectionBehavior::Config{});
        ContextRig rig;
        rig.terrainQuery = &terrain;
        rig.terrain.slopeAngle = 47.5f;
        rig.terrain.slideDirection = {-1, 0, 0};
        rig.agent.position = {300, 0, 500};
        rig.agent.forward = {1, 0, 0};
        rig.motion.speed = c.speed;
        const auto intent = onlyIntent(slope, rig);
        ASSERT_EQ(intent.has_value(), c.deflects) << c.speed;
        if (c.deflects) {
            EXPECT_EQ(slope.bias(), -1);
            EXPECT_LT(intent->direction.z, 0.0f) << "toward the gentler side";
            EXPECT_NEAR(intent->direction.z, -(0.1f * 0.5f * 0.5f * 16.0f), 1e-5f);
        } else {
            EXPECT_EQ(slope.bias(), 0);
        }
    }
}

TEST(TerrainDeflection, SlopeBiasIsHeldThenReleasedOnGentleGround)
{
    ScriptedTerrain terrain;
    terrain.slopeAt = [](float, float z) { return z < 500.0f ? 47.5f : 20.0f; };
    ai::SlopeDeflectionBehavior slope(ai::SlopeDeflectionBehavior::Config{});
    ContextRig rig;
    rig.terrainQuery = &terrain;
    rig.terrain.slopeAngle = 47.5f;
    rig.terrain.slideDirection = {-1, 0, 0};
    rig.agent.position = {300, 0, 500};
    rig.agent.forward = {1, 0, 0};
    rig.motion.speed = 2.0f;
    onlyIntent(slope, rig);
    EXPECT_EQ(slope.bias(), 1);
    rig.terrain.slopeAngle = 10.0f;
    rig.now = 1.9;
    onlyIntent(slope, rig);
    EXPECT_EQ(slope.bias(), 1) << "held within biasHoldTime − 1";
    rig.now = 2.1;
    onlyIntent(slope, rig);
    EXPECT_EQ(slope.bias(), 0);
}

ai::AIBehaviorSystem::Config terrainOnly(bool hazard, bool slope, bool slide)
{
    ai::AIBehaviorSystem::Config config;
    config.hazardDeflectionEnabled = hazard;
    config.slopeDeflectionEnabled = slope;
    config.downhillSlideEnabled = slide;
    return config;
}

TEST(AIBehaviorSystem, BlendsAdditiveIntentsByWeight)
{
    auto terrain = std::make_shared<ScriptedTerrain>();
    terrain->slopeAt = [](float, float) { return 47.5f; };
    terrain->slide = {-1, 0, 0};
    terrain->nearWater = true;   // the generic hazard point lies 2 tiles uphill: (x + 32, z)
    const glm::vec3 position(300, 0, 500), uphill(1, 0, 0);
    struct Case {
        ai::AIBehaviorSystem::Config config;
        glm::vec3 expected;
        const char* what;
    };
    const Case cases[] = {
        {terrainOnly(false, false, true), {-10, 0, 0}, "one intent of weight 0.5: half of its push of 20"},
        {terrainOnly(true, true, false), (0.8f * glm::vec3(-48, 0, 0) + 0.6f * glm::vec3(0, 0, 8)) / 1.4f,
         "weights 0.8 and 0.6: their weighted mean"},
        {terrainOnly(false, true, false), {0, 0, 0.6f * 8.0f}, "the slope alone, scaled by 0.6"},
        {terrainOnly(false, false, false), {0, 0, 0}, "nothing switched on"},
    };
    for (const Case& c : cases) {
        ai::AIBehaviorSystem system(terrain, c.config, 1u);
        system.updateTerrainData(position.x, position.z);
        const glm::vec3 speedUphill = c.config.slopeDeflectionEnabled ? 2.0f * uphill : glm::vec3(0.0f);
        const glm::vec3 blended = system.evaluateBehaviors(position, uphill, glm::length(speedUphill), speedUphill,
                                                           1 / 60.0f, 1.0, 0u, false, false);
        EXPECT_NEAR(blended.x, c.expected.x, 0.01f) << c.what;
        EXPECT_NEAR(blended.z, c.expected.z, 0.01f) << c.what;
    }
}

TEST(AIBehaviorSystem, SetConfigRetunesTerrainBehavioursButCreatesNone)
{
    auto terrain = std::make_shared<ScriptedTerrain>();
    ai::AIBehaviorSystem system(terrain, 7u);
    ai::AIBehaviorSystem::Config config;
    config.usePredatorWander = config.useHerbivoreWander = config.useCoverScan = true;
    config.slide.weight = 1.0f;
    config.slopeDeflectionEnabled = config.hazardDeflectionEnabled = false;
    config.avoidsWater = false;
    system.setConfig(config);
    EXPECT_EQ(system.predatorWander(), nullptr);
    EXPECT_EQ(system.herbivoreWander(), nullptr);
    EXPECT_EQ(system.coverScan(), nullptr);
    EXPECT_FALSE(system.config().hazard.avoidsWater);
    terrain->slopeAt = [](float, float) { return 47.5f; };
    terrain->slide = {-1, 0, 0};
    system.updateTerrainData(300, 500);
    const glm::vec3 blended = system.evaluateBehaviors({300, 0, 500}, {0, 0, 1}, 0, {}, 0.1f, 1.0, 0u, false, false);
    EXPECT_NEAR(blended.x, -20.0f, 1e-3f) << "the slide now weighs 1";
}

TEST(AIBehaviorSystem, WithoutATerrainQueryTheSnapshotStays)
{
    ai::AIBehaviorSystem system(nullptr, 3u);
    system.updateTerrainData(100, 100);
    EXPECT_EQ(system.terrainSnapshot().slopeAngle, 0.0f);
    EXPECT_FALSE(system.terrainSnapshot().hazardFound);
    EXPECT_EQ(system.evaluateBehaviors({100, 0, 100}, {0, 0, 1}, 3, {0, 0, 3}, 0.1f, 1, 0, false, false),
              glm::vec3(0.0f));
}

TEST(AIBehaviorSystem, OnTheMapsCreaturesTurnFromTheShoreAndSlideDownTheRamp)
{
    const krtest::SteeringMap lake = krtest::makeSteeringMap(krtest::SteeringTerrain::Lake);
    ai::AIBehaviorSystem byTheLake(std::make_shared<ai::TerrainQueryImpl>(lake.map, lake.rsc), 5u);
    byTheLake.updateTerrainData(940, 1280);
    ASSERT_TRUE(byTheLake.terrainSnapshot().hazardFound);
    const glm::vec3 east(1, 0, 0);
    const glm::vec3 away = byTheLake.evaluateBehaviors({940, 128, 1280}, east, 4, 4.0f * east, 0.1f, 1, 0, false, false);
    EXPECT_LT(away.x, -20.0f) << "pushed back west, away from the deep water";

    const krtest::SteeringMap ramp = krtest::makeSteeringMap(krtest::SteeringTerrain::Ramp);
    ai::AIBehaviorSystem onTheRamp(std::make_shared<ai::TerrainQueryImpl>(ramp.map, ramp.rsc), 5u);
    onTheRamp.updateTerrainData(1760, 800);
    EXPECT_GT(onTheRamp.terrainSnapshot().slopeAngle, 51.0f);
    EXPECT_TRUE(onTheRamp.terrainSnapshot().nearSteepSlope);
    const glm::vec3 pushed = onTheRamp.evaluateBehaviors({1760, 300, 800}, east, 3, 3.0f * east, 0.1f, 1, 0, false, false);
    EXPECT_LT(pushed.x, 0.0f) << "slides downhill";
    EXPECT_NE(pushed.z, 0.0f) << "and turns across the fall line";
    EXPECT_NE(onTheRamp.getDeflectionBias(), 0);
}

} // namespace
