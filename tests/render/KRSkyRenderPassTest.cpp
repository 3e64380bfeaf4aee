// The early sky step on the recording device: nothing without a camera; the procedural sky, then
// the sun with a clear sky and no cloud cover when there is no legacy sky.
#include "render/KRSkyRenderPass.h"

#include "platform/Camera.h"
#include "render/KRProceduralSky.h"
#include "render/KRSunRenderer.h"
#include "support/RecordingDevice.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

using krtest::RecordingDevice;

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
