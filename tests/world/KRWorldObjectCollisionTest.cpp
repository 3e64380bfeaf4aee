// Walking bodies against placed world objects: cylinders searched in rings of tiles, bodies let
// out of overlaps, thin cylinders ignored, trunks that yield, steps, loose props and camp walls
// with doorways; the canopy over a model and breaches of hut walls.
#include "ai/core/KRObjectFootprint.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "support/ModelDeviceScope.h"
#include "world/KRWorldObjectCollision.h"
#include "WorldModelShapes.h"

#include <atomic>
#include <functional>
#include <limits>
#include <span>
#include <thread>

#include <gtest/gtest.h>

namespace {

using krtest::ShapeBuilder;

// A plain object of the given collision radius and top (model units) with a bark trunk reaching
// the given distance from its axis; with a crown it sways, so it may yield.
std::unique_ptr<KRWorldModel> tree(std::int32_t radius, std::int32_t top, float bark, bool crown)
{
    KRWorldModel::ObjectInfo info;
    info.radius = radius;
    info.yHi = top;
    ShapeBuilder shape;
    shape.triangle({-bark, 0, 0}, {bark, 0, 0}, {0, 40, 0}).triangle({0, 0, -bark}, {0, 0, bark}, {0, 40, 0});
    if (crown) {
        shape.box({-40, 40, -40}, {40, 100, 40}, krtest::kLeafFace);
    }
    auto model = std::make_unique<KRWorldModel>(info);
    KRWorldModel::MeshSource source = shape.source();
    model->buildFromMesh(source);
    return model;
}

// A hut: four walls 128 units (8 world units) apart, 256 tall, with walls.
std::unique_ptr<KRWorldModel> hut()
{
    KRWorldModel::ObjectInfo info;
    info.radius = 64;
    info.yHi = 256;
    info.flags = KRWorldModel::kBoundingFlag;
    ShapeBuilder shape;
    for (float side : {-64.0f, 64.0f}) {
        shape.box({-64, 0, side - 2}, {64, 256, side + 2}).box({side - 2, 0, -64}, {side + 2, 256, 64});
    }
    auto model = std::make_unique<KRWorldModel>(info);
    KRWorldModel::MeshSource source = shape.source();
    model->buildFromMesh(source);
    return model;
}

// A straight wall 20 units long along x, 1 thick, 20 tall, in world units.
KRObjectFootprint campWall()
{
    const std::vector<glm::vec3> corners = {{-10, 0, -0.5f}, {10, 0, -0.5f}, {10, 20, 0.5f}, {-10, 20, 0.5f},
                                            {-10, 0, 0.5f},  {10, 0, 0.5f},  {10, 20, -0.5f}, {-10, 20, -0.5f}};
    return KRObjectFootprint::build(corners, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, {1.0f, 1.0f, 0.0f, 20.0f});
}

glm::vec3 anchorOf(int x, int y) { return {(x + 1) * 16.0f, 0.0f, (y + 1) * 16.0f}; }

// A flat small map and a resource file of the models above; the geometry's device must be set.
struct CollisionWorld {
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    std::shared_ptr<V2MapFile> map;

    CollisionWorld()
    {
        std::vector<std::unique_ptr<KRWorldModel>> models;
        testing::internal::CaptureStdout();
        models.push_back(tree(256, 400, 8, false));    // 0: a rock 16 units across
        models.push_back(tree(384, 400, 8, false));    // 1: a wider one, 24 across
        models.push_back(tree(64, 400, 8, false));     // 2: a post 4 across
        models.push_back(tree(64, 400, 8, true));      // 3: a swaying tree, trunk 0.5
        models.push_back(tree(64, 400, 24, true));     // 4: a swaying tree, trunk 1.5
        models.push_back(tree(64, 16, 8, false));      // 5: a stump 1 unit tall
        models.push_back(hut());                       // 6
        resources->setWorldModels(std::move(models));
        const std::string bytes = krtest::LegacyMapWriter(KRMapType::Small).bytes();
        map = std::make_shared<V2MapFile>(KRMapType::Small,
                                          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                          "AREA.MAP", resources, false);
        testing::internal::GetCapturedStdout();
    }

