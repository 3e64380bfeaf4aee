#include "ai/KRRaycastSceneSnapshot.h"
#include "ai/KRRaycastSceneVisualizer.h"
#include "ai/KRRaycastSnapshotFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numbers>

#include <glm/geometric.hpp>

namespace raycast_scene_snapshot_test {

KRRaycastSceneSnapshot sampleSnapshot()
{
    KRRaycastSnapshotFactory::Capture c;
    c.rayOrigin = {1.0f, 2.0f, 3.0f};
    c.rayDirection = {0.0f, 0.0f, 5.0f};
    c.maxDistance = 120.0f;
    c.position = {40.0f, 8.0f, -12.0f};
    c.yaw = 0.7f;
    c.pitch = -0.2f;
    c.roll = 0.15f;
    c.scale = 1.3f;
    c.frameA = 4;
    c.frameB = 5;
    c.blend = 0.25f;
    c.animationName = "WALK";
    c.bodyBend = 0.1f;
    c.pitchBend = -0.05f;
    c.hasHit = true;
    c.worldHit = {41.0f, 9.0f, -11.0f};
    c.localHit = {10.0f, 20.0f, 30.0f};
    c.normal = {0.0f, 1.0f, 0.0f};
    c.distance = 37.5f;
    c.faceIndex = 17;
    c.flags = 0x10;
    c.u = 0.2f;
    c.v = 0.3f;
    c.captureTime = 1234.5678;
    c.characterName = "A";
    c.entityId = 0x0102030405060708ull;
    return KRRaycastSnapshotFactory::captureFromHit(c);
}

void expectSame(const KRRaycastSceneSnapshot& a, const KRRaycastSceneSnapshot& b)
{
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.yaw, b.yaw);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_EQ(a.roll, b.roll);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.frameA, b.frameA);
    EXPECT_EQ(a.frameB, b.frameB);
    EXPECT_EQ(a.blend, b.blend);
    EXPECT_EQ(a.animationName, b.animationName);
    EXPECT_EQ(a.bodyBend, b.bodyBend);
    EXPECT_EQ(a.pitchBend, b.pitchBend);
    EXPECT_EQ(a.rayOrigin, b.rayOrigin);
    EXPECT_EQ(a.rayDirection, b.rayDirection);
    EXPECT_EQ(a.maxDistance, b.maxDistance);
    EXPECT_EQ(a.hasHit, b.hasHit);
    EXPECT_EQ(a.worldHit, b.worldHit);
    EXPECT_EQ(a.localHit, b.localHit);
    EXPECT_EQ(a.normal, b.normal);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.faceIndex, b.faceIndex);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(a.captureTime, b.captureTime);
    EXPECT_EQ(a.characterName, b.characterName);
    EXPECT_EQ(a.entityId, b.entityId);
}

TEST(KRRaycastSceneSnapshot, TheFactoryNormalisesTheRayDirection)
{
    EXPECT_EQ(sampleSnapshot().rayDirection, glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST(KRRaycastSceneSnapshot, RoundTripsThroughItsBytes)
{
    const KRRaycastSceneSnapshot snapshot = sampleSnapshot();
    const std::vector<std::uint8_t> bytes = snapshot.serialize();
    ASSERT_EQ(bytes.size(), 166u);   // 161 + "WALK" + "A"
    EXPECT_EQ(bytes[0], 1);          // version, little-endian
    EXPECT_EQ(bytes[44], 4);         // the animation name's length follows 44 bytes of pose
    EXPECT_EQ(std::memcmp(&bytes[48], "WALK", 4), 0);
    EXPECT_EQ(bytes.back(), 0x01);   // the entity id's high byte comes last
    const std::optional<KRRaycastSceneSnapshot> back = KRRaycastSceneSnapshot::deserialize(bytes);
    ASSERT_TRUE(back);
    expectSame(*back, snapshot);
}

TEST(KRRaycastSceneSnapshot, RefusesBytesThatEndEarlyOrClaimImpossibleLengths)
{
    const std::vector<std::uint8_t> bytes = sampleSnapshot().serialize();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(KRRaycastSceneSnapshot::deserialize(std::span(bytes.data(), size))) << size;
    }
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t length;
    };
    const Case cases[] = {
        {"negative animation name", 44, -1},
        {"negative character name", 153, -4},
        {"animation name past the end", 44, 1000},
        {"smallest int", 44, INT32_MIN},
        {"character name past the end", 153, 10},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> broken = bytes;
        std::memcpy(&broken[c.at], &c.length, 4);
        EXPECT_FALSE(KRRaycastSceneSnapshot::deserialize(broken)) << c.what;
    }
}

