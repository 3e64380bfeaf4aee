// The early sky step on the recording device: nothing without a camera; the procedural sky, then
// the moon where the sun and the day cycle put it, then the sun with a clear sky and no cloud
// cover when there is no legacy sky.
#include "render/KRSkyRenderPass.h"

#include "legacy/assets/V2CarFilePreloader.h"
#include "platform/Camera.h"
#include "render/KRMoonRenderer.h"
#include "render/KRProceduralSky.h"
#include "render/KRSunRenderer.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

using krtest::LegacyCarWriter;
using krtest::RecordingDevice;

namespace {

// A body model (a flat square) loaded as the moon or the classic sun.
std::unique_ptr<KRMoonRenderer> loadBody(RecordingDevice& device, const std::filesystem::path& file, float degrees)
{
    V2CarFilePreloader preloader;
    testing::internal::CaptureStdout();
    auto body = KRMoonRenderer::load(device, preloader, LegacyCarWriter::celestialDisc(8.0f).writeTo(file).string(),
                                     "shaders", degrees);
    testing::internal::GetCapturedStdout();
    return body;
}

// Where the first model drawn stands: the translation of its instance matrix.
glm::vec3 firstModelPosition(const RecordingDevice& device)
{
    for (const auto& buffer : device.buffers) {
        if (buffer->label == "Geometry instances" && buffer->bytes.size() >= sizeof(glm::mat4)) {
            glm::mat4 placement;
            std::memcpy(&placement, buffer->bytes.data(), sizeof(placement));
            return glm::vec3(placement[3]);
        }
    }
    return glm::vec3(0.0f);
}

} // namespace

TEST(SkyRenderPass, TheSkyThenTheSunAndNothingWithoutACamera)
{
    RecordingDevice device;
    KRProceduralSky sky(device, "shaders");
    KRSunRenderer sun(device, "shaders");
    sun.setSunDirection({0.0f, 0.2f, 1.0f});
    sun.skyClearance = 0.3f;
    int width = 320;
    int height = 180;
    KRSkyRenderPass::Dependencies dependencies;
    dependencies.proceduralSky = [&] { return &sky; };
    dependencies.sun = [&] { return &sun; };
    dependencies.renderWidth = &width;
    dependencies.renderHeight = &height;
    KRSkyRenderPass pass(std::move(dependencies));

    pass.run(KRSkyRenderPass::Frame{});
    EXPECT_TRUE(device.draws.empty());

    Camera camera(glm::vec3(0.0f), 1.2f, 16.0f / 9.0f, 0.5f, 1000.0f);
    camera.setOrientation(glm::normalize(glm::vec3(0.0f, 0.2f, 1.0f)), {0.0f, 1.0f, 0.0f});
    pass.run(KRSkyRenderPass::Frame{&camera, 0.4f, 0.4f, false});
    ASSERT_EQ(device.draws.size(), 4u) << "the sky, then the sun's query, disc and glare";
    EXPECT_EQ(device.draws[0].vertexCount, 3);
    EXPECT_EQ(sun.skyClearance, 1.0f);
    EXPECT_EQ(sun.cloudCoverTexture, nullptr);
    EXPECT_EQ(sun.expectedSamples(), 19 * 10);
}

