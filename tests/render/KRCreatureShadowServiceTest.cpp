// The creature shadow service on a recording device: the texel-snapped light projection, the shadow
// throw and cull radius, the caster and water-box caps, a caster's instance matrices put back after
// its depth draw, and what it binds with and without a drawn map.
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"

#include "render/KRCreatureShadowService.h"
#include "rhi/ShaderProgram.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::RecordingDevice;

// A unit box's worth of vertices (two triangles spanning 0..1 on every axis).
std::shared_ptr<KRGeometry> unitModel()
{
    std::vector<Vertex> vertices(3);
    vertices[1].position = glm::vec3(1.0f, 0.0f, 1.0f);
    vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
    return std::make_shared<KRGeometry>(vertices, std::vector<std::uint32_t>{0, 1, 2}, nullptr, "dinosaur");
}

struct ShadowFixture : ::testing::Test {
    RecordingDevice device;
    krtest::ModelDeviceScope models{device};
    ShaderProgram casterProgram{device, "shaders/depth_animated.vs", "shaders/depth.fs", "", ""};
    KRCreatureShadowService service;
    std::shared_ptr<KRGeometry> model = unitModel();

    ShadowFixture()
    {
        service.initialize(device, 4096);
        service.casterProgram = &casterProgram;
        service.setShadowRegion(glm::vec3(100.0f, 0.0f, 50.0f), 384.0f);
    }
    const krtest::RecordingProgram& recorded(const ShaderProgram& program) const
    {
        return static_cast<const krtest::RecordingProgram&>(*program.program);
    }
    glm::mat4 matrixWithRegionAt(const glm::vec3& centre)
    {
        service.clearCasters();
        service.setShadowRegion(centre, 384.0f);
        service.addCaster(model.get(), Transform(), 16.0f, false, false);
        service.renderShadowMap();
        return service.lightSpaceMatrix();
    }
};

