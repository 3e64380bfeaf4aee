// The start-up stretches' decisions: the shader source report, the debug state and its lock,
// multiplayer availability, the working weather, the summary, the renderer and window choices.
#include "config/KRGameConfiguration.h"
#include "main/KRInterfaceStartup.h"
#include "main/KRProcessRecord.h"
#include "main/KRProcessStartup.h"
#include "platform/DebugConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(ProcessStartup, ShaderSourceReportNamesTheOverrideTheEmbeddedCountOrTheDisk)
{
    EXPECT_EQ(KRProcessStartup::shaderSourceReport("/tmp/shaders", 16),
              "VKR_SHADER_DIR override: /tmp/shaders (falling back to 16 embedded sources)");
    EXPECT_EQ(KRProcessStartup::shaderSourceReport("", 16), "16 embedded in this binary");
    EXPECT_EQ(KRProcessStartup::shaderSourceReport("", 0), "disk (this build was compiled with KR_EMBED_SHADERS=OFF)");
}

TEST(ProcessStartup, TheTrophyLockIsSetOnceWithTheFirstReason)
{
    DebugConfig debug;
    CaptureStdout();
    EXPECT_TRUE(debug.lockTrophiesAndScore("debug flags in the config"));
    EXPECT_FALSE(debug.lockTrophiesAndScore("creators mode"));
    EXPECT_EQ(GetCapturedStdout(), "[Debug] Trophies and score are off for the rest of this run (debug flags in the "
                                   "config). Restart the game to earn them again.\n");
    EXPECT_TRUE(debug.trophiesAndScoreLocked());
}

TEST(ProcessStartup, CreatorsModeSwitchesDebugKeysOnAndLocksTrophies)
{
    KRGameConfiguration config;
    config.creatorsMode = true;
    CaptureStdout();
    KRProcessStartup::applyDebugState(config);
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[Startup] Creators mode - debug keys auto-enabled\n"
                               "[Startup] Debug keys ENABLED (L=fly, P=wireframe, B=bounds, X=physics)\n"));
    EXPECT_TRUE(DebugConfig::getInstance().debugKeys);
    EXPECT_TRUE(DebugConfig::getInstance().trophiesAndScoreLocked());

    config.creatorsMode = false;
    config.raycastDebug = true;
    KRProcessStartup::applyDebugState(config);
    EXPECT_FALSE(DebugConfig::getInstance().debugKeys);
    EXPECT_TRUE(DebugConfig::getInstance().raycastDebug);
}

TEST(ProcessStartup, MultiplayerIsAvailableWhenEnabledOutsideTheEditorAndCreatorsMode)
{
    struct Case {
        bool enabled, editor, creators, available;
    };
    for (const Case c : {Case{true, false, false, true}, Case{false, false, false, false},
                         Case{true, true, false, false}, Case{true, false, true, false}}) {
        KRGameConfiguration config;
        config.multiplayer.enabled = c.enabled;
        config.map.editorMode = c.editor;
        config.creatorsMode = c.creators;
        CaptureStdout();
        EXPECT_EQ(KRProcessStartup::multiplayerAvailable(config), c.available);
        EXPECT_EQ(GetCapturedStdout().empty(), !c.creators);
    }
}

TEST(ProcessStartup, RainRunsDryWhenTheVideoSettingsTurnItOff)
{
    using Weather = KRGameConfiguration::WeatherConfig;
    KRGameConfiguration config;
    config.weather.type = Weather::Rain;
    config.weather.intensity = 0.7f;
    EXPECT_EQ(KRProcessStartup::workingWeather(config).type, Weather::Rain);

    config.video.rainEnabled = false;
    CaptureStdout();
    const Weather dry = KRProcessStartup::workingWeather(config);
    EXPECT_EQ(GetCapturedStdout(), "[Weather] Rain suppressed by video.rainEnabled = false (preset/Classic)\n");
    EXPECT_EQ(dry.type, Weather::None);
    EXPECT_EQ(dry.intensity, 0.0f);
    EXPECT_FALSE(dry.fogEnabled);

    config.weather.type = Weather::Snow;
    EXPECT_EQ(KRProcessStartup::workingWeather(config).type, Weather::Snow);
}

TEST(ProcessStartup, TheSummaryQuotesPathsAndNamesTheMapType)
{
    KRGameConfiguration config;
    config.basePath = "runtime/\"vkr\"/";
    config.map.type = 9;
    config.map.mapPath = "maps/A.MAP";
    CaptureStdout();
    KRProcessStartup::printSummary(config, 3);
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, ::testing::StartsWith("Base Path: \"runtime/\\\"vkr\\\"/\"\nMap Type: V2\nMAP: \"maps/A.MAP\"\n"));
    EXPECT_THAT(out, HasSubstr("Spawns: 3\n"));
    EXPECT_THAT(out, HasSubstr("  Underwater Hearing Reduction: 0.65 (HF cut 0.85)\n"));
    EXPECT_THAT(out, ::testing::Not(HasSubstr("Footstep Sounds")));
}

TEST(InterfaceStartup, TheRequestedRendererWinsOnlyWhenItIsOne)
{
    EXPECT_EQ(KRInterfaceStartup::chooseRenderer("", "opengl"), "opengl");
    EXPECT_EQ(KRInterfaceStartup::chooseRenderer("null", "opengl"), "null");
    CaptureStdout();
    EXPECT_EQ(KRInterfaceStartup::chooseRenderer("vulkan", "opengl"), "opengl");
    EXPECT_EQ(GetCapturedStdout(),
              "[Startup] --renderer \"vulkan\" is not a renderer; using video.renderer \"opengl\"\n");
}

TEST(InterfaceStartup, AntiAliasingNamesGiveTheWindowsSampleCount)
{
    const std::pair<const char*, int> cases[] = {{"FXAA", 4}, {"MSAA 2x", 2}, {"MSAA 4x", 4},
                                                 {"MSAA 8x", 8}, {"None", 0},   {"msaa 4x", 0}};
    for (const auto& [name, samples] : cases)
        EXPECT_EQ(KRInterfaceStartup::sampleCount(name), samples) << name;
}

TEST(InterfaceStartup, TheTermsWindowFitsTheDesktop)
{
    using Size = KRPlatformWindow::Size;
    EXPECT_EQ(KRInterfaceStartup::termsWindowSize({1920, 1080}), (Size{960, 720}));
    EXPECT_EQ(KRInterfaceStartup::termsWindowSize({1000, 700}), (Size{920, 620}));
    EXPECT_EQ(KRInterfaceStartup::termsWindowSize({0, 0}), (Size{960, 720}));
}

TEST(InterfaceStartup, HeadlessRunsAreCappedAtThirtyFramesElseAtTheConfiguredLimit)
{
    KRProcessRecord process;
    process.config.video.fpsLimit = 144;
    EXPECT_EQ(KRInterfaceStartup::frameRateLimit(process), 144);
    process.config.video.fpsLimit = -5;
    EXPECT_EQ(KRInterfaceStartup::frameRateLimit(process), 0);
    process.options.headless = true;
    EXPECT_EQ(KRInterfaceStartup::frameRateLimit(process), 30);
}

} // namespace
