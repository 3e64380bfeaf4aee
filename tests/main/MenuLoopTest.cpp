// The outer loop's pass head and menu frames, and what each menu result hands over.
#include "SessionDoubles.h"
#include "main/KRMenuLoop.h"
#include "main/KRMenuResults.h"
#include "platform/DebugConfig.h"
#include "platform/shell/LocalVideoManager.h"
#include "render/KRFrameLimiter.h"
#include "render/KRPostProcessing.h"
#include "hud/core/KRPlayerProfile.h"
#include "network/KRDiscordPresence.h"
#include "support/RecordingDevice.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "session/KRSessionRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

struct MenuLoop : testing::Test {
    krtest::DrivenProcess driven;
    krtest::ScriptedMenu* menu = nullptr;
    std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> relaunches;

    void SetUp() override
    {
        auto scripted = std::make_unique<krtest::ScriptedMenu>();
        menu = scripted.get();
        driven.process.menu = std::move(scripted);
        driven.process.menuAvailable = true;
        driven.process.arguments = {"--windowed-menu", "--config", "my config.json"};
        neutralColours();
    }

    // Menu frames need no post-processing of their own with neutral colour correction.
    void neutralColours()
    {
        driven.process.config.video.gamma = 1.0f;
        driven.process.config.video.blackPoint = 0.0f;
    }

    KRMenuLoop loop()
    {
        return KRMenuLoop(
            driven.process,
            [this](const std::filesystem::path& program, const std::vector<std::string>& arguments) {
                relaunches.emplace_back(program, arguments);   // and the replacement fails
            },
            [](std::chrono::milliseconds) {});
    }
};

TEST_F(MenuLoop, WithoutAMenuEachPassStartsAHuntAtOnceAndClearsTheRequests)
{
    driven.process.menu.reset();
    g_requestExitToMenu = true;
    g_requestSoftRestart = true;
    EXPECT_TRUE(loop().nextSession());
    EXPECT_EQ(driven.process.handOver.sessionKind, KRHandOver::Hunt);
    EXPECT_FALSE(g_requestExitToMenu);
    EXPECT_FALSE(g_requestSoftRestart);
    EXPECT_EQ(driven.window->pumps, 0);

    driven.window->closing = true;
    EXPECT_FALSE(loop().nextSession());
}

TEST_F(MenuLoop, SkipMenuStartsTheHuntWithoutMenuFrames)
{
    driven.process.skipMenu = true;
    EXPECT_TRUE(loop().nextSession());
    EXPECT_EQ(driven.process.handOver.sessionKind, KRHandOver::Hunt);
    EXPECT_EQ(menu->updates, 0);
}

TEST_F(MenuLoop, MenuFramesRunUntilAResultStartsASession)
{
    menu->results = {KRMenuSystem::Nothing, KRMenuSystem::Navigate, KRMenuSystem::StartHunt};
    CaptureStdout();
    EXPECT_TRUE(loop().nextSession());
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(menu->updates, 3);
    EXPECT_EQ(out, "[Menu] Starting hunt session...\n");   // no menu video settings for this result
    EXPECT_THAT(menu->calls, ElementsAre("setActive(true)", "refreshCurrentScreen", "resumeMenuMusic", "pauseMenuMusic",
                                         "setActive(false)", "setActive(false)"));
    EXPECT_FALSE(driven.window->pointerCaptured());
}

TEST_F(MenuLoop, TheRichPresenceShowsTheMenusWhileTheyRun)
{
    driven.process.presence =
        std::make_unique<KRDiscordPresence>(KRDiscordPresence::Dependencies{"app", nullptr, [] { return true; }});
    menu->results = {KRMenuSystem::StartHunt};
    CaptureStdout();
    EXPECT_TRUE(loop().nextSession());
    GetCapturedStdout();
    EXPECT_EQ(driven.process.presence->current().details, "In the menus");
}

TEST_F(MenuLoop, AHuntTheMenuPreparedTakesTheMenusVideoSettings)
{
    menu->results = {KRMenuSystem::MenuHunt};
    CaptureStdout();
    EXPECT_TRUE(loop().nextSession());
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[Menu] Starting menu-launched hunt session...\n"
                                               "[Video] Applying video settings from menu: 800x600 fullscreen=0 "
                                               "vsync=0 fpsLimit=30\n"));
    EXPECT_EQ(driven.process.frameLimiter->cap(), 30);
}

