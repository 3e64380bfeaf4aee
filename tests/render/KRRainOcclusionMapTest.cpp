// The rain occlusion map on the recording device: its depth texture, the top-down frame over a
// 400-unit square, the caster pass (cleared, models with instances drawn, the bound target
// given back) and what a null program or null resources leave.
#include "render/KRRainOcclusionMap.h"

#include "TerrainMapFixture.h"

#include "legacy/KRSimpleGeometry.h"
#include "player/core/Transform.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

namespace rain_occlusion_test {

using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;

// Where a world point lands in the map, in [0, 1] inside it.
glm::vec3 mapPoint(const glm::mat4& lightSpace, const glm::vec3& point)
{
    const glm::vec4 clip = lightSpace * glm::vec4(point, 1.0f);
    return glm::vec3(clip) / clip.w * 0.5f + 0.5f;
}

bool inside(const glm::vec3& p) { return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1 && p.z >= 0 && p.z <= 1; }

struct RainOcclusionTest : testing::Test {
    krtest::TerrainMapFixture fixture;

    void SetUp() override
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
    }
    void TearDown() override
    {
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }
};

TEST_F(RainOcclusionTest, ATopDownFrameOverTheSquareAroundTheCentreIdentityBeforeTheFirstUpdate)
{
    testing::internal::CaptureStdout();
    KRRainOcclusionMap map(fixture.device, 64);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[RainOcclusion] Created 64x64 depth map\n");
    EXPECT_EQ(map.lightSpaceMatrix(), glm::mat4(1.0f));
    const auto texture = fixture.device.last("Rain occlusion");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->desc.format, KRRhiFormat::Depth24);
    EXPECT_EQ(texture->desc.sampler.borderColor, 2) << "outside reads depth 1: uncovered";
    EXPECT_EQ(texture->desc.sampler.wrapS, 3);

    const glm::vec3 camera(1000.0f, 50.0f, 2000.0f);
    map.update(camera, 200.0f, 300.0f);
    const struct {
        glm::vec3 offset;
        bool inMap;
    } points[] = {{{0, 0, 0}, true},     {{199, 0, -199}, true}, {{201, 0, 0}, false},
                  {{0, 0, -201}, false}, {{0, 298, 0}, true},    {{0, -299, 0}, true}};
    for (const auto& point : points) {
        EXPECT_EQ(inside(mapPoint(map.lightSpaceMatrix(), camera + point.offset)), point.inMap)
            << point.offset.x << ", " << point.offset.y << ", " << point.offset.z;
    }
    // Higher points are nearer the eye: a roof above a point has the smaller depth.
    EXPECT_LT(mapPoint(map.lightSpaceMatrix(), camera + glm::vec3(0, 20, 0)).z, mapPoint(map.lightSpaceMatrix(), camera).z);
    const glm::vec3 north = mapPoint(map.lightSpaceMatrix(), camera + glm::vec3(0, 0, -100));
    EXPECT_GT(north.y, 0.5f) << "up the map is world -z";
}

TEST_F(RainOcclusionTest, CasterPassClearsDrawsPlacedModelsAndRebindsThePreviousTarget)
{
    LegacyRscWriter writer(0);
    writer.texture(1)
        .model(LegacyRscModelWriter::block({64, 64, 64}, 0x7C00))
        .model(LegacyRscModelWriter::block({64, 64, 64}, 0x7C00));
    testing::internal::CaptureStdout();
    fixture.loadResources(writer);
    KRRainOcclusionMap map(fixture.device, 32);
    KRShadowManager manager(KRShadowMapSizes{16, 16, 16});
    manager.initialize(fixture.device, "runtime/shaders");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(fixture.resources->getWorldModelCount(), 2);
    KRWorldModel& placed = *fixture.resources->getWorldModel(0);
    placed.addNear(Transform(glm::vec3(5.0f), glm::vec3(0.0f), glm::vec3(1.0f)));
    placed.addNear(Transform(glm::vec3(50.0f), glm::vec3(0.0f), glm::vec3(1.0f)));
    placed.updateNearInstances();

    fixture.device.bound.framebuffer = 41;
    map.update(glm::vec3(0.0f), 200.0f, 300.0f);
    struct Case {
        const char* name;
        bool program, resources;
        int draws;
    } cases[] = {{"both", true, true, 1}, {"no program", false, true, 0}, {"no resources", true, false, 0}};
    for (const Case& c : cases) {
        const std::size_t rebinds = fixture.device.rebinds.size();
        map.renderCasters(c.program ? manager.instancedShadowProgram.get() : nullptr,
                          c.resources ? fixture.resources.get() : nullptr, 0.5f, {1.0f, 0.0f}, 3.0f);
        const auto& pass = fixture.device.passes.back();
        EXPECT_STREQ(pass.desc.label, "Rain occlusion") << c.name;
        EXPECT_EQ(pass.desc.depth.load, KRRhiLoadClear) << c.name;
        EXPECT_EQ(pass.draws, c.draws) << c.name;
        ASSERT_EQ(fixture.device.rebinds.size(), rebinds + 1) << c.name;
        EXPECT_EQ(fixture.device.rebinds.back().framebuffer, 41u) << c.name;
    }
    const auto& draw = fixture.device.draws.back();
    ASSERT_TRUE(draw.pipeline.fixedFunction.has_value());
    EXPECT_EQ(draw.instanceCount, 2) << "one instanced draw of the placed model";
    EXPECT_EQ(draw.pipeline.fixedFunction->writeMask, 0) << "depth only";
    EXPECT_EQ(draw.pipeline.fixedFunction->cull, 0);
    const krtest::RecordingProgram* program = nullptr;
    for (const auto* made : fixture.device.programs) {
        if (made->desc.vertex == "runtime/shaders/shadow_depth_instanced.vs") program = made;
    }
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->last("lightSpaceMatrix").size(), 16u);
    EXPECT_EQ(program->last("windStrength"), std::vector<float>{0.5f});
    EXPECT_EQ(program->last("swayMax"), std::vector<float>{2.0f});
    EXPECT_EQ(program->last("time"), std::vector<float>{3.0f});
}

} // namespace rain_occlusion_test
