#include "physics/KRPhysicsWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int16_t kSeenByProbes = -1;

TEST(PhysicsWorldFloorSweep, FindsTheTopOfTheFirstStaticPropWithATokenPerBody)
{
    KRPhysicsWorld world;
    const std::uint32_t lower = world.addStaticBox({0.0f, 9.5f, 0.0f}, {10.0f, 0.5f, 10.0f}, KRPhysicsWorld::kStaticGroup,
                                                   kSeenByProbes);
    const std::uint32_t upper = world.addStaticBox({0.0f, 29.5f, 0.0f}, {10.0f, 0.5f, 10.0f}, KRPhysicsWorld::kStaticGroup,
                                                   kSeenByProbes);
    ASSERT_EQ(lower, 0u);
    float floorY = -1.0f;
    glm::vec3 normal{0.0f};
    std::uintptr_t token = 0;
    ASSERT_TRUE(world.sweepForFloor({2.0f, 0.0f, 3.0f}, 100.0f, 0.0f, 3.0f, floorY, normal, &token));
    EXPECT_NEAR(floorY, 30.0f, 0.05f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(token, std::uintptr_t(upper) + 1);
    ASSERT_TRUE(world.sweepForFloor({-2.0f, 0.0f, 1.0f}, 25.0f, 0.0f, 3.0f, floorY, normal, &token));
    EXPECT_NEAR(floorY, 10.0f, 0.05f);
    EXPECT_EQ(token, 1u) << "body 0 gives the token 1";
    std::uintptr_t again = 0;
    ASSERT_TRUE(world.sweepForFloor({6.0f, 0.0f, -5.0f}, 25.0f, 0.0f, 1.0f, floorY, normal, &again));
    EXPECT_EQ(again, token) << "every hit on one body has the same token";
    EXPECT_TRUE(world.sweepForFloor({0.0f, 0.0f, 0.0f}, 25.0f, 0.0f, 1.0f, floorY, normal, nullptr));
}

TEST(PhysicsWorldFloorSweep, MissesLeaveTheOutputsAndEqualHeightsDoNotSweep)
{
    KRPhysicsWorld world;
    world.addStaticBox({0.0f, 9.5f, 0.0f}, {10.0f, 0.5f, 10.0f}, KRPhysicsWorld::kStaticGroup, kSeenByProbes);
    world.addStaticBox({50.0f, 9.5f, 0.0f}, {10.0f, 0.5f, 10.0f}, KRPhysicsWorld::kShotRayGroup, kSeenByProbes);
    float floorY = -7.0f;
    glm::vec3 normal{0.0f, 0.0f, 0.0f};
    std::uintptr_t token = 42;
    EXPECT_FALSE(world.sweepForFloor({0.0f, 0.0f, 0.0f}, 20.0f, 20.0f, 3.0f, floorY, normal, &token));
    EXPECT_FALSE(world.sweepForFloor({0.0f, 0.0f, 0.0f}, 5.0f, 20.0f, 3.0f, floorY, normal, &token));
    EXPECT_FALSE(world.sweepForFloor({30.0f, 0.0f, 0.0f}, 20.0f, 0.0f, 3.0f, floorY, normal, &token)) << "beside it";
    EXPECT_FALSE(world.sweepForFloor({50.0f, 0.0f, 0.0f}, 20.0f, 0.0f, 3.0f, floorY, normal, &token))
        << "only static props hold a floor";
    EXPECT_EQ(floorY, -7.0f);
    EXPECT_EQ(token, 42u);
}

} // namespace
