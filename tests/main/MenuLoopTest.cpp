// The outer loop's pass head and menu frames, and what each menu result hands over.
#include "SessionDoubles.h"
#include "main/KRMenuLoop.h"
#include "main/KRMenuResults.h"
#include "render/KRFrameLimiter.h"
#include "session/KRSessionRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

} // namespace
