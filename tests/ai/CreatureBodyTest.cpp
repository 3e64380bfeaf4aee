// A creature's body in a real physics world: its blocker's size, when it takes part, where it
// stands alive and dead, hit zones that follow the pose, and the body box's questions.
#include "ai/KRAIHitZoneManager.h"
#include "ai/KRHeading.h"
#include "legacy/KRAnimation.h"
#include "physics/KRPhysicsWorld.h"
#include "player/core/Transform.h"
#include "render/core/KRPBRMaterial.h"
#include "support/CreatureMapRig.h"
#include "support/FourFootedGlb.h"
#include "support/ScriptedClock.h"
#include "world/KRAIRenderBackendGLB.h"
#include "world/KRGLTFCharacterModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

// A one-owner body with a snout vertex ahead (2), a hidden vertex farther ahead (3), and a
// WALK clip whose second frame lifts the snout.
krtest::LegacyCarWriter snoutedBody()
{
    const std::vector<glm::vec3> bind{{-2, 0, 0}, {2, 0, 0}, {0, 3, -6}, {0, 0, -9}, {0, 3, 6}};
    krtest::LegacyCarWriter writer;
    writer.name("Snouted");
    for (std::size_t v = 0; v < bind.size(); ++v) writer.vertex(bind[v], 0, v == 3 ? 1 : 0);
    writer.face(0, 1, 2).face(0, 1, 4).face(1, 2, 3).texture(1);
    std::vector<glm::vec3> lifted = bind;
    lifted[2].y = 5.0f;
    writer.animation("WALK", 10, {bind, lifted});
    return writer;
}

// A point of the current WALK pose, in model units, read straight from the clip.
glm::vec3 clipVertex(const KRAnimation& clip, int frame, int vertex)
{
    const auto& data = clip.data();
    const std::size_t at = (static_cast<std::size_t>(frame) * clip.getVertexCount() + vertex) * 3;
    return glm::vec3(data[at], data[at + 1], data[at + 2]) / 8.0f;
}

glm::vec3 placed(const KRClassicAIController& creature, const glm::vec3& local)
{
    const glm::mat4 body = Transform::BuildModelMatrixYXZ(creature.position, creature.getTransform().rotation,
                                                          glm::vec3(creature.config.scale / 16.0f));
    return glm::vec3(body * glm::vec4(local, 1.0f));
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(CreatureBody, TheSnoutGlowAndOriginAnchorFollowThePosedBody)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(20.0);
    const auto model = rig.model(snoutedBody(), "SNOUTED.CAR");
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100, model);
    creature->setYaw(0.7f);
    creature->beta = 0.1f;
    testing::internal::CaptureStdout();
    creature->setAnimation("WALK", true);
    testing::internal::GetCapturedStdout();
    const auto walk = model->findAnimation("WALK");
    ASSERT_TRUE(walk);

    glm::vec3 snout;
    ASSERT_TRUE(creature->posedSnoutPosition(snout));
    EXPECT_EQ(creature->snoutVertex, 2) << "the hidden vertex ahead of it is passed over";
    expectNear(snout, placed(*creature, clipVertex(*walk, 0, 2)), 1e-4f, "first frame");
    clock.advance(0.1);   // one frame of the 10-frame-a-second clip
    ASSERT_TRUE(creature->posedSnoutPosition(snout));
    expectNear(snout, placed(*creature, clipVertex(*walk, 1, 2)), 1e-4f, "second frame: the snout lifted");

    creature->config.glowOffset = {1.0f, 0.0f, 0.0f};
    creature->config.glowVertices = {0.0f, 2.0f, 99.0f};   // 99 is not on the model
    const glm::vec3 glow = 0.5f * (clipVertex(*walk, 1, 0) + clipVertex(*walk, 1, 2)) + glm::vec3(1.0f, 0.0f, 0.0f);
    expectNear(creature->getGlowWorldPosition(), placed(*creature, glow), 1e-4f, "glow");
    creature->config.glowVertices.clear();
    expectNear(creature->getGlowWorldPosition(), placed(*creature, {1.0f, 0.0f, 0.0f}), 1e-4f, "glow offset alone");

    expectNear(creature->getAnchorPosition(), snout, 1e-4f, "a body without a skeleton holds with its snout");
    creature->config.anchorBone = -2;
    creature->config.anchorOffset = {0.0f, 5.0f, 0.0f};
    expectNear(creature->getAnchorPosition(), placed(*creature, {0.0f, 5.0f, 0.0f}), 1e-4f, "anchor at the origin");

    testing::internal::CaptureStdout();
    KRClassicAIController bare(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr, nullptr, rig.map(),
                               rig.resources());
    testing::internal::GetCapturedStdout();
    bare.setPosition(CreatureMapRig::tileCentre(50, 50));
    EXPECT_FALSE(bare.posedSnoutPosition(snout));
    EXPECT_EQ(bare.getGlowWorldPosition(), bare.position);
    EXPECT_EQ(bare.getAnchorPosition(), bare.position) << "no bone, snout or box: the eating head, the position";
}

