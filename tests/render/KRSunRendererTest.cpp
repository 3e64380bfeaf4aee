// The sun renderer's geometry on the recording device: projection, the occlusion query rectangle,
// the first frames' visibility and the classic glare level.
#include "render/KRSunRenderer.h"

#include "platform/Camera.h"
#include "support/RecordingDevice.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

using krtest::RecordingDevice;

namespace {

Camera cameraLookingAlong(const glm::vec3& forward)
{
    Camera camera(glm::vec3(0.0f, 10.0f, 0.0f), 1.2f, 16.0f / 9.0f, 0.5f, 1000.0f);
    camera.setOrientation(glm::normalize(forward), {0.0f, 1.0f, 0.0f});
    return camera;
}

} // namespace

TEST(SunRenderer, QueryRectanglesAroundTheSun)
{
    struct Case {
        glm::vec2 ndc;
        std::array<int, 4> viewport;
        bool submitted;
        KRSunRenderer::QueryRect rect;
    };
    for (const Case& c : {Case{{0.0f, 0.0f}, {0, 0, 640, 480}, true, {320 - 19, 240 - 14, 38, 28}},
                          Case{{0.0f, 0.0f}, {0, 0, 50, 40}, true, {25 - 2, 20 - 2, 4, 4}},
                          Case{{1.08f, 0.0f}, {10, 20, 640, 480}, true, {10 + 665 - 19, 20 + 240 - 14, 38, 28}},
                          Case{{1.12f, 0.0f}, {0, 0, 640, 480}, false, {}},
                          Case{{0.0f, -1.12f}, {0, 0, 640, 480}, false, {}}}) {
        SCOPED_TRACE(testing::Message() << c.ndc.x << ", " << c.ndc.y << " in " << c.viewport[2]);
        KRSunRenderer::QueryRect rect;
        ASSERT_EQ(KRSunRenderer::queryRect(c.ndc, c.viewport, rect), c.submitted);
        if (c.submitted) {
            EXPECT_EQ(rect.x, c.rect.x);
            EXPECT_EQ(rect.y, c.rect.y);
            EXPECT_EQ(rect.width, c.rect.width);
            EXPECT_EQ(rect.height, c.rect.height);
        }
    }
}

TEST(SunRenderer, ClassicGlareLevels)
{
    struct Case {
        float towardSun, brightness, visibility, rain;
        float glare;
    };
    const float straight = 140.0f / 255.0f;
    const float nearAxis = std::sqrt(1.0f - 0.99f * 0.99f) * 6080.0f;
    for (const Case& c : {Case{1.0f, 1.0f, 1.0f, 0.0f, straight},
                          Case{1.0f, 0.5f, 0.5f, 1.0f, straight * 0.25f * 0.15f},
                          Case{0.99f, 1.0f, 1.0f, 0.0f, std::min(220.0f - nearAxis * 220.0f / 2048.0f, 140.0f) / 255.0f},
                          Case{0.5f, 1.0f, 1.0f, 0.0f, 0.0f},
                          Case{0.3f, 1.0f, 1.0f, 0.0f, 0.0f},
                          Case{-1.0f, 1.0f, 1.0f, 0.0f, 0.0f}}) {
        EXPECT_NEAR(KRSunRenderer::classicGlareLevel(c.towardSun, c.brightness, c.visibility, c.rain), c.glare, 1e-5f)
            << c.towardSun << " " << c.brightness << " " << c.rain;
    }
}

TEST(SunRenderer, NothingBehindTheCameraAndFullVisibilityForTheFirstFrames)
{
    RecordingDevice device;
    KRSunRenderer sun(device, "shaders");
    sun.setSunDirection({0.0f, 0.2f, 1.0f});
    const Camera away = cameraLookingAlong({0.0f, 0.0f, -1.0f});
    glm::vec2 ndc;
    EXPECT_FALSE(sun.getSunScreenPosition(away, ndc));
    EXPECT_EQ(sun.calculateSunViewFactor(away), 0.0f);
    sun.render(away, 640, 360);
    EXPECT_TRUE(device.draws.empty()) << "no query, no disc, no glare";

    const Camera toward = cameraLookingAlong({0.0f, 0.2f, 1.0f});
    ASSERT_TRUE(sun.getSunScreenPosition(toward, ndc));
    EXPECT_NEAR(ndc.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ndc.y, 0.0f, 1e-4f);
    EXPECT_NEAR(sun.calculateSunViewFactor(toward), 1.0f, 1e-5f);
    EXPECT_NEAR(sun.sunSinElevation(), 0.2f / std::sqrt(1.04f), 1e-6f);
    for (int frame = 0; frame < 2; ++frame) {
        sun.render(toward, 640, 360);
        EXPECT_EQ(sun.visibility(), 1.0f) << frame;
    }
    EXPECT_EQ(device.draws.size(), 6u) << "query, disc and glare in each frame";
    EXPECT_EQ(sun.expectedSamples(), 38 * 21);
}
