// Posing a model on the CPU as the shaders do, ray tests against its triangles with hit zones, and
// the flash and squash of a hit.
#include "ModelFixture.h"

#include "support/ModelDeviceScope.h"
#include "support/ScriptedClock.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using krtest::LegacyMesh;

TEST(ModelPosing, BendTurnsTheHeadAndTailHalvesByTheirDistance)
{
    const struct {
        float z, angle;
    } cases[] = {{120.0f, 0.25f}, {480.0f, 0.5f}, {-190.0f, -0.25f}, {-760.0f, -0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        const glm::vec3 bent = KRGeometry::ApplyBend({0.0f, 0.0f, c.z}, 0.5f, 0.0f);
        EXPECT_NEAR(bent.x, -c.z * std::sin(c.angle), 1e-3f);
        EXPECT_NEAR(bent.z, c.z * std::cos(c.angle), 1e-3f);
    }
    EXPECT_EQ(KRGeometry::ApplyBend({3.0f, 4.0f, 120.0f}, 0.001f, 0.001f), glm::vec3(3.0f, 4.0f, 120.0f));
    // Pitch lifts only the head half.
    EXPECT_EQ(KRGeometry::ApplyBend({0.0f, 1.0f, -50.0f}, 0.0f, 0.5f), glm::vec3(0.0f, 1.0f, -50.0f));
    EXPECT_NEAR(KRGeometry::ApplyBend({0.0f, 0.0f, 240.0f}, 0.0f, 0.5f).y, -240.0f * std::sin(0.5f), 1e-3f);
}

TEST(ModelPosing, SpineTwistAndPitchFollowTheSpineRange)
{
    const glm::vec4 range(10.0f, 20.0f, 30.0f, 40.0f);
    const glm::vec4 pivots(0.0f, 30.0f, 5.0f, 1.0f);
    // Above the shoulder the whole torso twist applies; below the hip none.
    const glm::vec3 high = KRGeometry::ApplyTwist({1.0f, 25.0f, 0.0f}, 0.3f, 0.0f, range);
    EXPECT_NEAR(high.x, std::cos(0.3f), 1e-5f);
    EXPECT_NEAR(high.z, -std::sin(0.3f), 1e-5f);
    EXPECT_EQ(KRGeometry::ApplyTwist({1.0f, 5.0f, 0.0f}, 0.3f, 0.0f, range), glm::vec3(1.0f, 5.0f, 0.0f));
    // Half-way up the torso band smooth(0.5) = 0.5 of the angle.
    const glm::vec3 middle = KRGeometry::ApplyTwistAt({1.0f, 0.0f, 0.0f}, 15.0f, 0.4f, 0.0f, range);
    EXPECT_NEAR(middle.x, std::cos(0.2f), 1e-5f);
    // A torso pitch turns a point above the shoulder about the hip pivot (hipY, hipZ).
    const glm::vec3 pitched = KRGeometry::ApplySpinePitch({0.0f, 20.0f, 0.0f}, 0.5f, 0.0f, range, pivots);
    EXPECT_NEAR(pitched.y, 10.0f + 10.0f * std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(pitched.z, 10.0f * std::sin(0.5f), 1e-4f);
    // Without a spine (headY <= hipY) nothing moves.
    const glm::vec4 none(10.0f, 20.0f, 30.0f, 10.0f);
    const glm::vec3 p(1.0f, 25.0f, 3.0f);
    EXPECT_EQ(KRGeometry::ApplySpinePitch(p, 0.5f, 0.5f, none, pivots), p);
    EXPECT_EQ(KRGeometry::ApplyTwist(p, 0.5f, 0.5f, none), p);
}

TEST(ModelPosing, HitDetectionPosesTheClipBentAndScaled)
{
    krtest::ModelDeviceScope devices;
    const LegacyMesh mesh = LegacyMesh::strip(1, 100.0f);
    const auto model = mesh.model();
    const auto clip = mesh.clip("Walk", 4, 10, 1.0f);
    model->ComputeAnimatedVerticesForHitDetectionWithBend(clip, 1, 2, 0.5f, 2.0f, 0.3f, 0.0f);
    const glm::vec3 expected = 2.0f * KRGeometry::ApplyBend(glm::vec3(mesh.vertices[model->vertices[0].owner].x + 1.5f, 0.0f, 100.0f), 0.3f, 0.0f);
    EXPECT_NEAR(glm::distance(model->vertices[0].position, expected), 0.0f, 1e-4f);
    EXPECT_FALSE(model->ComputeAnimatedVerticesForHitDetectionFromCurrentPose(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(model->topologyFor(true), KRRhiTopology::Triangles);
}

TEST(ModelRaycast, ReportsTheNearestHitWithItsZoneAndLogsTheNearerHitsFirst)
{
    krtest::ModelDeviceScope devices;
    // Two quads facing the ray: the far one (z = 5) comes first in the faces, the near one (z = 2) second.
    LegacyMesh mesh = LegacyMesh::strip(1, 5.0f);
    const LegacyMesh nearQuad = LegacyMesh::strip(1, 2.0f, 0x10);
    for (CarFace face : nearQuad.faces) {
        for (int& v : face.v) {
            v += 4;
        }
        mesh.faces.push_back(face);
    }
    mesh.vertices.insert(mesh.vertices.end(), nearQuad.vertices.begin(), nearQuad.vertices.end());
    const auto model = mesh.model();
    model->setFaceHitZones({{"body", 1.0f, false, false}, {"heart", 3.0f, true, true}}, {0, 0, 1, 1});

    testing::internal::CaptureStdout();
    const TriangleRayHit hit = model->raycastTriangles({0.75f, 0.25f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(hit.hit);
    EXPECT_FLOAT_EQ(hit.distance, 2.0f);
    EXPECT_EQ(hit.triangle, 2);
    EXPECT_EQ(hit.point, glm::vec3(0.75f, 0.25f, 2.0f));
    EXPECT_EQ(hit.zone, 1);
    EXPECT_EQ(hit.zoneName, "heart");
    EXPECT_FLOAT_EQ(hit.damageMultiplier, 3.0f);
    EXPECT_TRUE(hit.critical && hit.mortal);
    EXPECT_EQ(hit.faceFlags & 0x10u, 0x10u);
    EXPECT_EQ(log, "[Raycast] 2 intersections: face2(d=2,flg=0x10,MORTAL) face0(d=5,flg=0x0) \n");

    testing::internal::CaptureStdout();
    const TriangleRayHit beyond = model->raycastTriangles({0.75f, 0.25f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1.5f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(beyond.hit);
    EXPECT_EQ(beyond.triangle, -1);
    EXPECT_EQ(beyond.zone, -1);
}

TEST(ModelHitReaction, FlashesAndSquashesAndAddsHalfOfWhatRemains)
{
    krtest::ModelDeviceScope devices;
    krtest::ScriptedClock clock;
    const auto model = LegacyMesh::strip(1).model();
    EXPECT_EQ(model->hitFlashAt(0.0), 0.0f);
    clock.set(100.0);
    model->registerHitReaction(1.0f, 1.0f);
    EXPECT_EQ(model->hitFlashAt(100.0), 1.0f);
    EXPECT_FLOAT_EQ(model->hitFlashAt(100.045), 0.25f);
    EXPECT_EQ(model->hitFlashAt(100.09), 0.0f);
    const glm::vec3 squash = model->hitSquashAt(100.0);
    EXPECT_FLOAT_EQ(squash.x, 0.04f);
    EXPECT_FLOAT_EQ(squash.y, -0.08f);
    EXPECT_FLOAT_EQ(squash.z, 0.04f);
    clock.set(100.05);
    model->registerHitReaction(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(model->hitFlashStrength, 1.0f);
    EXPECT_NEAR(model->hitSquashStrength, 1.0f + 0.5f * std::exp(-0.05f / 0.09f), 1e-5f);
    clock.set(100.06);
    model->registerHitReaction(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(model->hitSquashStrength, 1.5f);
}

} // namespace