TEST_F(ShadowFixture, TheMapIsADepthTargetWithAWhiteBorder)
{
    const auto map = device.last("Creature shadow map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->desc.format, KRRhiFormat::Depth24);
    EXPECT_EQ(map->desc.width, 4096);
    EXPECT_EQ(map->desc.sampler.wrapS, 3);
    EXPECT_EQ(map->desc.sampler.borderColor, 2);
    EXPECT_EQ(device.targets.back().depth.texture, service.shadowTexture());
    EXPECT_EQ(device.targets.back().colorCount, 0);
}

TEST_F(ShadowFixture, AMoveUnderOneTexelKeepsTheProjectionAndAWholeTexelMovesIt)
{
    // Straight down the texel axes are world x and z (and the view still has a side axis).
    service.setDirectionalLight(glm::vec3(0.0f, -1.0f, 0.0f));
    const glm::vec3 start(96.09375f, 0.0f, 48.09375f); // texel centres (texels are 0.1875 units)
    const glm::mat4 before = matrixWithRegionAt(start);
    for (const glm::vec3 move :
         {glm::vec3(0.08f, 0.0f, 0.0f), glm::vec3(-0.08f, 0.0f, 0.08f), glm::vec3(0.0f, 0.0f, -0.08f)}) {
        EXPECT_EQ(matrixWithRegionAt(start + move), before) << move.x << " " << move.z;
    }
    EXPECT_NE(matrixWithRegionAt(start + glm::vec3(0.19f, 0.0f, 0.0f)), before);
    EXPECT_NE(matrixWithRegionAt(start + glm::vec3(0.0f, 0.0f, 0.19f)), before);
    // The region's centre lands within half a texel of the middle of the map (2 / 4096 in clip space).
    const glm::vec4 clip = before * glm::vec4(start, 1.0f);
    EXPECT_NEAR(std::fabs(clip.x), 0.5f / 2048.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(clip.y), 0.5f / 2048.0f, 1e-4f);
}

TEST_F(ShadowFixture, ThrowAndCullRadiusFollowTheLightsElevation)
{
    struct Case {
        glm::vec3 light;
        float height;
        float radius;
    };
    const float tenDegrees = glm::radians(10.0f);
    for (const Case& c : {
             Case{{0.0f, -1.0f, 0.0f}, 20.0f, 384.0f},                                   // straight down: no throw
             Case{{1.0f, -1.0f, 0.0f}, 10.0f, 394.0f},                                   // 45 degrees: throw 1
             Case{{std::cos(tenDegrees), -std::sin(tenDegrees), 0.0f}, 10.0f, 424.0f}, // low sun: throw capped at 4
         }) {
        service.clearCasters();
        service.setDirectionalLight(c.light);
        EXPECT_NEAR(service.getCasterCullRadius(c.height), c.radius, 1e-3f) << c.light.x;
    }
    // The widest radius asked widens the projection's depth: far = 2 r + 400, near 0.1.
    service.addCaster(model.get(), Transform(), 16.0f, false, false);
    service.renderShadowMap();
    EXPECT_NEAR(service.depthRange(), 2.0f * 424.0f + 400.0f - 0.1f, 1e-2f);
}

TEST_F(ShadowFixture, CastersBeyondThirtyTwoAndWaterBoxesBeyondFourAreDropped)
{
    for (int i = 0; i < 33; ++i) {
        Transform placed(glm::vec3(float(i) * 10.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
        service.addCaster(model.get(), placed, 32.0f, true, i % 2 == 0);
    }
    EXPECT_EQ(service.casters().size(), 32u);
    ASSERT_EQ(service.inWaterBoxes().size(), 4u);
    // The box is the posed bounds (scale 32 / 16 = 2) grown by a unit on every side.
    const KRCreatureShadowService::InWaterBox& second = service.inWaterBoxes()[1];
    EXPECT_EQ(second.min, glm::vec3(9.0f, -1.0f, -1.0f));
    EXPECT_EQ(second.max, glm::vec3(13.0f, 3.0f, 3.0f));
    service.addCaster(nullptr, Transform(), 16.0f, false, false);
    EXPECT_EQ(service.casters().size(), 32u);
}

TEST_F(ShadowFixture, ACasterIsDrawnAloneAndGetsItsInstanceMatricesBack)
{
    const std::vector<glm::mat4> three(3, glm::mat4(2.0f));
    model->UpdateInstances(three);
    service.addCaster(model.get(), Transform(glm::vec3(5.0f), glm::vec3(0.0f), glm::vec3(1.0f)), 16.0f, false, false);
    service.renderShadowMap();
    ASSERT_EQ(device.passes.size(), 1u);
    EXPECT_STREQ(device.passes[0].desc.label, "Creature shadows");
    EXPECT_EQ(device.passes[0].desc.depth.load, KRRhiLoadClear);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].instanceCount, 1);
    EXPECT_FALSE(device.draws[0].pipeline.fixedFunction->blend);
    EXPECT_EQ(device.draws[0].pipeline.fixedFunction->cull, 0);
    EXPECT_EQ(model->instanceMatrices, three);
    EXPECT_EQ(recorded(casterProgram).last("useAnimation"), std::vector<float>{0.0f});
    EXPECT_EQ(device.rebinds.size(), 1u);
}

TEST_F(ShadowFixture, BindingReportsShadowsOnlyForAFrameThatDrewTheMap)
{
    ShaderProgram terrain(device, "shaders/terrain.vs", "shaders/terrain.fs", "", "");
    service.renderShadowMap(); // nothing to cast
    service.bindToShader(&terrain, 7);
    service.bindWaterSurfaceExemptions(&terrain);
    EXPECT_EQ(recorded(terrain).last("enableCreatureShadows"), std::vector<float>{0.0f});
    EXPECT_EQ(recorded(terrain).last("creatureInWaterCount"), std::vector<float>{0.0f});
    EXPECT_EQ(device.passes.size(), 0u);

    service.addCaster(model.get(), Transform(), 16.0f, true, false);
    service.renderShadowMap();
    service.bindToShader(&terrain, 7);
    service.bindWaterSurfaceExemptions(&terrain);
    EXPECT_EQ(recorded(terrain).last("enableCreatureShadows"), std::vector<float>{1.0f});
    EXPECT_EQ(recorded(terrain).last("creatureShadowMap"), std::vector<float>{7.0f});
    EXPECT_EQ(recorded(terrain).boundTexture("creatureShadowMap"), service.shadowTexture());
    EXPECT_EQ(recorded(terrain).last("rayLiveFoliageRadius"), std::vector<float>{0.0f}); // no foliage
    EXPECT_EQ(recorded(terrain).last("creatureInWaterCount"), std::vector<float>{1.0f});
    EXPECT_EQ(recorded(terrain).count("creatureInWaterMin[0]"), 1);
    service.bindToShader(nullptr, 7); // ignored
}

TEST_F(ShadowFixture, TheDepthPrepassDrawsOnlyTheCastersMarkedForIt)
{
    ShaderProgram rays(device, "shaders/ray_depth.vs", "shaders/ray_depth.fs", "", "");
    service.addCaster(model.get(), Transform(), 16.0f, false, true);
    service.addCaster(model.get(), Transform(), 16.0f, false, false);
    const glm::mat4 viewProjection(3.0f);
    service.renderCastersDepth(viewProjection, rays);
    EXPECT_EQ(device.draws.size(), 1u);
    std::vector<float> expected(16, 0.0f);
    for (int i = 0; i < 4; ++i) {
        expected[static_cast<std::size_t>(i * 5)] = 3.0f;
    }
    EXPECT_EQ(recorded(rays).last("lightSpaceMatrix"), expected);
}

} // namespace
