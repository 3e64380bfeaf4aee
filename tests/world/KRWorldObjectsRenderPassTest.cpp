// The world objects pass over a small map on a recording device: nothing without objects, the
// billboard range clamped into the terrain, world models switched off on their own, and the
// static props' set-up only when there are props.
#include "StaticObjectFixture.h"

#include "config/VideoConfig.h"
#include "platform/Camera.h"
#include "render/core/KRPBRMaterial.h"
#include "rhi/ShaderProgram.h"
#include "world/KRStaticObjectManager.h"
#include "world/KRWorldObjectsRenderPass.h"
#include "world/TerrainRenderer.h"

#include <gtest/gtest.h>

namespace {

struct WorldObjectsPassTest : ::testing::Test {
    krtest::StaticObjectFixture statics;
    krtest::TerrainMapFixture& fixture = statics.terrain;
    KRStaticObjectManager& props = statics.manager;
    std::unique_ptr<TerrainRenderer> terrain;
    KRGameConfigurationRecords::VideoConfig video;
    Camera camera{glm::vec3(100.0f, 50.0f, 100.0f), 1.0f, 1.5f, 0.5f, 1000.0f};
    int lightCalls = 0;
    int imageLightBinds = 0;

    WorldObjectsPassTest()
    {
        KRTerrainRendererOptions options;
        options.basePath = fixture.folder.path().string();
        auto map = fixture.load(krtest::LegacyMapWriter(KRMapType::Small));
        terrain = std::make_unique<TerrainRenderer>(fixture.device, std::move(map), fixture.resources, options);
    }
    KRWorldObjectsRenderPass pass()
    {
        KRWorldObjectsRenderPass::Dependencies deps;
        deps.terrain = [this] { return terrain.get(); };
        deps.staticObjects = [this] { return &props; };
        deps.imageLightReady = [] { return true; };
        deps.bindImageLight = [this](ShaderProgram&) { ++imageLightBinds; };
        deps.video = &video;
        deps.lights = [this] { ++lightCalls; };
        return KRWorldObjectsRenderPass(std::move(deps));
    }
};

TEST_F(WorldObjectsPassTest, TheBillboardRangeIsClampedAndLeftAloneWithoutObjects)
{
    struct Case {
        float range;
        bool objects;
        float expected;
    };
    for (const Case& c : {Case{300.0f, true, 128.0f}, Case{-5.0f, true, 0.0f}, Case{40.0f, true, 40.0f},
                          Case{90.0f, false, 40.0f}}) {
        video.objectBillboardRange = c.range;
        KRWorldObjectsRenderPass::Frame frame;
        frame.camera = &camera;
        frame.objectsEnabled = c.objects;
        pass().run(frame);
        EXPECT_EQ(terrain->objectBillboards().range(), c.expected) << c.range;
    }
}

TEST_F(WorldObjectsPassTest, AMapWithoutStaticPropsNeverSetsThemUp)
{
    KRWorldObjectsRenderPass::Frame frame;
    frame.camera = &camera;
    frame.worldModelsEnabled = false;
    pass().run(frame);
    EXPECT_EQ(lightCalls, 0);
    EXPECT_EQ(imageLightBinds, 0);
    EXPECT_EQ(fixture.device.draws.size(), 0u);
}

TEST_F(WorldObjectsPassTest, StaticPropsGetLightsAndImageLightOnlyWhileTheyAreDrawn)
{
    const std::string prop = statics.writeModel("rock.gltf", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    props.addLayer({krtest::StaticObjectFixture::place(prop, {100.0f, 50.0f, 120.0f})}, StaticLayerCulling::None);
    ASSERT_GT(props.getTotalInstanceCount(), 0u);
    KRWorldObjectsRenderPass::Frame frame;
    frame.camera = &camera;
    frame.fogColor = glm::vec3(0.5f);
    const std::size_t drawsBefore = fixture.device.draws.size();
    pass().run(frame);
    EXPECT_EQ(lightCalls, 1);
    EXPECT_EQ(imageLightBinds, 2); // the still and the animated PBR programs
    EXPECT_GT(fixture.device.draws.size(), drawsBefore);
    const auto& pbr = static_cast<const krtest::RecordingProgram&>(*KRPBRMaterial::getPBRShader(false)->program);
    EXPECT_EQ(pbr.count("hasIBL"), 2);
    EXPECT_EQ(pbr.last("hasIBL"), std::vector<float>{0.0f}); // switched off again after the props
    EXPECT_EQ(pbr.last("maxReflectionLod"), std::vector<float>{4.0f});
}

} // namespace