TEST_F(MenuLoop, QuittingOrClosingTheWindowEndsTheOuterLoop)
{
    menu->results = {KRMenuSystem::Quit};
    EXPECT_FALSE(loop().nextSession());
    EXPECT_TRUE(driven.window->closing);
}

struct ResultCase {
    KRMenuSystem::Result result;
    std::int32_t kind;
    bool launchedFromMenu, room, hdrRoom, mapEditor, menuActive, closing;
    std::string line;
};

TEST_F(MenuLoop, EachResultHandsOverItsSession)
{
    driven.process.config.map.map = "ISLAND.MAP";
    const std::vector<ResultCase> cases = {
        {KRMenuSystem::Nothing, KRHandOver::None, false, false, false, false, true, false, ""},
        {KRMenuSystem::Play, KRHandOver::Hunt, false, false, false, false, false, false,
         "[Menu] Starting game (hunt mode)...\n"},
        {KRMenuSystem::Quit, KRHandOver::None, false, false, false, false, true, true, ""},
        {KRMenuSystem::StartHunt, KRHandOver::Hunt, false, false, false, false, false, false,
         "[Menu] Starting hunt session...\n"},
        {KRMenuSystem::TrophyRoom, KRHandOver::TrophyRoom, true, true, false, false, false, false,
         "[Menu] Starting trophy room session...\n"},
        {KRMenuSystem::MenuHunt, KRHandOver::Hunt, true, false, false, false, false, false,
         "[Menu] Starting menu-launched hunt session...\n"},
        {KRMenuSystem::Join, KRHandOver::None, false, false, false, false, true, false, ""},
        {KRMenuSystem::MapEditor, KRHandOver::Hunt, true, false, false, true, false, false,
         "[Menu] Starting map editor session for: ISLAND.MAP\n"},
        {KRMenuSystem::ReloadMods, KRHandOver::None, false, false, false, false, true, false,
         "[Menu] Reloading menu with new mod selection\n"},
        {KRMenuSystem::CalibrationRoom, KRHandOver::CalibrationRoom, true, true, true, false, false, false,
         "[Menu] Starting HDR calibration room...\n"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        driven.process.handOver = KRHandOver{};
        driven.window->closing = false;
        menu->active = true;
        menu->calls.clear();
        CaptureStdout();
        KRMenuResults::handle(c.result, driven.process, {});
        EXPECT_EQ(GetCapturedStdout(), c.line);
        const KRHandOver& handOver = driven.process.handOver;
        EXPECT_EQ(handOver.sessionKind, c.kind);
        EXPECT_EQ(handOver.launchedFromMenu, c.launchedFromMenu);
        EXPECT_EQ(handOver.roomSession, c.room);
        EXPECT_EQ(handOver.hdrRoom, c.hdrRoom);
        EXPECT_EQ(handOver.mapEditor, c.mapEditor);
        EXPECT_EQ(menu->active, c.menuActive);
        EXPECT_EQ(driven.window->closing, c.closing);
    }
}

TEST_F(MenuLoop, TheRoomsTakeTheSelectedTrophyAreaAndWithoutOneThePassEndsWithoutASession)
{
    KRGameConfiguration& config = driven.process.config;
    config.basePath = "/base/";
    menu->trophyArea = KRMenuSystem::TrophyArea{"Lodge", "maps/LODGE.MAP", "maps/LODGE.RSC", 2, "Great Hall"};
    menu->results = {KRMenuSystem::TrophyRoom};
    KRMenuLoop outer = loop();
    CaptureStdout();
    ASSERT_TRUE(outer.nextSession());
    std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[Trophy] Using selected area: Lodge\n"));
    EXPECT_EQ(driven.process.handOver.sessionKind, KRHandOver::TrophyRoom);
    EXPECT_TRUE(driven.process.handOver.roomSession);
    EXPECT_EQ(driven.process.handOver.trophyBanner, "Great Hall");
    EXPECT_TRUE(config.map.trophyMode);
    EXPECT_EQ(config.map.type, 2);
    EXPECT_THAT(config.map.mapPath, HasSubstr("LODGE.MAP"));
    EXPECT_THAT(config.map.rscPath, HasSubstr("LODGE.RSC"));

    // A hunt afterwards is no trophy room.
    menu->results = {KRMenuSystem::StartHunt};
    CaptureStdout();
    ASSERT_TRUE(outer.nextSession());
    GetCapturedStdout();
    EXPECT_FALSE(config.map.trophyMode);
    EXPECT_EQ(driven.process.handOver.trophyBanner, "");

    // Without an area the calibration room is given up and the menu shows again.
    menu->trophyArea.reset();
    menu->results = {KRMenuSystem::CalibrationRoom, KRMenuSystem::Nothing, KRMenuSystem::Quit};
    CaptureStdout();
    EXPECT_FALSE(outer.nextSession());
    out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[Trophy] No area selected and no fallback TROPHY.MAP available - aborting trophy "
                               "session\n"));
    EXPECT_EQ(driven.process.handOver.sessionKind, KRHandOver::None);
    EXPECT_FALSE(driven.process.handOver.roomSession);
    EXPECT_FALSE(driven.process.handOver.hdrRoom);
    EXPECT_EQ(menu->updates, 5);
}

