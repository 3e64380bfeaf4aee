#include "platform/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace {

void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], tolerance) << "column " << column << " row " << row;
}

void expectVecNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Camera, ProjectionReachesTenPercentBeyondTheViewDistance)
{
    struct Case {
        AspectRatio ratio;
        float aspect;
    };
    const Case cases[] = {{AspectRatio::Standard, 4.0f / 3.0f}, {AspectRatio::Wide, 16.0f / 9.0f},
                          {AspectRatio::Ultrawide, 21.0f / 9.0f}, {static_cast<AspectRatio>(7), 4.0f / 3.0f}};
    for (const Case& c : cases) {
        Camera camera(glm::vec3(0.0f), 1.2f, c.ratio, 0.5f, 1000.0f);
        EXPECT_EQ(camera.farPlane, 1000.0f);
        expectMatrixNear(camera.projection, glm::perspective(1.2f, c.aspect, 0.5f, 1100.0f));
    }

    // Looking along -z, a point at the view distance is inside the clip volume; past 110 % it is not.
    Camera camera(glm::vec3(0.0f), 1.0f, 1.0f, 1.0f, 1000.0f);
    camera.SetLookAt(glm::vec3(0.0f, 0.0f, -1.0f));
    const auto depth = [&](float distance) {
        const glm::vec4 clip = camera.viewProjection * glm::vec4(0.0f, 0.0f, -distance, 1.0f);
        return clip.z / clip.w;
    };
    EXPECT_LT(depth(1000.0f), 1.0f);
    EXPECT_LT(depth(1099.0f), 1.0f);
    EXPECT_GT(depth(1101.0f), 1.0f);
}

TEST(Camera, ViewDistanceAndFieldOfViewMultiplier)
{
    struct Case {
        float multiplier;
        float fovDegrees;
        float far;
        float expectedFovDegrees;
        float expectedFar;
    };
    const Case cases[] = {
        {1.0f, 60.0f, 1000.0f, 60.0f, 1000.0f},
        {0.25f, 60.0f, 1000.0f, 15.0f, 4000.0f},
        {0.05f, 60.0f, 1000.0f, 3.0f, 10000.0f}, // the far division stops at a tenth
        {2.0f, 30.0f, 500.0f, 60.0f, 250.0f},
    };
    for (const Case& c : cases) {
        Camera camera(glm::vec3(0.0f), 1.0f, 1.5f, 0.1f, 10.0f);
        camera.setFovMultiplier(c.multiplier, c.fovDegrees, 1.5f, 0.1f, c.far);
        EXPECT_FLOAT_EQ(camera.farPlane, c.expectedFar) << c.multiplier;
        expectMatrixNear(camera.projection,
                         glm::perspective(glm::radians(c.expectedFovDegrees), 1.5f, 0.1f, c.expectedFar * 1.1f), 1e-4f);
    }
    Camera camera(glm::vec3(0.0f), 1.0f, 1.5f, 0.1f, 10.0f);
    camera.setViewDistance(75.0f, 2.0f, 0.25f, 3000.0f);
    EXPECT_EQ(camera.farPlane, 3000.0f);
    expectMatrixNear(camera.projection, glm::perspective(glm::radians(75.0f), 2.0f, 0.25f, 3300.0f), 1e-4f);
}

TEST(Camera, PoseMovesAndViewMatrix)
{
    Camera camera(glm::vec3(0.0f), 1.0f, AspectRatio::Wide, 0.1f, 100.0f);
    const glm::mat4 view = camera.getViewMatrix();
    EXPECT_EQ(glm::vec3(view[0][2], view[1][2], view[2][2]), glm::vec3(0.0f, 0.0f, -1.0f)); // third row
    camera.MoveRight(1.0f);
    EXPECT_EQ(camera.position, glm::vec3(1.0f, 0.0f, 0.0f));

    Camera mover(glm::vec3(0.0f), 1.0f, AspectRatio::Wide, 0.1f, 100.0f);
    mover.MoveForward(2.0f);
    mover.MoveUp(-1.0f);
    EXPECT_EQ(mover.position, glm::vec3(0.0f, -1.0f, 2.0f));

    // Any pose: the view is the right-handed look-at and the combined matrix follows at once.
    mover.SetPos(glm::vec3(3.0f, 4.0f, -5.0f));
    mover.SetLookAt(glm::vec3(2.0f, -1.0f, 2.0f));
    EXPECT_EQ(mover.lookDirection, glm::vec3(2.0f, -1.0f, 2.0f));
    const glm::mat4 expectedView = glm::lookAt(glm::vec3(3.0f, 4.0f, -5.0f),
                                               glm::vec3(3.0f, 4.0f, -5.0f) + glm::vec3(2.0f, -1.0f, 2.0f) / 3.0f,
                                               glm::vec3(0.0f, 1.0f, 0.0f));
    expectMatrixNear(mover.getViewMatrix(), expectedView);
    expectMatrixNear(mover.viewProjection, mover.projection * expectedView, 1e-4f);
    EXPECT_EQ(mover.right, glm::vec3(1.0f, 0.0f, 0.0f));
}

