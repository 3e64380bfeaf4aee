// The "video" section: graphics presets under the file's own keys, names checked with messages,
// clamps, and the pinning of the Low preset for the low-end renderer.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"

using nlohmann::json;
using configtest::captured;

namespace {

struct VideoCase {
    const char* name;
    json video;
    std::function<void(const KRGameConfiguration&)> check;
    const char* message = "";
};

TEST(VideoSection, ReadsPresetsKeysAndClamps)
{
    using C = const KRGameConfiguration&;
    const VideoCase cases[] = {
        {"no preset is Modern", json::object(), [](C c) { EXPECT_EQ(c.video.graphicsPreset, "Modern"); EXPECT_EQ(c.video.bloomIntensity, 0.8f); }},
        {"Modern-Low is Modern", {{"graphicsPreset", "Modern-Low"}}, [](C c) { EXPECT_EQ(c.video.graphicsPreset, "Modern"); }},
        {"a key overrides its preset", {{"graphicsPreset", "Low"}, {"bloomIntensity", 0.5}},
         [](C c) { EXPECT_EQ(c.video.bloomIntensity, 0.5f); EXPECT_EQ(c.camera.viewDistance, 2900.0f); EXPECT_FALSE(c.video.puddles); }},
        {"Classic", {{"graphicsPreset", "Classic"}},
         [](C c) { EXPECT_EQ(c.video.antiAliasing, "None"); EXPECT_TRUE(c.video.classicSun); EXPECT_EQ(c.video.underwaterVisibility, 0.85f); }},
        {"a custom preset applies nothing", {{"graphicsPreset", "Custom"}, {"gamma", 2}},
         [](C c) { EXPECT_EQ(c.video.graphicsPreset, "Custom"); EXPECT_EQ(c.video.antiAliasing, "MSAA 4x"); EXPECT_EQ(c.video.gamma, 2.0f); }},
        {"anti-aliasing names are exact", {{"antiAliasing", "msaa 4x"}}, [](C c) { EXPECT_EQ(c.video.antiAliasing, "None"); }},
        {"renderer case", {{"renderer", "Metal"}}, [](C c) { EXPECT_EQ(c.video.renderer, "opengl"); },
         "[Config] Unknown video.renderer \"Metal\"; using \"opengl\"."},
        {"null renderer", {{"renderer", "null"}}, [](C c) { EXPECT_EQ(c.video.renderer, "null"); }},
        {"hdr output", {{"hdrOutput", "always"}}, [](C c) { EXPECT_EQ(c.video.hdrOutput, "auto"); },
         "[Config] Unknown video.hdrOutput \"always\"; using \"auto\"."},
        {"integer clamps", {{"foliageSpreadSeedRadius", 0}, {"volumetricMistSteps", 2}, {"waterReflectionInterval", 9}, {"fpsLimit", -30}},
         [](C c) {
             EXPECT_EQ(c.video.foliageSpreadSeedRadius, 1);
             EXPECT_EQ(c.video.volumetricMistSteps, 4);
             EXPECT_EQ(c.video.waterReflectionInterval, 4);
             EXPECT_EQ(c.video.fpsLimit, 0);
         }},
        {"huge counts", {{"width", 1e30}, {"foliageSpreadMeshRange", -1e30}},
         [](C c) { EXPECT_EQ(c.video.width, INT32_MAX); EXPECT_EQ(c.video.foliageSpreadMeshRange, 0); }},
        {"float clamps", {{"cloudRenderScale", 0.1}, {"renderScale", 3}, {"paniniSupersample", 0}},
         [](C c) { EXPECT_EQ(c.video.cloudRenderScale, 0.25f); EXPECT_EQ(c.video.renderScale, 1.0f); EXPECT_EQ(c.video.paniniSupersample, 1.0f); }},
        {"unknown reflection detail keeps", {{"waterReflectionDetail", "ultra"}}, [](C c) { EXPECT_EQ(c.video.waterReflectionDetail, 2); }},
        {"older reflection switch", {{"highResWaterReflections", false}}, [](C c) { EXPECT_EQ(c.video.waterReflectionDetail, 1); }},
        {"loading image of another type", {{"images", {{"loading", 5}}}}, [](C c) { EXPECT_TRUE(c.video.loadingImagePath.empty()); }},
        {"width truncates", {{"width", 720.5}}, [](C c) { EXPECT_EQ(c.video.width, 720); }},
    };
    for (const VideoCase& c : cases) {
        KRGameConfiguration config;
        const std::string out = captured([&] { config.parseVideoConfig({{"video", c.video}}); });
        SCOPED_TRACE(c.name);
        c.check(config);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST(VideoSection, AKeptRendererOutsideTheKnownNamesIsReplaced)
{
    KRGameConfiguration config;
    config.video.renderer = "vulkan";
    const std::string out = captured([&] { config.parseVideoConfig({{"video", json::object()}}); });
    EXPECT_EQ(config.video.renderer, "opengl");
    EXPECT_NE(out.find("Unknown video.renderer \"vulkan\""), std::string::npos);
}

TEST(VideoSection, PresetEffectNamesAreExact)
{
    KRGameConfiguration config;
    config.applyPresetEffects("low");
    EXPECT_TRUE(config.video.volumetricLight);
    config.applyPresetEffects("Low");
    EXPECT_FALSE(config.video.volumetricLight);
    EXPECT_FALSE(config.video.creatureTessellation);
    config.applyPresetEffects("Modern");
    EXPECT_TRUE(config.video.motionTrails);
}

TEST(VideoSection, TheLowEndRendererPinsLowButKeepsTheUsersOwnLowValues)
{
    KRGameConfiguration config;
    config.camera.viewDistance = 25000.0f;
    config.video.textureSmoothing = false;
    config.video.crtFilter = true;
    std::string out = captured([&] { config.pinToLowEndRenderer(); });
    EXPECT_EQ(config.camera.viewDistance, 2900.0f);
    EXPECT_EQ(config.video.graphicsPreset, "Low");
    EXPECT_FALSE(config.video.textureSmoothing);
    EXPECT_FALSE(config.video.crtFilter);
    EXPECT_NE(out.find("[Video] low-end renderer: the Low preset is pinned, view range 2900"), std::string::npos);

    config.video.gamma = 2.0f;
    config.camera.viewDistance = 1000.0f;
    captured([&] { config.pinToLowEndRenderer(); });
    EXPECT_EQ(config.video.gamma, 2.0f) << "already Low: the user's gamma stays";
    EXPECT_EQ(config.camera.viewDistance, 1000.0f);
}

TEST(VideoSection, NamesOfTheStaticTables)
{
    using V = KRGameConfiguration::VideoConfig;
    EXPECT_EQ(V::antiAliasingIndex("MSAA 8x"), 4);
    EXPECT_EQ(V::antiAliasingIndex("FXAA"), 1);
    EXPECT_EQ(V::antiAliasingIndex("fxaa"), 0);
    EXPECT_TRUE(V::isValidRenderer("d3d11"));
    EXPECT_FALSE(V::isValidRenderer("OpenGL"));
}

} // namespace
