// Creature body blockers in the real Bullet scene: made standing on the ground, moved only by the
// flush, taken out of the scene and put back, and the creature hit-zone registry.
#include <gtest/gtest.h>

#include "physics/KRPhysicsWorld.h"

#include <sstream>

namespace {

// The hunter's capsule probe, the only query that sees blockers.
bool probeHits(const KRPhysicsWorld& world, const glm::vec3& from, const glm::vec3& to)
{
    return world.raycastNearest(from, to, KRPhysicsWorld::kPlayerProbeGroup, KRPhysicsWorld::kAIBlockerGroup).hit;
}

TEST(PhysicsWorldBlockers, ABlockerStandsOnItsGroundAndRefusesAFlatBox)
{
    KRPhysicsWorld world;
    testing::internal::CaptureStdout();
    EXPECT_EQ(world.createAIBodyBlocker({0, 5, 3}, {10, 0, 10}), 0u);
    const std::uint32_t handle = world.createAIBodyBlocker({2, 5, 3}, {10, 0, 10});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[Physics] AI body blocker NOT created (half-extents 0,3)"), std::string::npos);
    EXPECT_NE(log.find("[Physics] AI body blocker half-extents 2,5,3"), std::string::npos);
    ASSERT_EQ(handle, 1u);
    const auto placed = world.aiBodyBlocker(handle);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->center, glm::vec3(10, 5, 10));
    EXPECT_TRUE(placed->inWorld);
    EXPECT_TRUE(probeHits(world, {0, 5, 10}, {20, 5, 10}));
    EXPECT_FALSE(world.raycastObjects({0, 5, 10}, {20, 5, 10}).hit) << "shots pass through blockers";
}

TEST(PhysicsWorldBlockers, MovesWaitForTheFlushAndTheLastOneWins)
{
    KRPhysicsWorld world;
    testing::internal::CaptureStdout();
    const std::uint32_t handle = world.createAIBodyBlocker({2, 5, 3}, {10, 0, 10});
    testing::internal::GetCapturedStdout();
    world.updateAIBodyBlocker(handle, {50, 5, 50}, 0.0f, true);
    world.updateAIBodyBlocker(handle, {80, 5, 80}, 1.0f, true);
    world.updateAIBodyBlocker(0, {0, 0, 0}, 0.0f, true);
    EXPECT_EQ(world.aiBodyBlocker(handle)->center, glm::vec3(10, 5, 10)) << "nothing moves before the flush";
    world.flushAIBodyBlockers();
    EXPECT_EQ(world.aiBodyBlocker(handle)->center, glm::vec3(80, 5, 80));
    EXPECT_NEAR(world.aiBodyBlocker(handle)->yaw, 1.0f, 1e-5f);
    // Turned by one radian: a probe along x through the box's centre still meets it.
    EXPECT_TRUE(probeHits(world, {60, 5, 80}, {100, 5, 80}));

    world.updateAIBodyBlocker(handle, {80, 5, 80}, 1.0f, false);
    world.flushAIBodyBlockers();
    EXPECT_FALSE(world.aiBodyBlocker(handle)->inWorld);
    EXPECT_FALSE(probeHits(world, {60, 5, 80}, {100, 5, 80})) << "taken out of the scene";
    world.updateAIBodyBlocker(handle, {30, 5, 30}, 0.0f, true);
    world.flushAIBodyBlockers();
    EXPECT_TRUE(world.aiBodyBlocker(handle)->inWorld);
    EXPECT_TRUE(probeHits(world, {20, 5, 30}, {40, 5, 30})) << "moved and put back";

    world.updateAIBodyBlocker(handle, {0, 5, 0}, 0.0f, true);
    world.destroyAIBodyBlocker(handle);
    world.flushAIBodyBlockers();
    EXPECT_FALSE(world.aiBodyBlocker(handle));
    EXPECT_FALSE(probeHits(world, {20, 5, 30}, {40, 5, 30}));
    EXPECT_EQ(world.bodyCount(), 0u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(world.createAIBodyBlocker({1, 1, 1}, {0, 0, 0}), 2u) << "handles are never reused";
    testing::internal::GetCapturedStdout();
}

TEST(PhysicsWorldBlockers, HitZoneManagersAreRegisteredOnceAndForgotten)
{
    KRPhysicsWorld world;
    auto* first = reinterpret_cast<KRAIHitZoneManager*>(0x1000);
    auto* second = reinterpret_cast<KRAIHitZoneManager*>(0x2000);
    auto* creatureA = reinterpret_cast<KRClassicAIController*>(0x3000);
    auto* creatureB = reinterpret_cast<KRClassicAIController*>(0x4000);
    world.registerAIHitZoneManager(first, creatureA);
    world.registerAIHitZoneManager(second, nullptr);
    world.registerAIHitZoneManager(first, creatureB);
    world.registerAIHitZoneManager(nullptr, creatureB);
    EXPECT_EQ(world.aiHitZoneManagers(), (std::vector<KRAIHitZoneManager*>{first, second}));
    EXPECT_EQ(world.aiController(first), creatureA) << "a second registration keeps the first controller";
    world.unregisterAIHitZoneManager(first);
    EXPECT_EQ(world.aiHitZoneManagers(), (std::vector<KRAIHitZoneManager*>{second}));
    EXPECT_EQ(world.aiController(first), nullptr);
}

} // namespace