TEST(ProceduralSky, SettersStoreWhatTheShaderReads)
{
    RecordingDevice device;
    KRProceduralSky sky(device, "shaders");
    sky.setCloudCoverage(1.7f);
    sky.setSkyColor({255.0f, 128.0f, 0.0f, 0.5f});
    EXPECT_EQ(sky.cloudCoverage(), 1.0f);
    EXPECT_EQ(sky.skyColor(), glm::vec4(1.0f, 128.0f / 255.0f, 0.0f, 0.5f));
    EXPECT_EQ(sky.horizonColor, glm::vec3(1.0f, 128.0f / 255.0f, 0.0f));
    sky.setSunDirection({0.0f, 3.0f, 4.0f});
    Camera camera(glm::vec3(5.0f, 6.0f, 7.0f), 1.2f, 1.0f, 0.5f, 1000.0f);
    sky.Render(camera);
    krtest::RecordingProgram* program = device.programs.back();
    EXPECT_EQ(program->last("sunDirection"), (std::vector<float>{0.0f, 0.6f, 0.8f}));
    EXPECT_EQ(program->last("cloudCoverage"), std::vector<float>{1.0f});
    ASSERT_FALSE(device.draws.empty());
    EXPECT_EQ(device.draws.back().vertexCount, 3);
    EXPECT_EQ(device.draws.back().pipeline.fixedFunction->depth.compare, KRRhiCompare::LessEqual);
    EXPECT_FALSE(device.draws.back().pipeline.fixedFunction->depth.write);
}

TEST(SkyRenderPass, TheMoonFollowsTheSunAndTheDayCycle)
{
    struct Case {
        const char* what;
        bool sunRenderer, classicSun;
        float dayLength;
        glm::vec3 sunDirection;
        std::optional<glm::vec3> moonDirection; // none: the moon is skipped and keeps its settings
        float opacity;
        bool raw;
    };
    const glm::vec3 high(0.0f, 0.6f, 0.8f);
    const glm::vec3 setting(0.0f, -0.03f, std::sqrt(1.0f - 0.03f * 0.03f)); // unit: 0.03 below the horizon
    const float rain = 0.4f, wet = 1.0f - 0.85f * rain;
    const float classic = (1.0f / 2.75f + 0.3f) * 200.0f / 255.0f;
    const float halfFaded = 0.5f; // the sun 0.05 below the 0.02 start of a 0.1 fade
    for (const Case& c : {Case{"a fixed night: along the sun", true, false, 0.0f, high, high, wet, false},
                          Case{"a cycle by day: no moon", true, false, 24.0f, high, std::nullopt, 0.25f, true},
                          Case{"a cycle at sunset: opposite", true, false, 24.0f, setting, -setting, wet * halfFaded, false},
                          Case{"the classic sun", true, true, 0.0f, high, high, wet * classic, true},
                          Case{"no sun renderer", false, false, 0.0f, high, glm::vec3(-0.3f, 0.5f, 0.5f), wet, false}}) {
        SCOPED_TRACE(c.what);
        RecordingDevice device;
        krtest::ModelDeviceScope models(device);
        krtest::TempDirectory folder;
        const auto moon = loadBody(device, folder / "MOON.CAR", 5.6f);
        ASSERT_NE(moon, nullptr);
        moon->opacity = 0.25f;
        moon->raw = true;
        KRSunRenderer sun(device, "shaders");
        sun.setSunDirection(c.sunDirection);
        if (c.classicSun) {
            sun.setDiscModel(loadBody(device, folder / "sun2.car", 7.2f));
        }
        float dayLength = c.dayLength;
        KRSkyRenderPass::Dependencies dependencies;
        dependencies.moon = [&] { return moon.get(); };
        if (c.sunRenderer) {
            dependencies.sun = [&] { return &sun; };
        }
        dependencies.dayLength = &dayLength;
        KRSkyRenderPass pass(std::move(dependencies));
        Camera camera(glm::vec3(1.0f, 2.0f, 3.0f), 1.2f, 16.0f / 9.0f, 0.5f, 1000.0f);
        pass.run(KRSkyRenderPass::Frame{&camera, rain, rain, false});

        EXPECT_NEAR(moon->opacity, c.opacity, 1e-5f);
        EXPECT_EQ(moon->raw, c.raw);
        ASSERT_EQ(device.drawWith("moon.fs") != nullptr, c.moonDirection.has_value());
        if (c.moonDirection) {
            const glm::vec3 toward = glm::normalize(firstModelPosition(device) - camera.position);
            EXPECT_NEAR(glm::dot(toward, glm::normalize(*c.moonDirection)), 1.0f, 1e-5f);
        }
    }
}
