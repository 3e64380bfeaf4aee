// The session loop's frame: the loop test, the capped frame time, the minimised-window sleep, the
// verbose lines of the process's first ten frames and the two kinds of exception out of a frame.
#include "SessionDoubles.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureContactResolver.h"
#include "ai/KRDeferredAudioQueue.h"
#include "audio/core/KRAudioSource.h"
#include "main/KRGameFrame.h"
#include "main/KRSessionRecord.h"
#include "platform/KRClock.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRProfiler.h"
#include "session/KRSessionRequests.h"
#include "rhi/KRRhiDevice.h"
#include "support/ContactTestHunter.h"
#include "support/RecordingAudioManager.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedNetworkManager.h"
#include "support/ScriptedClock.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <imgui.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct GameFrame : testing::Test {
    krtest::DrivenProcess driven;
    KRSessionRecord session;
    krtest::ScriptedClock clock{100.0};
    std::vector<std::chrono::milliseconds> sleeps;

    KRGameFrame frame()
    {
        return KRGameFrame(driven.process, session, [this](std::chrono::milliseconds duration) {
            sleeps.push_back(duration);
            clock.advance(duration.count() / 1000.0);
        });
    }
};

TEST_F(GameFrame, FrameTimeIsTheTimeSinceTheLastFrameCappedAtAQuarterSecond)
{
    EXPECT_NEAR(KRGameFrame::frameTime(10.02, 10.0), 0.02, 1e-9);
    EXPECT_DOUBLE_EQ(KRGameFrame::frameTime(13.0, 10.0), 0.25);
    EXPECT_DOUBLE_EQ(KRGameFrame::frameTime(10.25, 10.0), 0.25);

    KRGameFrame loop = frame();
    CaptureStdout();
    clock.advance(3.0);
    loop.runFrame();
    EXPECT_DOUBLE_EQ(loop.lastFrameTime(), 0.25);
    clock.advance(0.02);
    loop.runFrame();
    GetCapturedStdout();
    EXPECT_NEAR(loop.lastFrameTime(), 0.02, 1e-9);
}

TEST_F(GameFrame, AMinimisedWindowSleepsAndTheNextFrameIsTimedFromTheLastSleep)
{
    KRGameFrame loop = frame();
    driven.window->minimised = true;
    const int countBefore = driven.process.verboseFrameCount;
    for (int i = 0; i < 20; ++i)
        loop.runFrame();
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(20, KRGameFrame::kMinimisedSleep));
    EXPECT_EQ(driven.process.verboseFrameCount, countBefore);   // no frame ran

    driven.window->minimised = false;
    clock.advance(0.01);
    CaptureStdout();
    loop.runFrame();
    GetCapturedStdout();
    EXPECT_NEAR(loop.lastFrameTime(), 0.01, 1e-9);
}

TEST_F(GameFrame, OnlyTheFirstTenFramesOfTheProcessPrintTheirProgress)
{
    CaptureStdout();
    KRGameFrame first = frame();
    for (int i = 0; i < 12; ++i)
        first.runFrame();
    KRGameFrame second = frame();
    for (int i = 0; i < 3; ++i)
        second.runFrame();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(countOf(out, " complete!\n"), 10u);
    EXPECT_THAT(out, HasSubstr("  Frame 9 complete!\n=== Disabling main loop verbose logging after 10 frames ===\n"));
    EXPECT_EQ(countOf(out, "=== MAIN RENDER LOOP - Frame "), 10u);
    EXPECT_EQ(countOf(out, "  Presenting...\n"), 10u);
}

TEST_F(GameFrame, TheLoopEndsWhenTheWindowClosesOrTheMenuIsRequested)
{
    driven.process.verboseFrameCount = KRGameFrame::kVerboseFrames;
    driven.window->closeAfterPumps = 6;   // two pumps a frame
    KRGameFrame loop = frame();
    loop.run();
    EXPECT_EQ(driven.window->pumps, 6);

    driven.window->closeAfterPumps = -1;
    g_requestExitToMenu = true;
    EXPECT_TRUE(loop.shouldLeave());
    g_requestExitToMenu = false;
    EXPECT_FALSE(loop.shouldLeave());
}

