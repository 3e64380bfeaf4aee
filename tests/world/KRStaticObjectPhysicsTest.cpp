// Static objects in the real physics world: which bodies their collision records make, the
// masks those bodies carry, compound layer bodies, colliders, and layers changing all of it.
#include <gtest/gtest.h>

#include "physics/KRPhysicsWorld.h"
#include "world/StaticObjectFixture.h"

namespace static_object_physics_test {

using krtest::StaticObjectFixture;

constexpr std::uint16_t kMoveProbeMask = 0x02;

KRPhysicsWorld::RaycastResult shot(const KRPhysicsWorld& world, const glm::vec3& at)
{
    return world.raycastObjects(at + glm::vec3(0, 100, 0), at - glm::vec3(0, 100, 0));
}

KRPhysicsWorld::RaycastResult moveProbe(const KRPhysicsWorld& world, const glm::vec3& at)
{
    return world.raycastNearest(at + glm::vec3(0, 100, 0), at - glm::vec3(0, 100, 0),
                                KRPhysicsWorld::kPlayerProbeGroup, kMoveProbeMask);
}

TEST(StaticObjectPhysics, CollisionRecordsDecideBodiesAndMasks)
{
    struct Case {
        const char* what;
        std::int32_t shape;
        bool blocksMovement, blocksShots;
        std::int16_t mask;
        bool body, stopsShots, stopsMovement;
    };
    const Case cases[] = {
        {"box blocking movement only", ConfigStaticObject::Box, true, false, std::int16_t(0xFFF0), true, false, true},
        {"box blocking both", ConfigStaticObject::Box, true, true, std::int16_t(0xFFF8), true, true, true},
        {"box blocking neither", ConfigStaticObject::Box, false, false, std::int16_t(0xFFE0), true, false, false},
        {"shot-blocking mesh", ConfigStaticObject::Mesh, true, true, std::int16_t(0xFFEF), true, true, false},
        {"mesh not blocking shots", ConfigStaticObject::Mesh, true, false, 0, false, false, false},
        {"solid", ConfigStaticObject::Solid, true, true, std::int16_t(0xFFF8), true, true, true},
        {"solid blocking shots only", ConfigStaticObject::Solid, false, true, std::int16_t(0xFFE8), true, true, false},
    };
    for (const Case& c : cases) {
        StaticObjectFixture f;
        const std::shared_ptr<V2MapFile> map = f.terrain.loadFlat();
        f.manager.initialize(map.get(), nullptr);
        ConfigStaticObject object = StaticObjectFixture::place(f.cube(), {10, 0, 10}, c.shape, "granite");
        object.positionType = ConfigStaticObject::Ground;
        object.blocksMovement = c.blocksMovement;
        object.blocksShots = c.blocksShots;
        f.manager.loadFromConfig({object});
        if (c.shape != ConfigStaticObject::Mesh) {
            EXPECT_EQ(KRStaticObjectManager::boxMask(object), c.mask) << c.what;
        }

        KRPhysicsWorld world;
        f.manager.registerPhysicsCollision(&world);
        EXPECT_EQ(world.bodyCount(), c.body ? 1u : 0u) << c.what;
        const glm::vec3 centre{160, 0, 160};
        const float top = map->getHeightAtWorldPosition(centre) + 8.0f;
        const KRPhysicsWorld::RaycastResult hit = shot(world, centre);
        EXPECT_EQ(hit.hit, c.stopsShots) << c.what;
        if (hit.hit) {
            EXPECT_EQ(hit.object.name, "granite") << c.what;
            EXPECT_EQ(hit.object.kind, 1);
            EXPECT_EQ(hit.object.modelIndex, 0) << "the instance's index within its entry";
            EXPECT_NEAR(hit.point.y, top, 0.05f) << c.what;
        }
        EXPECT_EQ(moveProbe(world, centre).hit, c.stopsMovement) << c.what;
        f.manager.unregisterPhysicsCollision();
        EXPECT_EQ(world.bodyCount(), 0u);
    }
}

TEST(StaticObjectPhysics, BoxPiecesOfALayerMergePerMaterialAndFlags)
{
    StaticObjectFixture f;
    KRPhysicsWorld world;
    f.manager.registerPhysicsCollision(&world);
    const std::string cube = f.cube();
    ConfigStaticObject shotsToo = StaticObjectFixture::place(cube, {0, 0, 2}, ConfigStaticObject::Box, "wood");
    ConfigStaticObject movementOnly = shotsToo;
    movementOnly.position = {0, 0, 3};
    movementOnly.blocksShots = false;
    const std::int32_t layer = f.manager.addLayer(
        {StaticObjectFixture::place(cube, {0, 0, 0}, ConfigStaticObject::Box, "wood"),
         StaticObjectFixture::place(cube, {0, 0, 1}, ConfigStaticObject::Box, "wood"),
         StaticObjectFixture::place(cube, {1, 0, 0}, ConfigStaticObject::Box, "stone"), shotsToo, movementOnly},
        StaticLayerCulling::None);
    EXPECT_EQ(layer, 1);
    // wood with both flags (three pieces), stone, wood blocking movement only.
    EXPECT_EQ(world.bodyCount(), 3u);
    f.manager.buildLayerBodies(layer);
    EXPECT_EQ(world.bodyCount(), 3u) << "a layer's bodies are built once";
    for (const StaticObjectInstance& instance : f.manager.getEntries()[0].instances)
        EXPECT_EQ(instance.bodyId, KRPhysicsWorld::kInvalidBody) << "layer boxes have no body of their own";

    const KRPhysicsWorld::RaycastResult second = shot(world, {0, 0, 256});
    ASSERT_TRUE(second.hit);
    EXPECT_EQ(second.object.name, "wood");
    EXPECT_EQ(second.object.modelIndex, -1);
    EXPECT_EQ(shot(world, {256, 0, 0}).object.name, "stone");
    EXPECT_FALSE(shot(world, {0, 0, 768}).hit) << "the movement-only piece";
    EXPECT_TRUE(moveProbe(world, {0, 0, 768}).hit);

    f.manager.removeLayer(layer);
    EXPECT_EQ(world.bodyCount(), 0u);
}

TEST(StaticObjectPhysics, CollidersAreNumberedFromOne)
{
    StaticObjectFixture f;
    const std::vector<glm::vec3> floor = {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
    EXPECT_EQ(f.manager.addCollider(floor, "stone"), 0) << "no world bound";
    KRPhysicsWorld world;
    f.manager.registerPhysicsCollision(&world);
    f.manager.registerPhysicsCollision(nullptr);
    EXPECT_EQ(f.manager.addCollider({{0, 0, 0}, {1, 0, 0}}, "stone"), 0);
    EXPECT_EQ(f.manager.addCollider(floor, "stone"), 1) << "a null world keeps the bound one";
    std::vector<glm::vec3> higher = floor;
    for (glm::vec3& p : higher) p.y = 5;
    EXPECT_EQ(f.manager.addCollider(higher, "rock"), 2);
    KRPhysicsWorld::RaycastResult hit = world.raycastNearest({1, 20, 1}, {1, -20, 1}, KRPhysicsWorld::kPlayerProbeGroup,
                                                             kMoveProbeMask);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.object.name, "rock");
    EXPECT_TRUE(shot(world, {1, 0, 1}).hit) << "colliders stop shots too";
    f.manager.removeCollider(2);
    f.manager.removeCollider(7);
    EXPECT_EQ(shot(world, {1, 0, 1}).object.name, "stone");
    f.manager.unregisterPhysicsCollision();
    EXPECT_EQ(world.bodyCount(), 1u) << "colliders outlive unregistering";
}

TEST(StaticObjectPhysics, LayersUpdateBodiesQueriesAndTheBoundsGrid)
{
    StaticObjectFixture f;
    KRPhysicsWorld world;
    f.manager.registerPhysicsCollision(&world);
    const std::string cube = f.cube();
    const std::string flat = f.writeModel("flat.gltf", {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}}, {0, 1, 2});
    // Without a map a tile is 256 units: the pieces stand at x = 0 and x = 512.
    const std::int32_t layer = f.manager.addLayer({StaticObjectFixture::place(cube, {0, 0, 0}, ConfigStaticObject::Solid),
                                                   StaticObjectFixture::place(cube, {2, 0, 0}, ConfigStaticObject::Solid)},
                                                  StaticLayerCulling::Interior);
    EXPECT_EQ(world.bodyCount(), 2u);
    WorldAABB box;
    ASSERT_TRUE(f.manager.getObjectBoundsAt(512, 0, box));
    EXPECT_FLOAT_EQ(box.max.y, 8.0f);
    EXPECT_TRUE(f.manager.raycast({512, 50, 0}, {512, -50, 0}, 0, true).hit);
    EXPECT_EQ(f.manager.getEntries()[0].interiorCount, 2u);

