// The post chain on the null device: the scene size rule, the deferred scale and anti-aliasing,
// the settings' clamps and a whole headless frame.
#include "render/KRPostProcessing.h"

#include "rhi/null/KRRhiNullDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using testing::HasSubstr;
using testing::Not;

namespace {

KRRhiNullDevice& nullDevice()
{
    static KRRhiNullDevice device{KRRhiDeviceDesc{KRRhiBackend::null, {}, false, false, false}};
    return device;
}

std::string captured(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(SceneSize, TheRuleForScalesWindowsAndDeviceLimits)
{
    struct Case {
        const char* what;
        float scale;
        int windowWidth, windowHeight, maxTexture;
        int width, height;
    };
    for (const Case& c : {Case{"scale 1", 1.0f, 1920, 1080, 16384, 1920, 1080},
                          Case{"double, within 2^24 pixels", 2.0f, 1280, 720, 16384, 2560, 1440},
                          Case{"double 4K is cut to 2^24 pixels", 2.0f, 3840, 2160, 16384, 5461, 3072},
                          Case{"a texture limit below the window holds the window size", 2.0f, 1920, 1080, 1024, 1920, 1080},
                          Case{"a quarter of 3 x 3", 0.25f, 3, 3, 16384, 1, 1},
                          Case{"5 acts as 2", 5.0f, 100, 50, 16384, 200, 100},
                          Case{"0.1 acts as 0.25", 0.1f, 100, 50, 16384, 25, 13},
                          Case{"half rounds half away from zero", 0.5f, 101, 3, 16384, 51, 2},
                          Case{"a limit shrinks a scale below 1 too", 0.5f, 4000, 1000, 1000, 1000, 250}}) {
        SCOPED_TRACE(c.what);
        const glm::ivec2 size = KRPostProcessing::sceneSizeForWindow(c.scale, c.windowWidth, c.windowHeight, c.maxTexture);
        EXPECT_EQ(size.x, c.width);
        EXPECT_EQ(size.y, c.height);
    }
}

TEST(SceneSize, ScaleChangesApplyAtTheNextFrameAndOnlyWhenTheSizeChanges)
{
    KRPostProcessing post(nullDevice(), 200, 100, "");
    EXPECT_EQ(post.sceneSize(), glm::ivec2(200, 100));
    post.setSceneScale(2.0f);
    EXPECT_EQ(post.sceneSize(), glm::ivec2(200, 100)) << "deferred to beginScene";
    std::string log = captured([&] { post.beginScene(glm::vec4(0.0f)); });
    EXPECT_EQ(post.sceneSize(), glm::ivec2(400, 200));
    EXPECT_THAT(log, HasSubstr("[PostProcessing] Creating framebuffer: 200x100 (scene 400x200)\n"));
    EXPECT_THAT(log, HasSubstr("[PostProcessing] Scene scale 2: scene 400x200 for a 200x100 window\n"));
    KRRhiTexture* colour = post.sceneColour();
    log = captured([&] {
        post.setSceneScale(2.0f);
        post.beginScene(glm::vec4(0.0f));
    });
    EXPECT_EQ(post.sceneColour(), colour) << "an unchanged size rebuilds nothing";
    EXPECT_THAT(log, Not(HasSubstr("[PostProcessing]")));
    post.setSceneScale(1.0f);
    log = captured([&] { post.beginScene(glm::vec4(0.0f)); });
    EXPECT_THAT(log, HasSubstr("[PostProcessing] Creating framebuffer: 200x100\n"));
    EXPECT_EQ(post.appliedSceneScale(), 1.0f);
}

TEST(PostSettings, SettersClampWhatTheyStore)
{
    KRPostProcessing post(nullDevice(), 64, 32, "");
    post.setPaniniProjection(1.5f);
    post.setCrunchiness(-1.0f);
    post.setLightningAfterglow(2.0f);
    post.setLightningFlash(3.0f);
    post.setScopeWarp(true, nullptr, {0.5f, 0.5f}, {0.2f, 0.2f}, 0.5f, 0.2f, 0.14659f, 0.35f);
    const KRPostProcessing::Settings& s = post.settings();
    EXPECT_EQ(s.paniniD, 1.0f);
    EXPECT_EQ(s.crunchiness, 0.0f);
    EXPECT_EQ(s.lightningAfterglow, 1.0f);
    EXPECT_EQ(s.lightningFlash, 3.0f);
    EXPECT_FALSE(s.scopeWarpActive) << "no warp map";
    EXPECT_FLOAT_EQ(s.scopeWarpMaxOffset, 0.073295f);
    EXPECT_FLOAT_EQ(s.scopeWarpCA, 0.175f);
    EXPECT_FLOAT_EQ(s.scopeEdgeStretch, 0.1f);
    post.setSceneScale(5.0f);
    EXPECT_EQ(post.requestedSceneScale(), 2.0f);
    post.setSceneScale(0.1f);
    EXPECT_EQ(post.requestedSceneScale(), 0.25f);

    struct Visibility {
        float visibility, end, density;
    };
    for (const Visibility& c : {Visibility{0.0f, 180.0f, 0.0023088f}, Visibility{0.5f, 250.0f, 0.0016439f},
                                Visibility{1.0f, 320.0f, 0.0012763f}, Visibility{2.0f, 320.0f, 0.0012763f}}) {
        post.setUnderwaterVisibility(c.visibility);
        EXPECT_FLOAT_EQ(post.settings().underwaterFogEnd, c.end) << c.visibility;
        EXPECT_NEAR(post.settings().underwaterFogDensity, c.density, 1e-7f) << c.visibility;
    }
}

TEST(PostSettings, HdrRebuildsTheSceneOnlyWhenItChanges)
{
    KRPostProcessing post(nullDevice(), 64, 32, "");
    EXPECT_EQ(post.sceneColour()->desc().format, KRRhiFormat::RGBA16F);
    KRRhiTexture* colour = post.sceneColour();
    post.setHDR(true, 2.0f);
    EXPECT_EQ(post.sceneColour(), colour);
    post.setHDR(false, 1.0f);
    EXPECT_EQ(post.sceneColour()->desc().format, KRRhiFormat::RGBA8);
}

TEST(PostChain, AnEmptyShaderFolderLeavesFxaaOff)
{
    KRPostProcessing post(nullDevice(), 64, 32, "");
    post.setAntiAliasing(1, true);
    post.beginScene(glm::vec4(0.0f));
    EXPECT_FALSE(post.fxaaActive());
    EXPECT_EQ(post.msaaSamples(), 0) << "one sample is stored as none";
}

TEST(PostChain, AHeadlessFrameRunsTheWholeChain)
{
    KRPostProcessing::resetEffectsReport();
    KRPostProcessing post(nullDevice(), 64, 32, "runtime/vkr");
    post.setAntiAliasing(4, true);
    post.setSceneScale(1.5f);
    KRPostProcessing::AreaFogData fog;
    fog.areaFogEnabled = true;
    fog.mistActive = true;
    fog.numFogZones = 20;
    post.setAreaFogData(fog);
    post.setSSAO(true, 0.5f, 1.0f);
    post.setVolumetricLight(true, 0.6f, 0.0f);
    post.setVolumetricMist(true, 12);
    post.setSunScreenData({0.2f, 0.4f}, glm::vec3(1.0f), true);
    const auto frame = [&] {
        post.beginScene(glm::vec4(0.2f, 0.3f, 0.4f, 1.0f));
        post.snapshotScene();
        post.beginHudLayer();
        post.endHudLayer();
        post.beginHudLayer();
        post.endHudLayer();
        post.endScene(false, 0.0f, 1.0f, 0.0f, 10.0f);
    };
    const std::string first = captured(frame);
    EXPECT_EQ(post.msaaSamples(), 4);
    EXPECT_TRUE(post.fxaaActive());
    EXPECT_TRUE(post.hudLayerUsed());
    EXPECT_NE(post.snapshotColour(), nullptr);
    EXPECT_THAT(first, HasSubstr("[PostFX] active: volumetric ssao areafog dof hdr mist\n"));
    EXPECT_NE(post.lastVolumetricLightTexture(), nullptr);
    const std::string second = captured(frame);
    EXPECT_THAT(second, Not(HasSubstr("[PostFX]")));
    post.setDepthOfField(false, 1.0f, 1.0f, 1.0f);
    EXPECT_THAT(captured(frame), HasSubstr("[PostFX] active: volumetric ssao areafog hdr mist\n"));
}

TEST(PostChain, TheFirstFrameReportsEvenAnEmptySet)
{
    KRPostProcessing::resetEffectsReport();
    KRPostProcessing post(nullDevice(), 64, 32, "");
    post.setDepthOfField(false, 1.0f, 1.0f, 1.0f);
    post.setHDR(false, 1.0f);
    const std::string log = captured([&] {
        post.beginScene(glm::vec4(0.0f));
        post.endScene(false, 0.0f, 0.0f, 0.0f, 0.0f);
    });
    EXPECT_THAT(log, HasSubstr("[PostFX] active:\n"));
}
