// The session's end: menu or shutdown, the return path with the overlay handed to the deferred
// clean-up, the next set-up's clean-up, and the ordered shutdown's phases.
#include "SessionDoubles.h"
#include "support/ChildProcess.h"
#include "support/ScriptedNetworkManager.h"
#include "hud/core/KRPlayerProfile.h"
#include "main/KRSessionEnd.h"
#include "main/KRSessionRecord.h"
#include "main/KRSessionSetup.h"
#include "main/KRShutdown.h"
#include "platform/shell/LocalVideoManager.h"
#include "session/KRSessionRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(SessionEnd, ASessionReturnsToTheMenuOnlyWhenAskedAndThereIsAMenuOrAFollowUpHunt)
{
    struct Case {
        bool requested, menu, followUp, returns;
    };
    for (const Case c : {Case{true, true, false, true}, Case{true, false, true, true}, Case{true, false, false, false},
                         Case{false, true, true, false}}) {
        EXPECT_EQ(KRSessionEnd::returnsToMenu(c.requested, c.menu, c.followUp), c.returns)
            << c.requested << c.menu << c.followUp;
    }
}

struct SessionEndFlow : testing::Test {
    krtest::DrivenProcess driven;
    KRSessionRecord session;
    krtest::ScriptedMenu* menu = nullptr;

    void SetUp() override
    {
        auto scripted = std::make_unique<krtest::ScriptedMenu>();
        menu = scripted.get();
        driven.process.menu = std::move(scripted);
        driven.process.menuAvailable = true;
        driven.process.audio = std::make_shared<krtest::RecordingAudio>(driven.log);
    }
};

TEST_F(SessionEndFlow, TheReturnPathDefersTheOverlayUntilTheNextSetUp)
{
    driven.process.gameModeModSystem = std::make_unique<krtest::RecordingOverlay>(driven.log, "first");
    driven.process.deferredModSystem = std::make_unique<krtest::RecordingOverlay>(driven.log, "older");
    g_requestExitToMenu = true;
    CaptureStdout();
    EXPECT_TRUE(KRSessionEnd::end(driven.process, session));
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[Session] Cleaning up game session...\n"
                               "[Session] cMapRsc use_count at very start of cleanup: 0\n"
                               "[Session] classicAIs.size(): 0\n"));
    EXPECT_THAT(out, HasSubstr("[Menu] Returning to menu...\n[Session] cMapRsc use_count at menu return start: 0\n"));
    EXPECT_FALSE(g_requestExitToMenu);
    EXPECT_THAT(driven.log, ElementsAre("stopAllAudio", "unbind", "first unbound", "older destroyed"));
    EXPECT_EQ(driven.process.gameModeModSystem, nullptr);
    EXPECT_TRUE(driven.process.deferredCleanupPending);
    EXPECT_THAT(menu->calls, ElementsAre("refreshCurrentScreen", "resumeMenuMusic"));
    EXPECT_TRUE(krtest::inOrder(out, {"[Session] cMapRsc use_count after config reload: 0\n",
                                      "[Session] cMapRsc use_count after menu refresh: 0\n",
                                      "[Session] cMapRsc use_count before gameMode_modSystem unbind: 0, "
                                      "gameMode_modSystem: set\n",
                                      "[Session] cMapRsc use_count after gameMode_modSystem unbind: 0\n",
                                      "[Session] cMapRsc use_count at start of cleanup: 0\n",
                                      "[Session] cMapRsc use_count after spawnController: 0\n",
                                      "[Session] cMapRsc use_count after pathfindingService: 0\n",
                                      "[Session] cMapRsc use_count before final reset: 0\n"}))
        << out;

    driven.log.clear();
    CaptureStdout();
    KRSessionSetup::performDeferredCleanup(driven.process);
    KRSessionSetup::performDeferredCleanup(driven.process);   // nothing left the second time
    EXPECT_EQ(GetCapturedStdout(), "[Session] Performing deferred cleanup from previous session...\n"
                                   "[Session] Deferred cleanup complete\n");
    EXPECT_THAT(driven.log, ElementsAre("first destroyed", "clearGeometryCaches"));
    EXPECT_FALSE(driven.process.deferredCleanupPending);
}