TEST_F(GameFrame, AStandardExceptionEndsTheLoopWithACrashReportAndAnyOtherLeavesIt)
{
    krtest::TempDirectory reports;
    KRCrashReporter::instance().setCrashReportDir(reports.path().string());
    driven.process.verboseFrameCount = KRGameFrame::kVerboseFrames;
    driven.window->onPump = [this] {
        if (driven.window->pumps == 3)
            throw std::runtime_error("the weather broke");
    };
    KRGameFrame loop = frame();
    CaptureStdout();
    loop.run();
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Game loop exception: the weather broke\n"));
    EXPECT_EQ(driven.window->pumps, 3);
    EXPECT_FALSE(std::filesystem::is_empty(reports.path()));

    driven.window->onPump = [] { throw 42; };
    EXPECT_THROW(loop.run(), int);
}

TEST_F(GameFrame, AFrameRunsTheSessionsCreaturesAndPlaysWhatTheyAskedFor)
{
    std::vector<std::unique_ptr<KRClassicAIController>> herd;
    CaptureStdout();
    for (int i = 0; i < 9; ++i) {
        // Without a model or a map a creature still thinks.
        herd.push_back(std::make_unique<KRClassicAIController>(nlohmann::json{{"name", "Roamer"}}, nullptr, nullptr,
                                                               nullptr, nullptr));
        session.creatures.push_back(herd.back().get());
    }
    GetCapturedStdout();
    herd[2]->dormant = true;
    auto audio = std::make_shared<krtest::RecordingAudioManager>();
    driven.process.audio = audio;
    clearAIDeferredAudioQueue();
    CaptureStdout();
    auto voice = std::make_shared<KRAudioSource>(nullptr, KRAudioSource::Normal, false);
    GetCapturedStdout();
    getAIDeferredAudioQueue().push(voice, 0.0);   // as a creature on a worker would
    const auto before = KRProfiler::GetInstance().scopes().count("AI.AnimateChar")
                            ? KRProfiler::GetInstance().scopes().at("AI.AnimateChar").calls
                            : 0;

    KRGameFrame loop = frame();
    clock.advance(0.02);
    CaptureStdout();
    loop.runFrame();
    GetCapturedStdout();

    for (std::size_t i = 0; i < herd.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(herd[i]->frameCounter, i == 2 ? 0u : 1u);
        EXPECT_EQ(herd[i]->lastProcessTime, i == 2 ? 0.0 : krClockSeconds()) << "the frame's now";
        EXPECT_FALSE(herd[i]->processedThisFrame) << "marks are cleared once the steps are over";
    }
    ASSERT_EQ(audio->played().size(), 1u);
    EXPECT_EQ(audio->played()[0].source, voice);
    EXPECT_EQ(KRProfiler::GetInstance().scopes().at("AI.AnimateChar").calls, before + 1);
    session.creatures.clear();
}

TEST_F(GameFrame, AfterTheirStepTheCreaturesKillsAreResolvedAndTheLastKillerKept)
{
    krtest::ContactTestHunter hunter;
    KRCreatureContactResolver::Dependencies dependencies;
    dependencies.player = [&hunter] { return &hunter; };
    dependencies.localPlayer = [&hunter] { return &hunter; };
    dependencies.computerHunter = [](std::uint8_t) -> KRAIHunterController* { return nullptr; };
    session.contactResolver = std::make_unique<KRCreatureContactResolver>(std::move(dependencies));
    std::vector<std::unique_ptr<KRClassicAIController>> herd;
    CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        herd.push_back(std::make_unique<KRClassicAIController>(nlohmann::json{{"name", "Stalker"}}, nullptr, nullptr,
                                                               nullptr, nullptr));
        session.creatures.push_back(herd.back().get());
    }
    GetCapturedStdout();
    herd[1]->kill.pending = true;   // its AI killed the local hunter this frame
    herd[0]->dormant = herd[2]->dormant = true;   // the others rest: only the scripted kill happens

    KRGameFrame loop = frame();
    clock.advance(0.02);
    CaptureStdout();
    loop.runFrame();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(session.localKiller, herd[1].get());
    EXPECT_TRUE(herd[1]->kill.handled);
    EXPECT_THAT(out, HasSubstr("LOCAL PLAYER KILLED!"));

    clock.advance(0.02);
    CaptureStdout();
    loop.runFrame();
    GetCapturedStdout();
    EXPECT_EQ(session.localKiller, herd[1].get()) << "kept until another creature kills him";

    session.creatures.erase(session.creatures.begin() + 1);   // despawned
    clock.advance(0.02);
    CaptureStdout();
    loop.runFrame();
    GetCapturedStdout();
    EXPECT_EQ(session.localKiller, nullptr) << "a killer that left the session is not held";
    session.creatures.clear();
}

} // namespace