    void place(int x, int y, std::uint16_t model, float baseY = 0.0f)
    {
        map->setObjectAt(x, y, model);
        map->setObjectBaseY(x, y, baseY);
    }
};

struct CollisionFixture : testing::Test {
    krtest::ModelDeviceScope devices;
    CollisionWorld world;
    V2MapRscFile& resources = *world.resources;
    std::shared_ptr<V2MapFile>& map = world.map;

    void place(int x, int y, std::uint16_t model, float baseY = 0.0f) { world.place(x, y, model, baseY); }
};

TEST_F(CollisionFixture, QueriesFollowTheObjectRules)
{
    const glm::vec3 fallback(0, 0, 1);
    struct Case {
        const char* name;
        std::function<void(CollisionWorld&)> setUp;
        glm::vec3 target, current;
        float radius, bodySize;
        BodyVertical body;
        ObjectYield yield;
        bool blocked;
        float hitRadius;        // checked when blocked
        float yieldRadius;      // 0: nothing yields
    };
    const glm::vec3 at = anchorOf(10, 10);
    const glm::vec3 far = at + glm::vec3(-100, 0, 0);
    const Case cases[] = {
        {"radius 20 searches two rings", [](auto& f) { f.place(12, 10, 1); }, at, far, 20, 1, {}, {}, true, 24, 0},
        {"radius 10 searches one ring", [](auto& f) { f.place(12, 10, 1); }, at, far, 10, 1, {}, {}, false, 0, 0},
        {"blocks from outside", [](auto& f) { f.place(10, 10, 0); }, at + glm::vec3(10, 0, 0), far, 1, 1, {}, {}, true, 16, 0},
        {"an overlapping body is let out", [](auto& f) { f.place(10, 10, 0); }, at + glm::vec3(10, 0, 0),
         at + glm::vec3(12, 0, 0), 1, 1, {}, {}, false, 0, 0},
        {"a thin post is ignored by a big body", [](auto& f) { f.place(10, 10, 2); }, at + glm::vec3(3, 0, 0), far, 1, 40,
         {}, {}, false, 0, 0},
        {"a post blocks a body of size 8", [](auto& f) { f.place(10, 10, 2); }, at + glm::vec3(3, 0, 0), far, 1, 8, {}, {},
         true, 4, 0},
        {"a swaying trunk yields to strength 1", [](auto& f) { f.place(10, 10, 3); }, at + glm::vec3(1, 0, 0), far, 1, 1,
         {}, {1.0f, 0.0f}, false, 0, 0.5f},
        {"a swaying trunk stops strength 0.4 with its trunk", [](auto& f) { f.place(10, 10, 3); },
         at + glm::vec3(1, 0, 0), far, 1, 1, {}, {0.4f, 0.0f}, true, 0.5f, 0},
        {"a short swaying tree yields whatever its trunk", [](auto& f) { f.place(10, 10, 4); }, at + glm::vec3(1, 0, 0),
         far, 1, 1, {}, {0.4f, 30.0f}, false, 0, 1.5f},
        {"the largest of several yielding trunks", [](auto& f) { f.place(10, 10, 3); f.place(11, 10, 4); },
         at + glm::vec3(8, 0, 0), far, 8, 1, {}, {2.0f, 0.0f}, false, 0, 1.5f},
        {"a stump 1 unit tall is stepped over", [](auto& f) { f.place(10, 10, 5); }, at + glm::vec3(3, 0, 0), far, 1, 1,
         {0.0f, 0.0f, NAN, 2.0f}, {}, false, 0, 0},
        {"a stump blocks without a step", [](auto& f) { f.place(10, 10, 5); }, at + glm::vec3(3, 0, 0), far, 1, 1,
         {0.0f, 0.0f, NAN, 0.0f}, {}, true, 4, 0},
        {"a hut wall", [](auto& f) { f.place(10, 10, 6); }, at + glm::vec3(4.5f, 0, 0), at + glm::vec3(9, 0, 0), 1, 1, {},
         {}, true, 0, 0},
        {"a hut wall above the body", [](auto& f) { f.place(10, 10, 6, 30.0f); }, at + glm::vec3(4.5f, 0, 0),
         at + glm::vec3(9, 0, 0), 1, 1, {0.0f, 2.0f, NAN, 0.0f}, {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(world);
        const WorldObjectHit hit = queryWorldObjectCollision(map.get(), &resources, c.target, c.current, c.radius,
                                                             c.bodySize, fallback, c.body, c.yield);
        for (int x = 9; x <= 12; ++x) {
            map->clearObjectAt(x, 10);
        }
        map->clearObjectBaseY();
        EXPECT_EQ(hit.blocked, c.blocked);
        if (c.blocked && c.hitRadius > 0.0f) {
            EXPECT_FLOAT_EQ(hit.radius, c.hitRadius);
            EXPECT_FALSE(hit.isWall);
        }
        EXPECT_EQ(hit.yielding, c.yieldRadius > 0.0f);
        EXPECT_FLOAT_EQ(hit.yieldRadius, c.yieldRadius);
    }
}

TEST_F(CollisionFixture, AHutWallPushesOutwardAndNamesItsAnchor)
{
    place(10, 10, 6);
    const glm::vec3 at = anchorOf(10, 10);
    const WorldObjectHit hit = queryWorldObjectCollision(map.get(), &resources, at + glm::vec3(4.5f, 0, 0),
                                                         at + glm::vec3(9, 0, 0), 1, 1, {0, 0, 1}, {}, {});
    ASSERT_TRUE(hit.blocked);
    EXPECT_TRUE(hit.isWall);
    EXPECT_TRUE(hit.hasAnchor);
    EXPECT_EQ(hit.anchor, glm::vec2(at.x, at.z));
    EXPECT_GT(hit.normal.x, 0.9f);   // back out of the wall, towards +x
    EXPECT_FLOAT_EQ(hit.radius, resources.getWorldModel(6)->footprint()->reach);
}

TEST_F(CollisionFixture, LoosePropsBlockOrYieldAsPublished)
{
    const std::vector<KRLooseObstacle> props = {
        {100, 100, 2, 0, 3, 0},    // a crate
        {200, 100, 1, 0, 3, 1},    // a barrel a strength-1 body pushes
        {300, 100, 0, 0, 3, 0},    // unused
        {400, 100, 2, 5, 9, 0},    // hanging above a short body
    };
    map->looseObstacles.publish(props);
    const BodyVertical body{0.0f, 2.0f, NAN, 0.0f};
    const auto query = [&](float x, float strength) {
        return queryWorldObjectCollision(map.get(), &resources, {x + 1.5f, 0, 100}, {x + 20, 0, 100}, 1, 1, {0, 0, 1},
                                         body, {strength, 0.0f});
    };
    EXPECT_TRUE(query(100, 0).blocked);
    EXPECT_FLOAT_EQ(query(100, 0).depth, 1.5f);
    EXPECT_TRUE(query(200, 0.5f).blocked);
    EXPECT_FALSE(query(200, 1).blocked);
    EXPECT_TRUE(query(200, 1).yielding);
    EXPECT_FALSE(query(300, 0).blocked);
    EXPECT_FALSE(query(400, 0).blocked);
}

TEST_F(CollisionFixture, ALargeBodyNearACampDoorwaySqueezesThrough)
{
    static const KRObjectFootprint wall = campWall();
    KRPlacedWall placed;
    placed.footprint = &wall;
    placed.anchorX = placed.anchorZ = 100.0f;
    placed.doorwayCount = 1;
    const glm::vec3 target(100, 0, 103), current(100, 0, 110);
    for (const auto& [doorway, blocked] : {std::pair(glm::vec4(98, 104, 102, 104), false),
                                           std::pair(glm::vec4(98, 120, 102, 120), true)}) {
        placed.doorways[0] = doorway;
        map->placedWalls.publish(std::span(&placed, 1));
        const WorldObjectHit hit = queryWorldObjectCollision(map.get(), &resources, target, current, 3, 3, {0, 0, 1}, {}, {});
        EXPECT_EQ(hit.blocked, blocked) << doorway.y;
        EXPECT_EQ(hit.isWall, blocked);
    }
}

TEST_F(CollisionFixture, WallBreachWithoutHeightFindsTheFirstSolidCell)
{
    place(10, 10, 6);
    const glm::vec3 at = anchorOf(10, 10);
    const WallBreach inWall = findWallBreach(map.get(), &resources, at + glm::vec3(4.0f, 50.0f, 0), 0.0f);
    EXPECT_TRUE(inWall.found);
    EXPECT_EQ(inWall.objectIndex, 6);
    EXPECT_EQ(inWall.tile, glm::ivec2(10, 10));
    EXPECT_FLOAT_EQ(inWall.wallBottom, 3.0f);
    EXPECT_FLOAT_EQ(inWall.wallTop, 16.0f);
    EXPECT_GT(inWall.runTop, inWall.runBottom);
    EXPECT_FALSE(findWallBreach(map.get(), &resources, at, 0.0f).found);   // inside the hut, between the walls
    EXPECT_FALSE(findWallBreach(map.get(), &resources, at + glm::vec3(4.0f, 50.0f, 0), 2.0f).found);   // above it
    EXPECT_FALSE(findWallBreach(nullptr, &resources, at, 0.0f).found);
}

TEST_F(CollisionFixture, TheLogListsPlacedSwayingTrunksWithARadius)
{
    KRWorldModel& swaying = *resources.getWorldModel(3);
    swaying.addNear(Transform(glm::vec3(10, 0, 10), glm::vec3(0.0f), glm::vec3(1.0f)));
    swaying.addNear(Transform(glm::vec3(50, 0, 10), glm::vec3(0.0f), glm::vec3(1.0f)));
    resources.getWorldModel(4)->yieldOverride = 1;   // yields, but has no placement
    testing::internal::CaptureStdout();
    logYieldableTrunks(&resources);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Yield] #3  radius 4.0 trunk 0.5 bole 0.5 tall 25.0 x2\n"
              "[Yield] 1 swaying model(s) with a collision radius, 2 placement(s)\n");
}

TEST(WorldModelCanopy, TopAndEdgeFollowTheGrid)
{
    krtest::ModelDeviceScope devices;
    // A dense crown 150 across: every cell holds a vertex; one hole at row 5, column 5.
    ShapeBuilder crown;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            if (row != 5 || column != 5) {
                crown.vertex({column * 10.0f, 50.0f + row, row * 10.0f});
            }
        }
    }
    crown.triangle({0, 0, 0}, {150, 0, 0}, {0, 0, 150});
    KRWorldModel model{KRWorldModel::ObjectInfo{}};
    KRWorldModel::MeshSource source = crown.source();
    model.buildFromMesh(source);
    struct Case {
        float x, z;
        bool found;
        float height;
        bool edge;
    };
    const Case cases[] = {
        {80, 80, true, 58, false},   // the middle of the crown
        {0, 80, true, 58, true},     // the outer ring
        {150, 150, true, 65, true},  // the far corner
        {50, 40, true, 54, true},    // next to the hole
        {50, 50, false, 0, false},   // the hole
        {-20, 80, false, 0, false},  // outside the box
        {1e30f, 80, false, 0, false},                                   // far beyond an int's reach
        {80, -1e30f, false, 0, false},
        {std::numeric_limits<float>::quiet_NaN(), 80, false, 0, false}, // not a place at all
        {80, std::numeric_limits<float>::infinity(), false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        float height = 0.0f;
        bool edge = false;
        EXPECT_EQ(model.canopyTopAt(c.x, c.z, height, edge), c.found);
        if (c.found) {
            EXPECT_EQ(height, c.height);
            EXPECT_EQ(edge, c.edge);
        }
    }
}

// AI workers query while the main thread publishes the loose props and camp walls again and again.
TEST_F(CollisionFixture, WorkersQueryWhileTheMainThreadPublishes)
{
    place(10, 10, 6);
    static const KRObjectFootprint wall = campWall();
    const glm::vec3 at = anchorOf(10, 10);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            while (!stop.load()) {
                const glm::vec3 target = at + glm::vec3(4.5f, 0, 0.1f * t);
                blocks += queryWorldObjectCollision(map.get(), &resources, target, at + glm::vec3(9, 0, 0), 1, 1,
                                                    {0, 0, 1}, {}, {}).blocked ? 1 : 0;
                findWallBreach(map.get(), &resources, at + glm::vec3(4, 50, 0), 0.0f);
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        std::vector<KRLooseObstacle> props(64, KRLooseObstacle{at.x + round % 7, at.z, 1, 0, 3, 0});
        map->looseObstacles.publish(props);
        std::vector<KRPlacedWall> walls(1 + round % 128);
        for (KRPlacedWall& placed : walls) {
            placed.footprint = &wall;
            placed.anchorX = at.x + round % 5;
            placed.anchorZ = at.z + 30;
        }
        map->placedWalls.publish(walls);
    }
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