TEST_F(SessionEndFlow, ThePartyIsHeldInTheLobbyOrTheConnectionCloses)
{
    struct Case {
        const char* name;
        bool host;
        bool changeHunt;
        bool lobbyCapable;
        Network::NetworkManager::SessionState state;
        int hostGoneAt;
        bool kept;
        std::vector<std::string> calls;
        std::string line;
        bool shownError;
    };
    const std::vector<Case> cases = {
        {"a relayed host changing the hunt keeps its party", true, true, true, Network::NetworkManager::Hosting, -1,
         true, {"enterLobby"}, "[Session] Hunt ended, party held in lobby (code ABC123)\n", false},
        {"a guest whose host ended the hunt stays in the lobby", false, false, false, Network::NetworkManager::Lobby,
         -1, true, {"enterLobby"}, "[Session] Hunt ended, party held in lobby (code ABC123)\n", false},
        {"a direct host changing the hunt ends the session", true, true, false, Network::NetworkManager::Hosting, -1,
         false, {"disconnect", "shutdown"},
         "[Session] Change Hunt requested but this session cannot be held open (not a relayed host session); "
         "ending it\n",
         false},
        {"a guest that lost its host shows why", false, false, false, Network::NetworkManager::Connected, 0, false,
         {"disconnect", "shutdown"}, "", true},
        {"a guest leaving on its own closes the connection", false, false, false, Network::NetworkManager::Connected,
         -1, false, {"disconnect", "shutdown"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu->calls.clear();
        auto owned = std::make_unique<krtest::ScriptedNetworkManager>();
        krtest::ScriptedNetworkManager* network = owned.get();
        network->host = c.host;
        network->lobbyCapable = c.lobbyCapable;
        network->state = c.state;
        network->hostGoneAtUpdate = c.hostGoneAt;
        network->joinCode = "ABC123";
        driven.process.network = std::move(owned);
        g_requestChangeHunt = c.changeHunt;
        g_requestExitToMenu = false;
        CaptureStdout();
        KRSessionEnd::cleanUp(driven.process, session);
        const std::string out = GetCapturedStdout();
        EXPECT_FALSE(g_requestChangeHunt);
        EXPECT_EQ(driven.process.network != nullptr, c.kept);
        if (c.kept) {
            EXPECT_EQ(network->calls, c.calls);
        }
        if (!c.line.empty()) {
            EXPECT_THAT(out, HasSubstr(c.line));
        }
        EXPECT_EQ(std::count(menu->calls.begin(), menu->calls.end(),
                             "showJoinError(The host ended the session.)"),
                  c.shownError ? 1 : 0);
    }
    driven.process.network.reset();
}

TEST_F(SessionEndFlow, OnlyAHuntTheMenuPreparedSavesToTheProfileAndAJoinForgetsTheHostsSelections)
{
    KRPlayerProfile profile;
    menu->profile = &profile;
    struct Case {
        bool launchedFromMenu, joined;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {false, false, {"refreshCurrentScreen", "resumeMenuMusic"}},
        {true, false, {"saveCurrentProfile", "refreshCurrentScreen", "resumeMenuMusic"}},
        {true, true, {"saveCurrentProfile", "forgetHuntSelections", "refreshCurrentScreen", "resumeMenuMusic"}},
    };
    for (const Case& c : cases) {
        menu->calls.clear();
        driven.process.handOver.launchedFromMenu = c.launchedFromMenu;
        driven.process.handOver.joinedHunt = c.joined;
        driven.process.earnings.poacherBounty = 3;
        g_requestExitToMenu = true;
        CaptureStdout();
        EXPECT_TRUE(KRSessionEnd::end(driven.process, session));
        GetCapturedStdout();
        EXPECT_EQ(menu->calls, c.calls);
        EXPECT_FALSE(driven.process.earnings.pending());
        EXPECT_FALSE(driven.process.handOver.launchedFromMenu);
        EXPECT_FALSE(driven.process.handOver.joinedHunt);
    }
}

TEST_F(SessionEndFlow, WithoutAMenuAnExitRequestShutsDown)
{
    driven.process.menuAvailable = false;
    g_requestExitToMenu = true;
    CaptureStdout();
    EXPECT_FALSE(KRSessionEnd::end(driven.process, session));
    EXPECT_THAT(GetCapturedStdout(), ::testing::Not(HasSubstr("[Menu] Returning to menu")));
    g_requestExitToMenu = false;
}

TEST_F(SessionEndFlow, TheShutdownPhasesStopTheWorkersBeforeAudioAndReleaseBothOverlays)
{
    driven.process.gameModeModSystem = std::make_unique<krtest::RecordingOverlay>(driven.log, "current");
    driven.process.deferredModSystem = std::make_unique<krtest::RecordingOverlay>(driven.log, "previous");
    driven.process.deferredCleanupPending = true;
    CaptureStdout();
    KRShutdown::runPhases(driven.process, session);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "[Shutdown] Beginning ordered shutdown sequence...\n"
                   "[Shutdown] Phase 1: Stopping network and async systems...\n"
                   "[Shutdown] Phase 2: Cleaning up AI and characters...\n"
                   "[Shutdown] Phase 3: Cleaning up game systems...\n"
                   "[Shutdown] Phase 4: Releasing terrain and map resources...\n"
                   "[Shutdown] Phase 5: Shutting down audio...\n"
                   "[Shutdown] Ordered shutdown complete, exiting main loop.\n");
    EXPECT_THAT(driven.log, ElementsAre("clearAIDeferredAudio", "shutdownAIPool", "current destroyed",
                                        "previous destroyed", "clearGeometryCaches", "stopAllAudio", "unbind"));
    EXPECT_FALSE(driven.process.deferredCleanupPending);
}

TEST_F(SessionEndFlow, TheFinalCleanUpToleratesWhatThePhasesAlreadyStoppedAndASilentGame)
{
    driven.process.audio.reset();
    CaptureStdout();
    KRShutdown::runPhases(driven.process, session);
    KRShutdown::releaseInterface(driven.process);
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[Shutdown] Phase 5: Shutting down audio...\n[Shutdown] Ordered shutdown complete"));
    EXPECT_THAT(out, HasSubstr("[Shutdown] Final cleanup phase...\n[Shutdown] Releasing static GPU resources...\n"
                               "[Shutdown] Destroying audio manager...\n[Shutdown] Destroying video manager...\n"));
    EXPECT_EQ(driven.process.video, nullptr);
    EXPECT_EQ(driven.process.menu, nullptr);
    EXPECT_THAT(driven.log, ElementsAre("clearAIDeferredAudio", "shutdownAIPool", "clearGeometryCaches",
                                        "clearAIDeferredAudio", "shutdownAIPool", "clearGeometryCaches"));
}

TEST_F(SessionEndFlow, TheFinalCleanUpReleasesThePBRProgramsWhileTheDeviceStillLives)
{
    bool deviceAlive = false;
    driven.process.services.releasePBRShaders = [this, &deviceAlive] {
        deviceAlive = driven.process.video != nullptr && driven.process.video->device != nullptr;
        driven.log.push_back("releasePBRShaders");
    };
    CaptureStdout();
    KRShutdown::releaseInterface(driven.process);
    GetCapturedStdout();
    EXPECT_THAT(driven.log, ElementsAre("clearAIDeferredAudio", "shutdownAIPool", "clearGeometryCaches",
                                        "releasePBRShaders"));
    EXPECT_TRUE(deviceAlive);
    EXPECT_EQ(driven.process.video, nullptr);
}

} // namespace
