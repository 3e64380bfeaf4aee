#include "ai/KRCreatureShotTrace.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRRaycastSceneVisualizer.h"
#include "combat/KRRewindAIPose.h"
#include "legacy/KRAnimation.h"
#include "platform/DebugConfig.h"
#include "player/core/Transform.h"
#include "support/CreatureMapRig.h"
#include "support/ScopedValue.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace creature_shot_trace_test {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

constexpr float kShotTracePi = std::numbers::pi_v<float>;

struct BruteHit {
    int face = -1;
    glm::vec3 point{0.0f};
    float t = std::numeric_limits<float>::max();
};

// The posed triangles moved to the world one by one and cut with the segment, nearest first.
BruteHit bruteForce(const KRGeometry& geometry, const glm::mat4& modelToWorld, const glm::vec3& from, const glm::vec3& to)
{
    BruteHit best;
    const auto& vertices = geometry.GetVertices();
    const auto& indices = geometry.GetIndices();
    const glm::vec3 d = to - from;
    for (std::size_t f = 0; 3 * f + 2 < indices.size(); ++f) {
        glm::vec3 corner[3];
        for (int k = 0; k < 3; ++k) corner[k] = glm::vec3(modelToWorld * glm::vec4(vertices[indices[3 * f + k]].position, 1.0f));
        const glm::vec3 e1 = corner[1] - corner[0], e2 = corner[2] - corner[0];
        const glm::vec3 p = glm::cross(d, e2);
        const float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-12f) continue;
        const glm::vec3 s = from - corner[0];
        const float u = glm::dot(s, p) / det;
        const glm::vec3 q = glm::cross(s, e1);
        const float v = glm::dot(d, q) / det;
        const float t = glm::dot(e2, q) / det;
        if (u < 0 || v < 0 || u + v > 1 || t <= 0 || t >= 1 || t >= best.t) continue;
        best = {static_cast<int>(f), from + t * d, t};
    }
    return best;
}

glm::mat4 creatureModelToWorld(const KRCreaturePose& pose)
{
    return Transform::BuildModelMatrixYXZ(pose.position, {pose.pitch, pose.yaw + kShotTracePi, -pose.roll}, glm::vec3(1.0f / 16.0f));
}

// A segment through the middle of the given face of the posed creature, from off the body.
std::pair<glm::vec3, glm::vec3> segmentThrough(const KRGeometry& geometry, const glm::mat4& modelToWorld, int face,
                                               const glm::vec3& offset)
{
    glm::vec3 centre(0.0f);
    for (int k = 0; k < 3; ++k)
        centre += glm::vec3(modelToWorld * glm::vec4(geometry.GetVertices()[geometry.GetIndices()[3 * face + k]].position, 1.0f));
    centre /= 3.0f;
    return {centre + offset, centre - offset};
}

class KRCreatureShotTraceTest : public testing::Test {
protected:
    KRCreatureShotTraceTest()
    {
        rig.load(CreatureTestWorld::Map::Flat);
        creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 100, 100);
        walk = creature->getModel()->findAnimation("WALK");
        KRRaycastSceneVisualizer::clearSnapshots();
    }
    ~KRCreatureShotTraceTest() override { KRRaycastSceneVisualizer::clearSnapshots(); }

    void stand(int frame, float yaw, float pitch, float roll, float bend)
    {
        creature->alpha = yaw;
        creature->beta = pitch;
        creature->gamma = roll;
        creature->bodyBend = bend;
        ASSERT_TRUE(creature->getGeometry()->SetAnimation(walk, frame));
    }

    CreatureMapRig rig;
    std::unique_ptr<KRClassicAIController> creature;
    std::shared_ptr<KRAnimation> walk;
};

TEST_F(KRCreatureShotTraceTest, FindsTheFaceAndPointThatTheWorldTrianglesShow)
{
    struct Case {
        int frame;
        float yaw, pitch, roll, bend;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0f, 0.0f},     {2, 1.2f, 0.0f, 0.0f, 0.0f},   {4, -2.5f, 0.2f, 0.0f, 0.0f},
        {1, 0.4f, -0.15f, 0.25f, 0.0f},  {3, 2.9f, 0.1f, -0.2f, 0.35f}, {5, -1.0f, 0.0f, 0.0f, -0.3f},
    };
    // Off every axis, so that no segment runs along the faces of the boxes the model is made of.
    const glm::vec3 offsets[] = {{23.7f, 6.1f, -14.3f}, {-9.2f, 21.4f, 13.9f}, {4.3f, -7.7f, 31.1f}};
    for (const Case& c : cases) {
        stand(c.frame, c.yaw, c.pitch, c.roll, c.bend);
        KRCreaturePose pose;
        ASSERT_TRUE(poseCreature(*creature, nullptr, pose));
        EXPECT_EQ(pose.frameA, c.frame);
        EXPECT_FLOAT_EQ(pose.bend, c.bend);
        EXPECT_EQ(pose.clip, creature->currentAnimation);
        const KRGeometry& geometry = *creature->getGeometry();
        const glm::mat4 toWorld = creatureModelToWorld(pose);
        const int faces = static_cast<int>(geometry.GetIndices().size() / 3);
        for (int face = 0; face < faces; face += std::max(1, faces / 5)) {
            for (const glm::vec3& offset : offsets) {
                const auto [from, to] = segmentThrough(geometry, toWorld, face, offset);
                const BruteHit expected = bruteForce(geometry, toWorld, from, to);
                const KRCreatureTraceHit hit = traceCreature(pose, from, to);
                ASSERT_EQ(hit.hit, expected.face >= 0) << "frame " << c.frame << " face " << face;
                if (!hit.hit) continue;
                EXPECT_EQ(hit.triangle.triangle, expected.face) << "frame " << c.frame << " face " << face;
                EXPECT_LT(glm::distance(hit.point, expected.point), 5e-3f);
                EXPECT_NEAR(hit.distance, glm::distance(from, hit.point), 1e-4f);
                EXPECT_NEAR(hit.distance * 16.0f, hit.triangle.distance, 2e-3f);   // world, not model, units
                EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-5f);
                EXPECT_LE(glm::dot(hit.normal, to - from), 0.0f);   // faces the shooter, front or back
            }
        }
    }
}

