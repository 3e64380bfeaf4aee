// The physics world's static bodies against the real Bullet scene: masks, records, ray rules.
#include <gtest/gtest.h>

#include "physics/KRPhysicsWorld.h"

namespace {

constexpr std::uint16_t kMoveProbeMask = 0x02;

// A level square of two triangles at height y over x, z in [-10, 10], facing up.
std::vector<glm::vec3> floorTriangles(float y)
{
    return {{-10, y, -10}, {-10, y, 10}, {10, y, 10}, {-10, y, -10}, {10, y, 10}, {10, y, -10}};
}

KRPhysicsWorld::RaycastResult shotDown(const KRPhysicsWorld& world, float x = 0.0f)
{
    return world.raycastObjects({x, 50, 0}, {x, -50, 0});
}

KRPhysicsWorld::RaycastResult moveProbeDown(const KRPhysicsWorld& world, float x = 0.0f)
{
    return world.raycastNearest({x, 50, 0}, {x, -50, 0}, KRPhysicsWorld::kPlayerProbeGroup, kMoveProbeMask);
}

} // namespace

TEST(PhysicsWorld, MasksDecideWhatStopsShotsAndMovement)
{
    struct Case {
        const char* what;
        std::int16_t mask;
        bool stopsShots, stopsMovement;
    };
    const Case cases[] = {
        {"solid", std::int16_t(0xFFF8), true, true},
        {"box blocking movement only", std::int16_t(0xFFF0), false, true},
        {"box blocking shots only", std::int16_t(0xFFE8), true, false},
        {"neither", std::int16_t(0xFFE0), false, false},
        {"shot-blocking mesh", std::int16_t(0xFFEF), true, false},
    };
    for (const Case& c : cases)
        for (bool box : {true, false}) {
            KRPhysicsWorld world;
            const std::uint32_t id = box ? world.addStaticBox({0, 0, 0}, {10, 5, 10}, 2, c.mask)
                                         : world.addStaticTriangles(floorTriangles(5), 2, c.mask);
            ASSERT_NE(id, KRPhysicsWorld::kInvalidBody) << c.what;
            EXPECT_EQ(shotDown(world).hit, c.stopsShots) << c.what << (box ? " box" : " triangles");
            EXPECT_EQ(moveProbeDown(world).hit, c.stopsMovement) << c.what << (box ? " box" : " triangles");
        }
}

TEST(PhysicsWorld, GroupAndMaskRule)
{
    struct Case {
        std::uint16_t groupA, maskA, groupB, maskB;
        bool interact;
    };
    const Case cases[] = {
        {0x02, 0x08, 0x08, 0x02, true},
        {0x02, 0x08, 0x08, 0x04, false}, // one direction matching is not enough
        {0x21, 0xFFFF, 0x01, 0x20, true},
        {0x21, 0xFFFF, 0x01, 0x01, false}, // bit 0x20 bodies are seen only by masks with 0x20
        {0x00, 0xFFFF, 0x02, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRPhysicsScene::interacts(c.groupA, c.maskA, c.groupB, c.maskB), c.interact)
            << std::hex << c.groupA << " " << c.maskA << " " << c.groupB << " " << c.maskB;
        EXPECT_EQ(KRPhysicsScene::interacts(c.groupB, c.maskB, c.groupA, c.maskA), c.interact);
        KRPhysicsWorld world;
        world.addStaticBox({0, 0, 0}, {10, 5, 10}, std::int16_t(c.groupA), std::int16_t(c.maskA));
        EXPECT_EQ(world.raycastNearest({0, 50, 0}, {0, -50, 0}, c.groupB, c.maskB).hit, c.interact);
    }
}

TEST(PhysicsWorld, RaysCarryTheRecordOfTheBodyTheyStopAt)
{
    KRPhysicsWorld world;
    const std::uint32_t lower = world.addStaticTriangles(floorTriangles(0), 2, std::int16_t(0xFFF8));
    const std::uint32_t upper = world.addStaticBox({0, 10, 0}, {10, 2, 10}, 2, std::int16_t(0xFFF8));
    KRPhysicsWorld::CollisionObjectInfo stone;
    stone.kind = 1;
    stone.modelIndex = 3;
    stone.instanceIndex = -1;
    stone.name = "stone";
    world.registerCollisionObject(upper, stone);
    world.registerCollisionObject(KRPhysicsWorld::kInvalidBody, stone);

    KRPhysicsWorld::RaycastResult hit = shotDown(world);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.bodyId, upper);
    EXPECT_EQ(hit.object.name, "stone");
    EXPECT_EQ(hit.object.modelIndex, 3);
    EXPECT_NEAR(hit.distance, 38.0f, 0.05f);
    EXPECT_NEAR(hit.point.y, 12.0f, 0.05f);
    EXPECT_EQ(hit.triangleIndex, -1);

    world.removeBody(upper);
    EXPECT_EQ(world.collisionObject(upper), nullptr);
    hit = shotDown(world);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.bodyId, lower);
    EXPECT_EQ(hit.object.kind, 1);
    EXPECT_EQ(hit.object.name, "Unknown Object");
    EXPECT_EQ(world.bodyCount(), 1u);
    world.removeBody(KRPhysicsWorld::kInvalidBody);
    world.removeBody(upper);
    EXPECT_EQ(world.bodyCount(), 1u);
}

