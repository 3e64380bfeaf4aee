// The sun renderer's geometry on the recording device: projection, the occlusion query rectangle,
// the first frames' visibility, and the classic mode's glare level and legacy sun model.
#include "render/KRSunRenderer.h"

#include "legacy/assets/V2CarFilePreloader.h"
#include "platform/Camera.h"
#include "render/KRMoonRenderer.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/ScriptedClock.h"
#include "support/TempDirectory.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>

using krtest::LegacyCarWriter;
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

TEST(SunRenderer, ClassicSunModelPerViewAngle)
{
    RecordingDevice device;
    krtest::ModelDeviceScope models(device);
    krtest::ScriptedClock clock(10.0);
    krtest::TempDirectory folder;
    V2CarFilePreloader preloader;
    struct Case {
        float towardSun;
        bool moonMode, discEnabled;
        float glare;     // after the visibility has eased in
        float discScale; // 0: no model drawn
    };
    const float straightScale = 7.2f / (2048.0f / 3048.0f);
    const float sideScale = 7.2f / (2860.0f / 3048.0f);
    for (const Case& c : {Case{1.0f, false, true, 140.0f / 255.0f, straightScale},
                          Case{1.0f, false, false, 140.0f / 255.0f, 0.0f},
                          Case{0.5f, false, true, 0.0f, sideScale},
                          Case{0.3f, false, true, 0.0f, 0.0f},
                          Case{1.0f, true, true, 0.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "toward the sun " << c.towardSun << " moon " << c.moonMode);
        KRSunRenderer sun(device, "shaders");
        testing::internal::CaptureStdout();
        sun.setDiscModel(KRMoonRenderer::load(device, preloader,
                                              LegacyCarWriter::celestialDisc(8.0f).writeTo(folder / "sun2.car").string(),
                                              "shaders", 7.2f));
        testing::internal::GetCapturedStdout();
        ASSERT_NE(sun.discModel(), nullptr);
        EXPECT_TRUE(sun.discModel()->raw) << "the sun model adds its own colours";
        sun.setMoonMode(c.moonMode);
        sun.setSunDiscEnabled(c.discEnabled);
        const float side = std::sqrt(1.0f - c.towardSun * c.towardSun);
        sun.setSunDirection({side, 0.0f, c.towardSun});
        const Camera camera = cameraLookingAlong({0.0f, 0.0f, 1.0f});

        sun.render(camera, 640, 360);
        EXPECT_EQ(sun.classicGlare(), 0.0f) << "the eased visibility starts at 0";
        clock.advance(1.1); // the measured visibility is 1 for the first two frames
        device.draws.clear();
        sun.render(camera, 640, 360);
        EXPECT_EQ(sun.classicVisibility(), 1.0f);
        EXPECT_NEAR(sun.classicGlare(), c.glare, 1e-5f);
        const bool modelDrawn = device.drawWith("moon.fs") != nullptr;
        EXPECT_EQ(modelDrawn, c.discScale > 0.0f);
        EXPECT_EQ(device.drawWith("sun.fs"), nullptr) << "no shader disc in the classic mode";
        if (modelDrawn) {
            EXPECT_NEAR(sun.discModel()->apparentDiameter, c.discScale, 1e-4f);
            EXPECT_NEAR(sun.discModel()->opacity, 200.0f / 255.0f, 1e-6f);
        }
    }
}

TEST(SunRenderer, ClassicBrightnessEasesTowardTheSkyClearance)
{
    struct Case {
        float clearance;
        double elapsed;
        float brightness;
    };
    // Each step moves by (|difference| + 0.07) × ms ÷ 512 without passing the target.
    for (const Case& c : {Case{0.0f, 0.256, 1.0f - 1.07f * 0.5f}, Case{0.0f, 1.0, 0.0f}, Case{1.0f, 0.256, 1.0f}}) {
        RecordingDevice device;
        krtest::ModelDeviceScope models(device);
        krtest::ScriptedClock clock(3.0);
        krtest::TempDirectory folder;
        V2CarFilePreloader preloader;
        KRSunRenderer sun(device, "shaders");
        testing::internal::CaptureStdout();
        sun.setDiscModel(KRMoonRenderer::load(device, preloader,
                                              LegacyCarWriter::celestialDisc(8.0f).writeTo(folder / "sun2.car").string(),
                                              "shaders", 7.2f));
        testing::internal::GetCapturedStdout();
        sun.setSunDirection({0.0f, 0.0f, 1.0f});
        sun.skyClearance = c.clearance;
        const Camera camera = cameraLookingAlong({0.0f, 0.0f, 1.0f});
        sun.render(camera, 640, 360);
        clock.advance(c.elapsed);
        sun.render(camera, 640, 360);
        EXPECT_NEAR(sun.classicBrightness(), c.brightness, 1e-5f) << c.clearance << " after " << c.elapsed;
        EXPECT_NEAR(sun.discModel()->apparentDiameter, KRSunRenderer::classicDiscScale(1.0f, 7.2f, c.brightness), 1e-4f);
    }
}