TEST_F(KRCreatureShotTraceTest, ARewoundPoseTracesItsPastFrameAndPlaceUntilItsClipIsReleased)
{
    stand(0, 0.3f, 0.0f, 0.0f, 0.0f);
    KRRewindAIPose rewound;
    rewound.position = creature->position + glm::vec3(24.0f, 0.0f, -40.0f);
    rewound.yaw = -1.1f;
    rewound.clip = walk;
    rewound.frameA = 4;
    rewound.frameB = 5;
    rewound.blend = 0.5f;
    rewound.bend = 0.2f;

    KRCreaturePose pose;
    ASSERT_TRUE(poseCreature(*creature, &rewound, pose));
    EXPECT_EQ(pose.position, rewound.position);
    EXPECT_FLOAT_EQ(pose.yaw, -1.1f);
    const std::vector<Vertex> past = creature->getGeometry()->GetVertices();
    KRGeometry& geometry = *creature->getGeometry();
    geometry.ComputeAnimatedVerticesForHitDetectionWithBend(walk, 4, 5, 0.5f, pose.scale, 0.2f, 0.0f);
    for (std::size_t i = 0; i < past.size(); ++i) ASSERT_EQ(past[i].position, geometry.GetVertices()[i].position);

    ASSERT_TRUE(poseCreature(*creature, &rewound, pose));
    const auto [from, to] = segmentThrough(geometry, creatureModelToWorld(pose), 0, {0.0f, 20.0f, 3.0f});
    EXPECT_TRUE(traceCreature(pose, from, to).hit);
    KRCreaturePose live;
    ASSERT_TRUE(poseCreature(*creature, nullptr, live));
    EXPECT_FALSE(traceCreature(live, from, to).hit);   // the creature has moved on since

    // With its clip released the rewound pose keeps its place but takes the current frame.
    auto released = std::make_shared<KRAnimation>("GONE", 10, 1, 100);
    rewound.clip = released;
    released.reset();
    ASSERT_TRUE(poseCreature(*creature, &rewound, pose));
    const std::vector<Vertex> fallback = geometry.GetVertices();
    geometry.ComputeAnimatedVerticesForHitDetectionFromCurrentPose(pose.scale, pose.bend, 0.0f);
    for (std::size_t i = 0; i < fallback.size(); ++i) ASSERT_EQ(fallback[i].position, geometry.GetVertices()[i].position);
}

TEST_F(KRCreatureShotTraceTest, EdgeCases)
{
    stand(2, 0.8f, 0.0f, 0.0f, 0.0f);
    KRCreaturePose pose;
    ASSERT_TRUE(poseCreature(*creature, nullptr, pose));
    const KRGeometry& geometry = *creature->getGeometry();
    const glm::mat4 toWorld = creatureModelToWorld(pose);

    // A miss leaves every field empty.
    const KRCreatureTraceHit miss = traceCreature(pose, creature->position + glm::vec3(500, 50, 0),
                                                  creature->position + glm::vec3(600, 50, 0));
    EXPECT_FALSE(miss.hit);
    EXPECT_EQ(miss.normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(miss.triangle.triangle, -1);
    EXPECT_EQ(miss.triangle.zone, -1);
    EXPECT_EQ(miss.triangle.damageMultiplier, 1.0f);
    EXPECT_EQ(miss.distance, 0.0f);
    // An unplaced pose and a zero-length segment answer nothing.
    EXPECT_FALSE(traceCreature(KRCreaturePose{}, {0, 0, 0}, {0, 0, 10}).hit);
    EXPECT_FALSE(traceCreature(pose, creature->position, creature->position).hit);

    // The same face shot from both sides: the normal faces each shooter.
    const auto [front, back] = segmentThrough(geometry, toWorld, 0, {3.0f, 20.0f, 1.0f});
    const KRCreatureTraceHit one = traceCreature(pose, front, back);
    const KRCreatureTraceHit other = traceCreature(pose, back, front);
    ASSERT_TRUE(one.hit && other.hit);
    EXPECT_LT(glm::dot(one.normal, back - front), 0.0f);
    EXPECT_LT(glm::dot(other.normal, front - back), 0.0f);

    // A creature without a model is not placed.
    KRCreaturePose untouched;
    untouched.scale = 7.0f;
    krtest::LegacyCarWriter still;   // no clips: no body to draw
    still.box({-4, 0, -4}, {4, 8, 4}, 0).texture(1);
    auto bodiless = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 90, 90,
                                 rig.model(still, "STILL.CAR"));
    ASSERT_EQ(bodiless->getGeometry(), nullptr);
    EXPECT_FALSE(placeCreature(*bodiless, nullptr, untouched));
    EXPECT_EQ(untouched.scale, 7.0f);
}

