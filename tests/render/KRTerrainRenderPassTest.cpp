// The terrain render pass on the recording device over a flat fixture terrain: the ground is drawn
// only when asked, yet the terrain is updated every frame; rain occlusion only while it rains; the
// night-vision modes that amplify light; the static sun map handed to the ground once baked.
#include "render/KRTerrainRenderPass.h"

#include "TerrainMapFixture.h"

#include "hud/KRRadarSystem.h"
#include "legacy/KRSimpleGeometry.h"
#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "render/KRRainOcclusionMap.h"
#include "render/core/KRPBRMaterial.h"
#include "support/ScopedValue.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"

#include <gtest/gtest.h>

namespace terrain_pass_test {

struct GroundScene {
    krtest::TerrainMapFixture fixture;
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<KRRainOcclusionMap> occlusion;
    KRShadowManager manager{KRShadowMapSizes{16, 16, 16}};
    KRRadarSystem radar;
    Transform terrainTransform;
    bool groundFlag = true;
    int flashlightPasses = 0;
    Camera camera{{500, 120, 500}, glm::radians(60.0f), 4.0f / 3.0f, 1.0f, 4000.0f};
    krtest::ScopedValue<int> ampMode{KRGeometry::s_global_light_amp_mode, 0};
    krtest::ScopedValue<float> veil{KRPBRMaterial::s_globalWeatherVeil, 0.0f};

    GroundScene()
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        testing::internal::CaptureStdout();
        terrain = std::make_unique<TerrainRenderer>(fixture.device, fixture.loadFlat(), fixture.resources,
                                                    KRTerrainRendererOptions{});
        occlusion = std::make_unique<KRRainOcclusionMap>(fixture.device, 16);
        occlusion->update(glm::vec3(500.0f), 200.0f, 300.0f);
        manager.initialize(fixture.device, "runtime/shaders");
        testing::internal::GetCapturedStdout();
        camera.SetLookAt({1, -0.4f, 1});
    }
    ~GroundScene()
    {
        terrain.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    KRTerrainRenderPass pass()
    {
        KRTerrainRenderPass::Dependencies d;
        d.terrain = [this] { return terrain.get(); };
        d.resources = [this] { return fixture.resources.get(); };
        d.radar = [this] { return &radar; };
        d.rainOcclusion = [this] { return occlusion.get(); };
        d.shadows = [this] { return &manager; };
        d.flashlightShadows = [this](double) { ++flashlightPasses; };
        d.terrainTransform = &terrainTransform;
        d.groundFlag = &groundFlag;
        return KRTerrainRenderPass(std::move(d));
    }

    // Runs one frame; the draws it made.
    std::size_t run(bool drawGround, float rain)
    {
        const std::size_t before = fixture.device.draws.size();
        KRTerrainRenderPass::Frame frame;
        frame.camera = &camera;
        frame.drawGround = drawGround;
        frame.rainIntensity = rain;
        frame.weatherVeil = 0.3f;
        testing::internal::CaptureStdout();
        pass().run(frame);
        testing::internal::GetCapturedStdout();
        return fixture.device.draws.size() - before;
    }
};

TEST(KRTerrainRenderPass, GroundDrawnOnlyWhenAskedRainOcclusionOnlyWhileItRains)
{
    const struct {
        bool drawGround;
        float rain;
    } frames[] = {{false, 0.5f}, {true, 0.0f}, {true, 0.5f}};
    for (const auto& f : frames) {
        SCOPED_TRACE(std::to_string(f.drawGround) + " rain " + std::to_string(f.rain));
        GroundScene scene;
        scene.terrain->rainOcclusionMap = scene.manager.localMap.texture.get(); // stale from an earlier frame
        const std::size_t draws = scene.run(f.drawGround, f.rain);
        EXPECT_EQ(draws > 0, f.drawGround);
        EXPECT_EQ(scene.flashlightPasses, 1) << "the flashlight map is drawn either way";
        EXPECT_EQ(scene.terrain->appearance().rainIntensity, f.rain);
        EXPECT_EQ(scene.terrain->weatherVeil, 0.3f);
        EXPECT_EQ(KRPBRMaterial::s_globalWeatherVeil, 0.3f);
        const bool occluded = f.rain > 0.0f;
        EXPECT_EQ(scene.terrain->rainOcclusionMap, occluded ? scene.occlusion->depthTexture() : nullptr);
        EXPECT_EQ(scene.terrain->rainOcclusionMatrix, occluded ? scene.occlusion->lightSpaceMatrix() : glm::mat4(1.0f));
    }
}

TEST(KRTerrainRenderPass, OnlyNightVisionModesOneAndTwoAmplifyLight)
{
    const struct {
        bool usable, heldOff;
        int mode, amplification;
    } cases[] = {{true, false, 1, 1}, {true, false, 2, 2}, {true, false, 3, 0},
                 {true, false, 0, 0}, {false, false, 2, 0}, {true, true, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        GroundScene scene;
        scene.radar.nightVisionUsable = c.usable;
        scene.radar.nightVisionHeldOff = c.heldOff;
        scene.radar.nightVisionMode = c.mode;
        scene.run(false, 0.0f);
        EXPECT_EQ(scene.terrain->appearance().lightAmplificationMode, c.amplification);
        EXPECT_EQ(KRGeometry::s_global_light_amp_mode, c.amplification);
    }
}

TEST(KRTerrainRenderPass, TheGroundTakesTheStaticSunMapOnceItIsBaked)
{
    GroundScene scene;
    scene.run(true, 0.0f);
    EXPECT_EQ(scene.terrain->sunShadowMap, nullptr) << "nothing baked yet";
    testing::internal::CaptureStdout();
    scene.manager.generateShadowMapWithCallback({}, glm::vec3(2048.0f, 0.0f, 2048.0f), 2048.0f, nullptr);
    testing::internal::GetCapturedStdout();
    scene.run(true, 0.0f);
    EXPECT_EQ(scene.terrain->sunShadowMap, scene.manager.staticMap.texture.get());
    EXPECT_EQ(scene.terrain->sunLightSpaceMatrix, scene.manager.lightSpaceMatrix);
    EXPECT_EQ(scene.terrain->sunShadowDepthRange, scene.manager.depthRange);
}

} // namespace terrain_pass_test