TEST_F(MenuLoop, TheTrophyRoomTakesTheProfilesTrophiesOfTheModesRoom)
{
    krtest::TempDirectory data;
    krtest::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (data / "user").string());
    krtest::writeFile(data / "game" / "rex.car", "model");
    krtest::writeFile(data / "game" / "raptor.car", "model");
    KRGameConfiguration& config = driven.process.config;
    config.basePath = data.path().string() + "/";
    ConfigSpawn raptor;
    raptor.spawnId = "base.Raptor";
    raptor.file = (data / "game" / "raptor.car").string();
    config.spawns = {raptor};
    config.trophies = {TrophyRecord{}};   // an earlier room's records go

    const auto trophy = [](const char* name, const char* room, std::string modelRef, const char* spawnId) {
        KRPlayerTrophy made;
        made.creatureName = name;
        made.room = room;
        made.modelRef = std::move(modelRef);
        made.spawnId = spawnId;
        made.score = 42;
        made.weight = 1.5f;
        made.wasMortalKill = true;
        made.slotIndex = 3;
        made.note = "by the lake";
        made.timestamp = "2026-03-04T05:06:07Z";
        return made;
    };
    KRPlayerProfile profile;
    profile.name = "Ann";
    profile.trophies = {trophy("Rex", "isle", "base://game/rex.car", ""),
                        trophy("Raptor", "isle", "", "base.Raptor"),
                        trophy("Ghost", "isle", "", ""),
                        trophy("Stego", "all", "base://game/rex.car", "")};
    menu->profile = &profile;
    menu->options.modLoadMode = "mods/isle";

    CaptureStdout();
    KRMenuResults::handle(KRMenuSystem::TrophyRoom, driven.process, {});
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[Trophy] Warning: No model path for trophy 'Ghost'\n"));
    EXPECT_THAT(out, HasSubstr("[Menu] Loaded 2 trophies from profile 'Ann' for the \"isle\" trophy room "
                               "(1 held in other rooms)\n"));
    ASSERT_EQ(config.trophies.size(), 2u);
    EXPECT_EQ(config.trophies[0].name, "Rex");
    EXPECT_EQ(std::filesystem::path(config.trophies[0].modelPath), data / "game" / "rex.car");
    EXPECT_EQ(config.trophies[0].modelRef, "base://game/rex.car");
    EXPECT_EQ(config.trophies[0].score, 42);
    EXPECT_FLOAT_EQ(config.trophies[0].weight, 1.5f);
    EXPECT_TRUE(config.trophies[0].wasMortalKill);
    EXPECT_EQ(config.trophies[0].slotIndex, 3);
    EXPECT_EQ(config.trophies[0].note, "by the lake");
    EXPECT_EQ(config.trophies[0].date.size(), 10u);
    EXPECT_EQ(config.trophies[0].time.size(), 8u);
    EXPECT_EQ(config.trophies[1].name, "Raptor");
    EXPECT_EQ(config.trophies[1].modelPath, raptor.file);

    // The calibration room loads no trophies; without a profile the records stay as they are.
    config.trophies.clear();
    CaptureStdout();
    KRMenuResults::handle(KRMenuSystem::CalibrationRoom, driven.process, {});
    menu->profile = nullptr;
    KRMenuResults::handle(KRMenuSystem::TrophyRoom, driven.process, {});
    EXPECT_THAT(GetCapturedStdout(), ::testing::Not(HasSubstr("[Menu] Loaded ")));
    EXPECT_TRUE(config.trophies.empty());
}