TEST_F(KRCreatureShotTraceTest, ARagdolledModelIsTracedInItsInstanceFrameWithoutDebugOutput)
{
    krtest::ScopedValue<bool> debug(DebugConfig::getInstance().raycastDebug, true);
    stand(1, 0.0f, 0.0f, 0.0f, 0.0f);
    KRCreaturePose posed;
    ASSERT_TRUE(poseCreature(*creature, nullptr, posed));   // vertices as the ragdoll left them
    KRGeometry& geometry = *creature->getGeometry();
    geometry.setExternalPose(true);
    const glm::mat4 instance = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(300, 20, 280)), 1.3f, glm::vec3(0, 0, 1));
    geometry.UpdateInstances({glm::scale(instance, glm::vec3(0.125f))});

    KRCreaturePose pose;
    ASSERT_TRUE(placeCreature(*creature, nullptr, pose));
    EXPECT_TRUE(pose.externalPose);
    const glm::mat4 toWorld = geometry.GetWorldTransform(0);
    const auto [from, to] = segmentThrough(geometry, toWorld, 1, {5.0f, 9.0f, -2.0f});
    testing::internal::CaptureStdout();
    const KRCreatureTraceHit hit = traceCreature(pose, from, to);
    const std::string output = testing::internal::GetCapturedStdout();
    const BruteHit expected = bruteForce(geometry, toWorld, from, to);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.triangle.triangle, expected.face);
    EXPECT_LT(glm::distance(hit.point, expected.point), 1e-3f);
    EXPECT_EQ(output.find("[HitDetect]"), std::string::npos);
    EXPECT_FALSE(KRRaycastSceneVisualizer::hasSnapshot());
    geometry.setExternalPose(false);
}

TEST_F(KRCreatureShotTraceTest, WithRaycastDebugAHitIsLoggedSnapshottedAndItsMeshKept)
{
    stand(3, 1.0f, 0.0f, 0.0f, 0.0f);
    KRCreaturePose pose;
    ASSERT_TRUE(poseCreature(*creature, nullptr, pose));
    const KRGeometry& geometry = *creature->getGeometry();
    const auto [from, to] = segmentThrough(geometry, creatureModelToWorld(pose), 2, {10.0f, 10.0f, 10.0f});

    std::vector<float> rays;
    KRRaycastSceneVisualizer::setRayListener(
        [&](const glm::vec3&, const glm::vec3&, float length, const glm::vec3&) { rays.push_back(length); });
    testing::internal::CaptureStdout();
    traceCreature(pose, from, to);   // switch off: quiet
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("[HitDetect]"), std::string::npos);
    EXPECT_EQ(output.find("RAYCAST SCENE SNAPSHOT"), std::string::npos);
    EXPECT_FALSE(KRRaycastSceneVisualizer::hasSnapshot());

    krtest::ScopedValue<bool> debug(DebugConfig::getInstance().raycastDebug, true);
    testing::internal::CaptureStdout();
    const KRCreatureTraceHit hit = traceCreature(pose, from, to);
    output = testing::internal::GetCapturedStdout();
    KRRaycastSceneVisualizer::setRayListener(nullptr);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(rays.size(), 2u);
    EXPECT_NEAR(rays.back(), glm::distance(from, to), 1e-4f);
    const bool mortal = (hit.triangle.faceFlags & 0x10) != 0;
    EXPECT_NE(output.find("[HitDetect] " + creature->config.name + " face=" + std::to_string(hit.triangle.triangle) +
                          " mortal=" + (mortal ? "YES" : "no") + " CARhit=("),
              std::string::npos);
    EXPECT_NE(output.find("=== RAYCAST SCENE SNAPSHOT ==="), std::string::npos);
    const KRRaycastSceneSnapshot* snapshot = KRRaycastSceneVisualizer::getCurrentSnapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->faceIndex, hit.triangle.triangle);
    EXPECT_EQ(snapshot->worldHit, hit.point);
    EXPECT_EQ(snapshot->entityId, creature->getUniqueId());
    EXPECT_LT(glm::distance(snapshot->localToWorld(snapshot->localHit), hit.point), 1e-3f);
    const KRRaycastSceneVisualizer::DebugMesh* mesh = KRRaycastSceneVisualizer::getDebugMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->worldVertices.size(), geometry.GetVertices().size());
    EXPECT_EQ(mesh->indices, geometry.GetIndices());
}

} // namespace creature_shot_trace_test
