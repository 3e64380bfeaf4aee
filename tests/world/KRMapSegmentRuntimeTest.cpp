// Map segments in a session: the ground mesh handed to the terrain chunks, the collider handed
// to the static object manager, the count line, and giving both back in order.
#include <gtest/gtest.h>

#include "physics/KRPhysicsWorld.h"
#include "world/KRMapSegmentRuntime.h"
#include "world/KRTerrainChunks.h"
#include "world/StaticObjectFixture.h"

namespace segment_runtime_test {

using KRMapSegment::Segment;

constexpr std::uint32_t kClearOfGround = 1u << 24;

// A level 16 × 16 deck facing up at height y, one face of two triangles.
Segment deck(std::int32_t y, std::uint8_t flags = KRMapSegment::Solid | KRMapSegment::Walkable)
{
    Segment s;
    s.vertices = {{0, y, 0}, {0, y, 16}, {16, y, 16}, {16, y, 0}};
    KRMapSegment::Face face;
    face.loop = {0, 1, 2, 3};
    face.flags = flags;
    face.texture = 5;
    face.rotation = 1;
    s.faces.push_back(face);
    return s;
}

class SegmentRuntime : public testing::Test {
protected:
    SegmentRuntime() { f.manager.registerPhysicsCollision(&world); }

    std::unique_ptr<KRMapSegmentRuntime> make(const std::vector<Segment>& segments, bool withTerrain, bool withObjects,
                                              std::string& log)
    {
        testing::internal::CaptureStdout();
        auto runtime = KRMapSegmentRuntime::forSession(
            segments, {withTerrain ? &chunks : nullptr, withObjects ? &f.manager : nullptr, [](float, float) { return 10.0f; }});
        log = testing::internal::GetCapturedStdout();
        return runtime;
    }

    krtest::StaticObjectFixture f;
    std::shared_ptr<V2MapFile> map = f.terrain.loadFlat();
    KRTerrainChunks chunks{f.terrain.device, map, true};
    KRPhysicsWorld world;
};

TEST_F(SegmentRuntime, NothingToPlaceOrNowhereToPutIt)
{
    std::string log;
    EXPECT_EQ(make({}, true, true, log), nullptr);
    EXPECT_EQ(make({deck(20)}, false, false, log), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(SegmentRuntime, AGroundMeshAndAColliderComeAndGoInOrder)
{
    std::string log;
    auto runtime = make({KRMapSegment::makeBox({0, 0, 0}, {16, 16, 16}, 3)}, true, true, log);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(log, "[Segments] 1 map segment(s), 32 triangles drawn as ground, 32 solid\n");
    ASSERT_EQ(chunks.groundMeshes().count(runtime->groundMeshId()), 1u);
    EXPECT_EQ(chunks.groundMeshes().at(runtime->groundMeshId()).vertexCount, 96u);
    EXPECT_EQ(runtime->colliderId(), 1);

    const KRPhysicsWorld::RaycastResult hit = world.raycastObjects({4, 100, 4}, {4, -100, 4});
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.point.y, 16.0f, 0.05f);
    EXPECT_EQ(hit.object.name, "stone");

    bool colliderGoneFirst = false;
    chunks.setGroundMeshesChanged([&] { colliderGoneFirst = world.bodyCount() == 0; });
    runtime.reset();
    EXPECT_TRUE(colliderGoneFirst);
    EXPECT_TRUE(chunks.groundMeshes().empty());
    EXPECT_FALSE(world.raycastObjects({4, 100, 4}, {4, -100, 4}).hit);
}

TEST_F(SegmentRuntime, CountLines)
{
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        bool withTerrain, withObjects;
        const char* log;
        bool collider;
    };
    const Case cases[] = {
        {"faces with an empty flags list", {deck(20, 0)}, true, true,
         "[Segments] 1 map segment(s), 2 triangles drawn as ground, 0 solid\n", false},
        {"a double-sided face: four drawn, two solid", {deck(20, KRMapSegment::Solid | KRMapSegment::DoubleSided)}, true,
         true, "[Segments] 1 map segment(s), 4 triangles drawn as ground, 2 solid\n", true},
        {"no static objects: nothing solid", {deck(20), deck(30)}, true, false,
         "[Segments] 2 map segment(s), 4 triangles drawn as ground, 0 solid\n", false},
        {"no terrain: nothing drawn", {deck(20)}, false, true,
         "[Segments] 1 map segment(s), 2 triangles drawn as ground, 2 solid\n", true},
    };
    for (const Case& c : cases) {
        std::string log;
        auto runtime = make(c.segments, c.withTerrain, c.withObjects, log);
        ASSERT_NE(runtime, nullptr) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
        EXPECT_EQ(runtime->colliderId() != 0, c.collider) << c.what;
        EXPECT_EQ(runtime->groundMeshId() != 0, c.withTerrain) << c.what;
    }
}

TEST_F(SegmentRuntime, GroundMeshVerticesCarryTextureRotationProjectionAndClearance)
{
    const auto ground = [](float, float) { return 10.0f; };
    struct Case {
        const char* what;
        Segment segment;
        bool clear;
    };
    Segment ceiling = deck(11);
    std::reverse(ceiling.faces[0].loop.begin(), ceiling.faces[0].loop.end());
    const Case cases[] = {
        {"a deck 3 above the ground", deck(13), true},
        {"a deck 2 above the ground", deck(12), false},
        {"a ceiling at any height", ceiling, true},
    };
    for (const Case& c : cases) {
        std::vector<KRTerrainVertex> vertices;
        std::vector<std::uint32_t> indices;
        KRMapSegmentRuntime::buildGroundMesh({c.segment}, ground, vertices, indices);
        ASSERT_EQ(vertices.size(), 6u) << c.what;
        EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
        for (const KRTerrainVertex& v : vertices) {
            EXPECT_EQ(v.textureIds[0], 5u);
            EXPECT_EQ(v.textureIds[1] & 0xFFFFu, 0u);
            EXPECT_EQ((v.textureIds[1] >> 16) & 3u, 1u) << "rotation";
            EXPECT_EQ((v.textureIds[1] >> 20) & 15u, 1u) << "top projection plus one";
            EXPECT_EQ((v.textureIds[1] & kClearOfGround) != 0, c.clear) << c.what;
            EXPECT_EQ(v.uv, glm::vec2(0.0f));
        }
    }

    std::vector<KRTerrainVertex> vertices;
    std::vector<std::uint32_t> indices;
    KRMapSegmentRuntime::buildGroundMesh({deck(13)}, {}, vertices, indices);
    EXPECT_EQ(vertices[0].textureIds[1] & kClearOfGround, 0u) << "without a ground only faces looking down are clear";
    KRMapSegmentRuntime::buildGroundMesh({deck(13, KRMapSegment::DoubleSided)}, ground, vertices, indices);
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[3].position, vertices[2].position) << "the back copy runs the corners backwards";
    EXPECT_EQ(vertices[5].position, vertices[0].position);
    EXPECT_EQ(vertices[3].normal, glm::vec3(0, -1, 0));
}

} // namespace segment_runtime_test