TEST_F(MenuLoop, HuntsTakeTheMenusHuntSettingsAndOnlyAHuntAloneKeepsCreatorsMode)
{
    DebugConfig debug;
    driven.process.debug = &debug;
    HuntSessionConfig prepared;
    prepared.mapFile = "maps/PREP.MAP";
    struct Case {
        const char* name;
        KRMenuSystem::Result result;
        bool multiplayer;
        bool creators;
        bool expectHunt;
        const char* expectMap;           // of the hunt record
        const char* line;                // printed before the start line; empty for none
        bool creatorsAfter;
        bool debugKeysAfter;
    };
    const std::vector<Case> cases = {
        {"hosting turns creators mode off", KRMenuSystem::MenuHunt, true, true, true, "maps/PREP.MAP",
         "[Menu] Creators mode and debug keys off for the session (hosting)\n", false, false},
        {"a hunt alone in creators mode gets the debug keys", KRMenuSystem::MenuHunt, false, true, true,
         "maps/PREP.MAP", "[Menu] Creators mode active - debug keys auto-enabled\n", true, true},
        {"a hunt alone without creators mode changes nothing", KRMenuSystem::MenuHunt, false, false, true,
         "maps/PREP.MAP", "", false, false},
        {"play uses no hunt settings", KRMenuSystem::Play, false, true, false, "", "", true, false},
        {"a hunt with the configuration uses none", KRMenuSystem::StartHunt, false, true, false, "", "", true, false},
        {"the editor takes the prepared map", KRMenuSystem::MapEditor, false, false, true, "maps/PREP.MAP", "", false,
         false},
        {"the rooms take the options", KRMenuSystem::TrophyRoom, false, false, true, "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driven.process.handOver = KRHandOver{};
        driven.process.config.creatorsMode = c.creators;
        debug.creatorsMode = c.creators;
        debug.debugKeys = false;
        prepared.multiplayer = c.multiplayer;
        menu->prepared = prepared;
        driven.process.earnings.trophies.emplace_back();
        CaptureStdout();
        KRMenuResults::handle(c.result, driven.process, {});
        const std::string out = GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr(c.line));
        const KRHandOver& handOver = driven.process.handOver;
        ASSERT_EQ(handOver.hunt.has_value(), c.expectHunt);
        if (c.expectHunt) {
            EXPECT_EQ(handOver.hunt->mapFile, c.expectMap);
        }
        EXPECT_EQ(driven.process.config.creatorsMode, c.creatorsAfter);
        EXPECT_EQ(debug.debugKeys, c.debugKeysAfter);
        if (c.result == KRMenuSystem::MenuHunt || c.result == KRMenuSystem::MapEditor) {
            EXPECT_TRUE(driven.process.earnings.trophies.empty());
        }
    }
    EXPECT_TRUE(debug.trophiesAndScoreLocked());
}

TEST_F(MenuLoop, RelaunchReplacesTheProcessWithItsOwnArgumentsAndShutsDownWhenThatFails)
{
    menu->results = {KRMenuSystem::Relaunch};
    CaptureStdout();
    EXPECT_FALSE(loop().nextSession());
    EXPECT_EQ(GetCapturedStdout(), "[Menu] Restarting application to apply video settings...\n");
    ASSERT_EQ(relaunches.size(), 1u);
    EXPECT_FALSE(relaunches[0].first.empty());
    EXPECT_THAT(relaunches[0].second, ElementsAre("--windowed-menu", "--config", "my config.json"));
    EXPECT_EQ(driven.process.handOver.sessionKind, KRHandOver::None);
    EXPECT_TRUE(driven.window->closing);
}

// The labels of the passes recorded on the device, in order.
std::vector<std::string> passLabels(const krtest::RecordingDevice& device)
{
    std::vector<std::string> labels;
    for (const krtest::RecordingDevice::Pass& pass : device.passes)
        labels.emplace_back(pass.desc.label ? pass.desc.label : "");
    return labels;
}