namespace {

TEST_F(GameFrame, AGuestLeavesWhenItsHostEndsTheHuntOrIsLost)
{
    struct Case {
        const char* name;
        bool host;
        Network::NetworkManager::SessionState state;
        int hostGoneAt;
        bool leaves;
        bool follows;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"the host ended the hunt", false, Network::NetworkManager::Lobby, -1, true, true,
         "[Session] Host ended the hunt; following them to the lobby\n"},
        {"the host was lost", false, Network::NetworkManager::Connected, 0, true, false,
         "[Session] Lost the host; returning to the menu\n"},
        {"the hunt goes on", false, Network::NetworkManager::Connected, -1, false, false, ""},
        {"a host in its own lobby is no guest", true, Network::NetworkManager::Lobby, -1, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_requestExitToMenu = false;
        driven.process.handOver.followHostToLobby = !c.follows && c.leaves;   // a stale flag is replaced
        auto network = std::make_unique<krtest::ScriptedNetworkManager>();
        network->host = c.host;
        network->state = c.state;
        network->hostGoneAtUpdate = c.hostGoneAt;
        driven.process.network = std::move(network);
        KRGameFrame loop = frame();
        CaptureStdout();
        EXPECT_EQ(loop.shouldLeave(), c.leaves);
        EXPECT_EQ(GetCapturedStdout(), c.line);
        EXPECT_EQ(g_requestExitToMenu, c.leaves);
        if (c.leaves) {
            EXPECT_EQ(driven.process.handOver.followHostToLobby, c.follows);
        }
    }
    g_requestExitToMenu = false;
    driven.process.network.reset();
}

class CountingImGui final : public KRRhiImGui {
public:
    int renders = 0;
    void newFrame() override {}
    void render(ImDrawData*) override { ++renders; }
};

TEST(ScreenshotInterface, AnyValueOfTheSwitchKeepsTheInterfaceAndNoneLeavesItOut)
{
    krtest::ScopedEnvironment environment;
    environment.set("KR_SCREENSHOT_HUD", "");
    EXPECT_TRUE(KRGameFrame::screenshotHudRequested());
    environment.set("KR_SCREENSHOT_HUD", "0");
    EXPECT_TRUE(KRGameFrame::screenshotHudRequested());
    environment.unset("KR_SCREENSHOT_HUD");
    EXPECT_FALSE(KRGameFrame::screenshotHudRequested());
}

TEST_F(GameFrame, AScreenshotFrameLeavesTheInterfaceOutUnlessScreenshotsKeepIt)
{
    krtest::TempDirectory pictures;
    krtest::ScopedEnvironment environment;
    environment.set("KR_SCREENSHOT_DIR", pictures.path().string());
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().DisplaySize = ImVec2(640.0f, 480.0f);
    ImGui::GetIO().IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    auto counting = std::make_unique<CountingImGui>();
    CountingImGui& imgui = *counting;
    driven.process.imgui = std::move(counting);
    const bool kept = screenshotHud;
    CaptureStdout();
    KRGameFrame frames = frame();
    for (const bool keep : {false, true}) {
        screenshotHud = keep;
        const int before = imgui.renders;
        session.screenshotRequested = true;
        frames.runFrame();
        EXPECT_EQ(imgui.renders - before, keep ? 1 : 0) << keep;
        frames.runFrame();   // an ordinary frame always draws it
        EXPECT_EQ(imgui.renders - before, keep ? 2 : 1) << keep;
    }
    GetCapturedStdout();
    screenshotHud = kept;
    driven.process.imgui.reset();
    ImGui::DestroyContext(context);
}

} // namespace
