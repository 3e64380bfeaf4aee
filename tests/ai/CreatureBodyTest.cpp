// A creature's body in a real physics world: its blocker's size, when it takes part, where it
// stands alive and dead, hit zones that follow the pose, and the body box's questions.
#include "ai/KRAIHitZoneManager.h"
#include "ai/KRHeading.h"
#include "physics/KRPhysicsWorld.h"
#include "support/CreatureMapRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

std::unique_ptr<KRClassicAIController> placed(CreatureMapRig& rig, KRPhysicsWorld& world, BehaviorType type)
{
    auto creature = rig.creature(CreatureTestWorld::record(type), 100, 100);
    testing::internal::CaptureStdout();
    creature->initializeCollision(&world);
    testing::internal::GetCapturedStdout();
    return creature;
}

TEST(CreatureBody, ACreatureWithoutGeometryGetsABlockerAtLeastOneAndAHalfAcross)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    KRPhysicsWorld world;
    testing::internal::CaptureStdout();
    KRClassicAIController bare(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr, nullptr, rig.map(),
                               rig.resources());
    bare.setPosition(CreatureMapRig::tileCentre(50, 50));
    bare.config.hitRadius = 1.0f;   // too small to widen the smallest blocker
    bare.config.hitHeight = 1.0f;
    bare.initializeCollision(&world);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[AI] 'TestPURE_HERBIVORE' blocker half-extents 1.5,1.5,1.5"), std::string::npos) << log;
    ASSERT_NE(bare.blockerId, 0u);
    EXPECT_FLOAT_EQ(bare.blockerHeight, 3.0f);
    const auto box = world.aiBodyBlocker(bare.blockerId);
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->center.y, bare.position.y + 1.5f);
    ASSERT_EQ(world.aiHitZoneManagers().size(), 1u);
    EXPECT_EQ(world.aiController(world.aiHitZoneManagers()[0]), &bare);

    bare.cleanupCollision(&world);
    EXPECT_EQ(bare.blockerId, 0u);
    EXPECT_TRUE(world.aiHitZoneManagers().empty());
    EXPECT_EQ(world.bodyCount(), 0u);
}

TEST(CreatureBody, TheBlockerTakesPartWithinTwentyFourTilesAndLeavesBeyondThirtyTwo)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    KRPhysicsWorld world;
    auto creature = placed(rig, world, BehaviorType::PURE_HERBIVORE);
    const struct {
        float tiles;
        bool inWorld;
    } steps[] = {{40.0f, false}, {28.0f, false}, {24.0f, true}, {28.0f, true}, {32.0f, true},
                 {33.0f, false}, {28.0f, false}, {24.0f, true}};
    // Made in the scene, the blocker leaves it at the first update far from every player.
    for (const auto& step : steps) {
        creature->nearestPlayerTiles = step.tiles;
        creature->updateCollisionTransform();
        world.flushAIBodyBlockers();
        EXPECT_EQ(world.aiBodyBlocker(creature->blockerId)->inWorld, step.inWorld) << step.tiles;
    }
    EXPECT_TRUE(creature->blockerActive);
}

TEST(CreatureBody, ADeadBodysBlockerSinksToFourTenthsOfItsHalfHeight)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    KRPhysicsWorld world;
    auto creature = placed(rig, world, BehaviorType::PURE_HERBIVORE);
    creature->nearestPlayerTiles = 5.0f;
    creature->alpha = 0.5f;
    creature->updateCollisionTransform();
    world.flushAIBodyBlockers();
    const float half = creature->blockerHalfHeight;
    ASSERT_GT(half, 0.0f);
    auto box = world.aiBodyBlocker(creature->blockerId);
    EXPECT_NEAR(box->center.y, creature->position.y + half, 1e-4f);
    EXPECT_NEAR(KRHeading::wrap(box->yaw), KRHeading::wrap(0.5f + KRHeading::kPi), 1e-4f);
    creature->dead = true;
    creature->updateCollisionTransform();
    world.flushAIBodyBlockers();
    box = world.aiBodyBlocker(creature->blockerId);
    EXPECT_NEAR(box->center.y, creature->position.y + 0.4f * half, 1e-4f);
}

TEST(CreatureBody, HitZonesFollowThePose)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    KRPhysicsWorld world;
    auto creature = placed(rig, world, BehaviorType::PURE_HERBIVORE);
    ASSERT_TRUE(creature->hitZones);
    creature->updateCollisionTransform();
    const glm::vec3 before = creature->hitZones->zones().front().worldStart;
    const glm::vec3 step{64.0f, 3.0f, -32.0f};
    creature->position += step;
    creature->updateCollisionTransform();
    const glm::vec3 after = creature->hitZones->zones().front().worldStart;
    EXPECT_NEAR(after.x - before.x, step.x, 1e-3f);
    EXPECT_NEAR(after.y - before.y, step.y, 1e-3f);
    EXPECT_NEAR(after.z - before.z, step.z, 1e-3f);
    // A shot through the body's new place finds it, one through the old place does not.
    const KRAIHitZoneManager& zones = *creature->hitZones;
    const glm::vec3 centre = zones.hasBox() ? 0.5f * (zones.boxMin() + zones.boxMax())
                                            : 0.5f * (zones.zones().front().worldStart + zones.zones().front().worldEnd);
    EXPECT_TRUE(zones.raycast(centre + glm::vec3(-200, 0, 0), centre + glm::vec3(200, 0, 0)).hit);
    EXPECT_FALSE(zones.raycast(centre - step + glm::vec3(-200, 0, 0), centre - step + glm::vec3(-100, 0, 0)).hit);
}

TEST(CreatureBody, APointJustAboveTheBodyIsInsideOnlyWithAMargin)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    glm::vec3 lo, hi;
    creature->getContactBoxLocal(lo, hi);
    ASSERT_LT(lo.y, hi.y);
    const glm::vec3 above = creature->position + glm::vec3(0.0f, hi.y + 0.5f, 0.0f);
    EXPECT_FALSE(creature->isBodyInsideAABB(above, 0.0f));
    EXPECT_TRUE(creature->isBodyInsideAABB(above, 1.0f));
    EXPECT_FALSE(creature->isBodyInsideAABB(above, -5.0f)) << "a negative margin counts as none";
    const glm::vec3 middle = creature->position + glm::vec3(0.0f, 0.5f * (lo.y + hi.y), 0.0f);
    EXPECT_TRUE(creature->isBodyInsideAABB(middle, 0.0f));
    EXPECT_TRUE(creature->isPointInsideAABB(middle));
    EXPECT_FALSE(creature->isPointInsideAABB(middle + glm::vec3(500.0f, 0.0f, 0.0f)));

    // Facing +z, the eating head reaches as far as the body box's front (its most negative
    // longitudinal side); facing +x, as far along x.
    creature->alpha = 0.0f;
    creature->lookDirection = {0.0f, 1.0f};
    glm::vec3 head = creature->getEatAnimHeadPosition();
    EXPECT_NEAR(head.z - creature->position.z, -lo.z, 1e-4f);
    EXPECT_NEAR(head.x, creature->position.x, 1e-4f);
    EXPECT_EQ(head.y, creature->position.y);
    creature->alpha = KRHeading::kPi / 2.0f;
    creature->lookDirection = {1.0f, 0.0f};
    head = creature->getEatAnimHeadPosition();
    EXPECT_NEAR(head.x - creature->position.x, -lo.z, 1e-3f);
}

} // namespace