struct MenuPostProcessingCase {
    const char* what;
    float gamma, blackPoint;
    bool hdrOutput, wizardOpen;
    bool postProcessed;
};

TEST_F(MenuLoop, MenuFramesGoThroughPostProcessingOnlyWhenColoursHDROrTheCalibrationWizardNeedIt)
{
    const std::vector<MenuPostProcessingCase> cases = {
        {"neutral", 1.0f, 0.0f, false, false, false},
        {"black point at the threshold", 1.0f, 0.001f, false, false, false},
        {"black point above it", 1.0f, 0.002f, false, false, true},
        {"gamma", 1.2f, 0.0f, false, false, true},
        {"HDR output", 1.0f, 0.0f, true, false, true},
        {"calibration wizard", 1.0f, 0.0f, false, true, true},
    };
    for (const MenuPostProcessingCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto recording = std::make_unique<krtest::RecordingDevice>();
        const krtest::RecordingDevice& device = *recording;
        driven.process.video->device = std::move(recording);
        driven.process.config.video.gamma = c.gamma;
        driven.process.config.video.blackPoint = c.blackPoint;
        driven.process.video->hdrActive = c.hdrOutput;
        menu->wizardOpen = c.wizardOpen;
        menu->wizardStep = 2;
        menu->calls.clear();
        menu->results = {KRMenuSystem::StartHunt};
        KRMenuLoop menuLoop = loop();
        CaptureStdout();
        EXPECT_TRUE(menuLoop.nextSession());
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(menuLoop.menuPostProcessing() != nullptr, c.postProcessed) << out;
        EXPECT_EQ(std::count(menu->calls.begin(), menu->calls.end(), "testPattern(2)"), c.wizardOpen ? 1 : 0);
        const std::vector<std::string> labels = passLabels(device);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.front(), "Screen (resized)");
        EXPECT_EQ(std::count(labels.begin(), labels.end(), "Scene"), c.postProcessed ? 1 : 0);
        EXPECT_EQ(std::count(labels.begin(), labels.end(), "Screen frame"), c.postProcessed ? 0 : 1);
    }
}

TEST_F(MenuLoop, AResizedWindowUpdatesTheMenusViewportAndRebuildsItsPostProcessingAtTheNewSize)
{
    auto recording = std::make_unique<krtest::RecordingDevice>();
    const krtest::RecordingDevice& device = *recording;
    driven.process.video->device = std::move(recording);
    driven.process.config.video.gamma = 1.2f;
    menu->results = {KRMenuSystem::Nothing, KRMenuSystem::Nothing, KRMenuSystem::Nothing, KRMenuSystem::StartHunt};
    driven.window->onPump = [this] {
        if (driven.window->pumps == 3)
            driven.window->size = {800, 600};
    };
    KRMenuLoop menuLoop = loop();
    CaptureStdout();
    EXPECT_TRUE(menuLoop.nextSession());
    GetCapturedStdout();
    EXPECT_THAT(menu->viewports, ElementsAre(std::pair{640, 480}, std::pair{800, 600}));
    const std::vector<std::string> labels = passLabels(device);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Screen (resized)"), 2);
    ASSERT_NE(menuLoop.menuPostProcessing(), nullptr);
    EXPECT_EQ(menuLoop.menuPostProcessing()->windowSize(), glm::ivec2(800, 600));
}

TEST_F(MenuLoop, MenuFramesWhosePostProcessingCannotBeBuiltDrawPlainAndSaySoOnce)
{
    auto recording = std::make_unique<krtest::RecordingDevice>();
    recording->refuseProgramsNaming = "underwater";
    driven.process.video->device = std::move(recording);
    driven.process.config.video.gamma = 1.2f;
    menu->results = {KRMenuSystem::Nothing, KRMenuSystem::Nothing, KRMenuSystem::StartHunt};
    KRMenuLoop menuLoop = loop();
    CaptureStdout();
    EXPECT_TRUE(menuLoop.nextSession());
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(menu->updates, 3);
    EXPECT_EQ(menuLoop.menuPostProcessing(), nullptr);
    const std::string line = "[Menu] Menu frames go without post-processing: ";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find(line), out.rfind(line)) << out;
}

} // namespace