TEST(Camera, Orientation)
{
    Camera camera(glm::vec3(1.0f), 1.0f, AspectRatio::Standard, 0.1f, 100.0f);
    camera.SetOrientation(glm::vec3(0.0f, 0.0f, 2.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const Camera before = camera;
    camera.SetOrientation(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f)); // zero direction: nothing at all
    EXPECT_EQ(camera.forward, before.forward);
    EXPECT_EQ(camera.up, before.up);
    EXPECT_EQ(camera.lookDirection, before.lookDirection);
    EXPECT_EQ(camera.viewProjection, before.viewProjection);

    camera.SetOrientation(glm::vec3(0.0f, 3.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)); // up parallel: falls back
    EXPECT_EQ(camera.forward, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(camera.up, glm::vec3(0.0f, 1.0f, 0.0f));

    camera.SetOrientation(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(1.0f, 2.0f, 0.0f)); // up made perpendicular
    expectVecNear(camera.up, glm::vec3(0.0f, 1.0f, 0.0f));

    camera.setOrientation(glm::vec3(0.0f, 0.0f, -4.0f), glm::vec3(0.0f, 2.0f, 0.0f)); // up kept as given
    EXPECT_EQ(camera.forward, glm::vec3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(camera.up, glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(camera.lookDirection, glm::vec3(1.0f, 0.0f, 0.0f));
    camera.MoveRight(1.0f); // up x forward, not normalised: (0,2,0) x (0,0,-1) = (-2,0,0)
    expectVecNear(camera.position, glm::vec3(-1.0f, 1.0f, 1.0f));
}

TEST(Camera, SpringShake)
{
    Camera camera(glm::vec3(0.0f), 1.0f, AspectRatio::Wide, 0.1f, 100.0f);
    const glm::mat4 viewProjection = camera.viewProjection;
    camera.addShake(0.0f);
    camera.addShake(-1.0f);
    EXPECT_EQ(camera.bobVelocity, 0.0f);
    camera.addShake(5.0f); // acts like 2
    EXPECT_FLOAT_EQ(camera.bobVelocity, -100.0f);
    EXPECT_FLOAT_EQ(camera.swayVelocity, -35.0f);
    EXPECT_EQ(camera.swaySign, -1.0f);
    camera.addShake(1.0f); // the other side
    EXPECT_FLOAT_EQ(camera.swayVelocity, -35.0f + 17.5f);
    EXPECT_EQ(camera.swaySign, 1.0f);
    EXPECT_EQ(camera.viewProjection, viewProjection);

    // One step of a twentieth of a second, in four semi-implicit sub-steps.
    Camera stepped = camera;
    stepped.updateShake(0.05);
    float bob = camera.bobOffset, bobV = camera.bobVelocity, sway = camera.swayOffset, swayV = camera.swayVelocity;
    for (int i = 0; i < 4; ++i) {
        bobV += (-16.0832f * bobV - 631.51685f * bob) * 0.0125f;
        bob += bobV * 0.0125f;
        swayV += (-14.13f * swayV - 246.49f * sway) * 0.0125f;
        sway += swayV * 0.0125f;
    }
    EXPECT_FLOAT_EQ(stepped.bobOffset, bob);
    EXPECT_FLOAT_EQ(stepped.swayVelocity, swayV);
    // Looking along +z the horizontal right is -x.
    expectVecNear(stepped.shakeOffset, glm::vec3(-sway, bob, 0.0f));

    Camera capped = camera;
    capped.updateShake(1.0);
    EXPECT_EQ(capped.bobOffset, stepped.bobOffset);
    EXPECT_EQ(capped.swayOffset, stepped.swayOffset);
    for (double dt : {0.0, -0.5}) {
        Camera still = camera;
        still.updateShake(dt);
        EXPECT_EQ(still.bobVelocity, camera.bobVelocity);
        EXPECT_EQ(still.shakeOffset, glm::vec3(0.0f));
    }

    // Looking along +x the lateral shake goes along z.
    Camera sideways = camera;
    sideways.SetLookAt(glm::vec3(1.0f, 0.0f, 0.0f));
    sideways.updateShake(0.05);
    expectVecNear(sideways.shakeOffset, glm::vec3(0.0f, bob, sway));

    for (int frame = 0; frame < 300; ++frame)
        stepped.updateShake(1.0 / 60.0);
    EXPECT_EQ(stepped.bobOffset, 0.0f);
    EXPECT_EQ(stepped.bobVelocity, 0.0f);
    EXPECT_EQ(stepped.swayOffset, 0.0f);
    EXPECT_EQ(stepped.swayVelocity, 0.0f);
    EXPECT_EQ(stepped.shakeOffset, glm::vec3(0.0f));
}

} // namespace