TEST(KRRaycastSceneSnapshot, ModelSpaceAndWorldConvertBackAndForth)
{
    const KRRaycastSceneSnapshot snapshot = sampleSnapshot();
    for (const glm::vec3 world : {glm::vec3(0.0f), glm::vec3(40.0f, 8.0f, -12.0f), glm::vec3(-300.0f, 55.5f, 1024.0f)}) {
        EXPECT_LT(glm::distance(snapshot.localToWorld(snapshot.worldToLocal(world)), world), 1e-3f);
    }
    // A point one world unit straight above the creature is 16 model units up when it stands level.
    KRRaycastSceneSnapshot level = snapshot;
    level.pitch = level.roll = 0.0f;
    EXPECT_LT(glm::distance(level.worldToLocal(level.position + glm::vec3(0, 1, 0)), glm::vec3(0, 16, 0)), 1e-4f);
    // Facing yaw 0, the model's +z points to the world's −z (the half turn of the legacy models).
    level.yaw = 0.0f;
    EXPECT_LT(glm::distance(level.localToWorld({0, 0, 16}), level.position + glm::vec3(0, 0, -1)), 1e-5f);

    glm::vec3 origin, direction;
    level.getRayInLocalSpace(origin, direction);
    EXPECT_NEAR(glm::length(direction), 1.0f, 1e-6f);
    EXPECT_LT(glm::distance(origin, level.worldToLocal(level.rayOrigin)), 1e-5f);
}

TEST(KRRaycastSceneSnapshot, PrintsPoseRayAndResult)
{
    const std::string text = sampleSnapshot().toDebugString();
    for (const char* line : {"=== RAYCAST SCENE SNAPSHOT ===\n", "Character: A (entity 72623859790382856)\n",
                             "Animation: WALK [4 -> 5 @ 0.250]\n", "Direction: (0.000, 0.000, 1.000)\n",
                             "Has hit: YES\n", "Face index: 17, Flags: 0x10\n", "Barycentric: u=0.200, v=0.300\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    KRRaycastSceneSnapshot miss = sampleSnapshot();
    miss.hasHit = false;
    EXPECT_EQ(miss.toDebugString().find("World hit"), std::string::npos);
}

class KRRaycastSceneVisualizerTest : public testing::Test {
protected:
    void SetUp() override { KRRaycastSceneVisualizer::clearSnapshots(); }
    void TearDown() override { KRRaycastSceneVisualizer::clearSnapshots(); }
};

TEST_F(KRRaycastSceneVisualizerTest, KeepsTheNewestSnapshotsWithTheCurrentOneLast)
{
    EXPECT_FALSE(KRRaycastSceneVisualizer::hasSnapshot());
    KRRaycastSceneSnapshot snapshot = sampleSnapshot();
    for (int i = 0; i < 257; ++i) {
        snapshot.faceIndex = i;
        KRRaycastSceneVisualizer::queueSnapshot(snapshot);
    }
    ASSERT_EQ(KRRaycastSceneVisualizer::s_snapshots.size(), KRRaycastSceneVisualizer::kMaxSnapshots);
    EXPECT_EQ(KRRaycastSceneVisualizer::s_snapshots.front().faceIndex, 1);   // the first one went
    EXPECT_EQ(KRRaycastSceneVisualizer::s_currentIndex, 255);
    EXPECT_EQ(KRRaycastSceneVisualizer::getCurrentSnapshot()->faceIndex, 256);

    KRRaycastSceneVisualizer::setFrozen(true);
    snapshot.faceIndex = 999;
    KRRaycastSceneVisualizer::queueSnapshot(snapshot);
    EXPECT_EQ(KRRaycastSceneVisualizer::getCurrentSnapshot()->faceIndex, 256);

    KRRaycastSceneVisualizer::clearSnapshots();
    EXPECT_FALSE(KRRaycastSceneVisualizer::hasSnapshot());
    EXPECT_FALSE(KRRaycastSceneVisualizer::isFrozen());
}

TEST_F(KRRaycastSceneVisualizerTest, StoresTheMeshInTheWorldWithItsRay)
{
    const std::vector<glm::vec3> vertices{{0, 0, 0}, {16, 0, 0}, {0, 32, 0}};
    const std::vector<std::uint32_t> indices{0, 1, 2};
    KRRaycastSceneVisualizer::MeshCapture capture;
    capture.modelVertices = &vertices;
    capture.indices = &indices;
    capture.position = {100, 10, 100};
    capture.yaw = std::numbers::pi_v<float>;   // taken as it comes: a half turn
    capture.scale = 16.0f;                     // not applied
    capture.rayOrigin = {0, 0, 0};
    capture.rayDirection = {1, 0, 0};
    capture.maxDistance = 50.0f;
    capture.faceIndex = 0;
    KRRaycastSceneVisualizer::storeDebugMesh(capture);

    const KRRaycastSceneVisualizer::DebugMesh* mesh = KRRaycastSceneVisualizer::getDebugMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->worldVertices.size(), 3u);
    EXPECT_LT(glm::distance(mesh->worldVertices[1], glm::vec3(99, 10, 100)), 1e-5f);
    EXPECT_LT(glm::distance(mesh->worldVertices[2], glm::vec3(100, 12, 100)), 1e-5f);
    EXPECT_EQ(mesh->indices, indices);
    EXPECT_EQ(mesh->rayEnd, glm::vec3(50, 0, 0));

    KRRaycastSceneVisualizer::clearSnapshots();
    EXPECT_EQ(KRRaycastSceneVisualizer::getDebugMesh(), nullptr);
}

} // namespace raycast_scene_snapshot_test