TEST(PhysicsWorld, ShapesThatCannotBeBuiltGiveTheInvalidId)
{
    KRPhysicsWorld world;
    const glm::vec3 p{1, 2, 3};
    EXPECT_EQ(world.addStaticTriangles({}, 2, -1), KRPhysicsWorld::kInvalidBody);
    EXPECT_EQ(world.addStaticTriangles({{0, 0, 0}, {1, 0, 0}}, 2, -1), KRPhysicsWorld::kInvalidBody);
    EXPECT_EQ(world.addStaticTriangles({p, p, p, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2, -1), KRPhysicsWorld::kInvalidBody)
        << "only triangles without area";
    EXPECT_EQ(world.addStaticBoxes({}, 2, -1), KRPhysicsWorld::kInvalidBody);
    EXPECT_EQ(world.addStaticBox({0, 0, 0}, {1, 0, 1}, 2, -1), KRPhysicsWorld::kInvalidBody);
    EXPECT_EQ(world.bodyCount(), 0u);
}

TEST(PhysicsWorld, TriangleRaysAndBoxRays)
{
    // Degenerate triangles are skipped but keep the numbering of the caller's list; the corner
    // past the last whole triangle is ignored.
    std::vector<glm::vec3> corners = {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}};
    for (const glm::vec3& c : floorTriangles(0)) corners.push_back(c);
    corners.push_back({3, 3, 3});
    KRPhysicsWorld world;
    ASSERT_NE(world.addStaticTriangles(corners, 2, -1), KRPhysicsWorld::kInvalidBody);
    world.addStaticBox({100, 0, 0}, {10, 10, 10}, 2, -1);
    world.addStaticBoxes({{{200, 0, 0}, {2, 2, 2}}, {{220, 0, 0}, {2, 2, 2}}}, 2, -1);

    struct Case {
        const char* what;
        glm::vec3 from, to;
        bool hit;
        glm::vec3 normal;
        float distance;
        std::int32_t triangle;
    };
    const Case cases[] = {
        {"triangle from the front", {-5, 10, 5}, {-5, -10, 5}, true, {0, 1, 0}, 10.0f, 1},
        {"triangle from the back: both sides answer", {-5, -10, 5}, {-5, 10, 5}, true, {0, -1, 0}, 10.0f, 1},
        {"the other triangle, from the back", {5, -4, -5}, {5, 10, -5}, true, {0, -1, 0}, 4.0f, 2},
        {"box from outside", {80, 0, 0}, {120, 0, 0}, true, {-1, 0, 0}, 10.0f, -1},
        {"box from inside: no hit", {100, 0, 0}, {130, 0, 0}, false, {0, 0, 0}, 0.0f, -1},
        {"compound: the nearer piece", {230, 0, 0}, {190, 0, 0}, true, {1, 0, 0}, 8.0f, -1},
        {"compound: from inside one piece to the other", {200, 0, 0}, {230, 0, 0}, true, {-1, 0, 0}, 18.0f, -1},
        {"between the pieces", {210, -10, 0}, {210, 10, 0}, false, {0, 0, 0}, 0.0f, -1},
    };
    for (const Case& c : cases) {
        const KRPhysicsWorld::RaycastResult r = world.raycastNearest(c.from, c.to, 8, 0x46);
        ASSERT_EQ(r.hit, c.hit) << c.what;
        if (!c.hit) continue;
        EXPECT_NEAR(r.distance, c.distance, 0.05f) << c.what;
        EXPECT_NEAR(r.normal.x, c.normal.x, 1e-3f) << c.what;
        EXPECT_NEAR(r.normal.y, c.normal.y, 1e-3f) << c.what;
        EXPECT_NEAR(r.normal.z, c.normal.z, 1e-3f) << c.what;
        EXPECT_EQ(r.triangleIndex, c.triangle) << c.what;
    }
}

TEST(PhysicsWorld, ShotRaysReachFourHundredEightyUnits)
{
    KRPhysicsWorld world;
    world.addStaticBox({0, 0, 400}, {10, 10, 1}, 2, -1);
    world.addStaticBox({0, 50, 600}, {10, 10, 1}, 2, -1);
    EXPECT_TRUE(world.raycastObjects({0, 0, 0}, {0, 0, 1000}).hit);
    EXPECT_FALSE(world.raycastObjects({0, 50, 0}, {0, 50, 1000}).hit) << "the wall at 600 is beyond reach";
    EXPECT_TRUE(world.raycastNearest({0, 50, 0}, {0, 50, 1000}, 8, 0x46).hit) << "only shots are clamped";
    EXPECT_FALSE(world.raycastObjects({0, 0, 399}, {0, 0, 399.0005f}).hit);
}