    // The second piece becomes a raised flat model of its own, in another entry.
    ConfigStaticObject raised = StaticObjectFixture::place(flat, {2, 30, 0}, ConfigStaticObject::Solid, "wood");
    EXPECT_EQ(f.manager.replaceInLayer(layer, {{1, raised}, {9, raised}}), 1);
    EXPECT_EQ(f.manager.replaceInLayer(0, {{1, raised}}), 0);
    ASSERT_EQ(f.manager.getEntries().size(), 2u);
    EXPECT_EQ(f.manager.getEntries()[0].instances.size(), 1u);
    EXPECT_EQ(f.manager.getEntries()[0].interiorCount, 1u);
    EXPECT_EQ(f.manager.getEntries()[1].interiorCount, 1u);
    EXPECT_EQ(f.manager.getEntries()[0].model->getInstances().size(), 1u) << "the old entry is re-uploaded";
    EXPECT_EQ(world.bodyCount(), 2u);
    ASSERT_TRUE(f.manager.getObjectBoundsAt(512, 0, box));
    EXPECT_FLOAT_EQ(box.max.y, 30.0f);
    const KRPhysicsWorld::RaycastResult hit = shot(world, {508, 0, 4});
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.object.name, "wood");
    EXPECT_NEAR(hit.point.y, 30.0f, 0.05f);

    f.manager.removeLayer(0);
    EXPECT_EQ(world.bodyCount(), 2u) << "layer 0 is never removed";
    f.manager.removeLayer(layer);
    EXPECT_EQ(world.bodyCount(), 0u);
    EXPECT_FALSE(f.manager.getObjectBoundsAt(512, 0, box));
    EXPECT_FALSE(f.manager.raycast({0, 50, 0}, {0, -50, 0}, 0, false).hit);
    EXPECT_EQ(f.manager.getEntries().size(), 2u) << "entries stay, empty";
    EXPECT_TRUE(f.manager.getEntries()[0].model->getInstances().empty());
}

} // namespace static_object_physics_test