TEST(CreatureBody, AnAnchorOnABoneMovesWithTheBoneAndNotWithTheRestOfTheBody)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(20.0);
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    creature->setYaw(1.2f);
    testing::internal::CaptureStdout();
    creature->setAnimation("WALK", true);
    testing::internal::GetCapturedStdout();
    creature->config.anchorBone = 1;   // the first leg's owner: the anchor sits on its hip
    const glm::vec3 hipStill = creature->getAnchorPosition();
    ASSERT_GE(creature->anchorBone, 0) << "the test model has a skeleton";
    creature->anchorBone = KRClassicAIController::kAnchorUnresolved;
    creature->config.anchorOffset = {0.0f, -8.0f, 0.0f};   // down the leg
    const glm::vec3 kneeStill = creature->getAnchorPosition();
    clock.advance(0.25);   // a quarter of the walk: the legs swung 30 degrees
    creature->anchorBone = KRClassicAIController::kAnchorUnresolved;
    creature->config.anchorOffset = {0.0f, 0.0f, 0.0f};
    expectNear(creature->getAnchorPosition(), hipStill, 0.02f, "the hip stays where it was");
    creature->anchorBone = KRClassicAIController::kAnchorUnresolved;
    creature->config.anchorOffset = {0.0f, -8.0f, 0.0f};
    EXPECT_GT(glm::length(creature->getAnchorPosition() - kneeStill), 0.1f) << "a point down the leg swings with it";
}

TEST(CreatureBody, AGlbBodysHitZonesAndBlockerFollowItsBoxAlongTheWorldAxes)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    KRPhysicsWorld world;
    krtest::RecordingDevice device;
    auto character = std::make_shared<KRGLTFCharacterModel>(device);
    ASSERT_TRUE(character->addAnimation("WALK", krtest::fourFootedGlb(device), 10, nullptr));
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    creature->config.scale = 4.0f;   // a body 2.75 wide, 5 long and 5 high
    testing::internal::CaptureStdout();
    creature->setRenderBackend(std::make_unique<KRAIRenderBackendGLB>(character));
    creature->initializeCollision(&world);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("blocker half-extents 1.32,2.5,2.4"), std::string::npos) << "from the glTF body's bounds: " << log;
    ASSERT_FALSE(creature->blockerWiderThanLong);

    for (const float heading : {0.3f, KRHeading::kPi / 2.0f}) {
        SCOPED_TRACE(heading);
        creature->setYaw(heading);
        creature->nearestPlayerTiles = 5.0f;
        creature->updateCollisionTransform();
        world.flushAIBodyBlockers();
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 local{(corner & 1) ? 5.5f : -5.5f, (corner & 2) ? 20.0f : 0.0f, (corner & 4) ? 10.0f : -10.0f};
            const glm::vec3 at = placed(*creature, local);
            lo = glm::min(lo, at);
            hi = glm::max(hi, at);
        }
        const KRAIHitZoneManager& zones = *creature->hitZones;
        ASSERT_TRUE(zones.hasBox());
        expectNear(zones.boxMin(), lo, 1e-3f, "the zones' box is the body's box along the world axes");
        expectNear(zones.boxMax(), hi, 1e-3f, "the zones' box is the body's box along the world axes");
        const auto box = world.aiBodyBlocker(creature->blockerId);
        ASSERT_TRUE(box);
        expectNear(box->center, {0.5f * (lo.x + hi.x), lo.y + creature->blockerHalfHeight, 0.5f * (lo.z + hi.z)}, 1e-3f,
                   "the blocker stands in the middle of the box");
        EXPECT_NEAR(creature->blockerHalfHeight, 2.5f, 1e-4f);
        const bool turnedWide = hi.x - lo.x > hi.z - lo.z;
        EXPECT_EQ(turnedWide, heading > 1.0f);
        EXPECT_NEAR(box->yaw, turnedWide ? KRHeading::kPi / 2.0f : 0.0f, 1e-5f) << "a quarter turn once wider than long";
    }
    creature->cleanupCollision(&world);
    creature.reset();
    KRPBRMaterial::releaseShaders();
    KRPBRMaterial::setShaderDevice(nullptr);
}

} // namespace
