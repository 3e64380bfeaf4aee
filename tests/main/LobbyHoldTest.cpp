// The lobby hold between hunts: following the host's next hunt, checking its files, and every way
// the hold ends.
#include "SessionDoubles.h"
#include "main/KRLobbyHold.h"
#include "main/KRMenuLoop.h"
#include "network/core/KRJoinFileCheck.h"
#include "resources/PathResolver.h"
#include "support/ChildProcess.h"
#include "support/ScriptedNetworkManager.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using Start = Network::NetworkManager::PendingSessionStart;

struct LobbyCase {
    const char* name;
    std::function<void(krtest::ScriptedNetworkManager&, krtest::SessionWindow&, KRProcessRecord&)> script;
    bool rejoinAccepts;
    bool accepted;
    std::vector<std::string> lines;          // printed, in this order
    std::vector<std::string> networkCalls;
    std::string joinError;                   // shown in the menu; empty: nothing shown
    std::string rejoinReason;                // empty: the rejoin callback was not asked
    int updates;                             // iterations the hold ran (0: not checked)
};

struct LobbyHold : testing::Test {
    std::unique_ptr<krtest::DrivenProcess> driven;
    krtest::ScriptedMenu* menu = nullptr;
    krtest::ScriptedNetworkManager* network = nullptr;
    krtest::TempDirectory base;
    std::vector<std::pair<JoinServerConfig, std::string>> rejoins;
    double clock = 0.0;

    void SetUp() override
    {
        driven = std::make_unique<krtest::DrivenProcess>();
        auto scripted = std::make_unique<krtest::ScriptedMenu>();
        menu = scripted.get();
        driven->process.menu = std::move(scripted);
        driven->process.menuAvailable = true;
        auto manager = std::make_unique<krtest::ScriptedNetworkManager>();
        network = manager.get();
        driven->process.network = std::move(manager);
        driven->process.handOver.followHostToLobby = true;
        driven->process.config.basePath = base.path().string() + "/";
        driven->process.pathResolver = std::make_unique<PathResolver>(base.path().string());
        driven->process.config.multiplayer.address = "configured.example";
        krtest::writeFile(base / "maps" / "NEXT.MAP", "map");
        krtest::writeFile(base / "maps" / "NEXT.RSC", "rsc");
        krtest::writeFile(base / "game" / "extra.txt", "extra");
    }

    KRLobbyHold hold()
    {
        return KRLobbyHold(
            driven->process, [this] { return clock; }, [this](std::chrono::milliseconds) { clock += 1.0; });
    }

    static Start nextHunt(std::string bundle = {})
    {
        Start start;
        start.mapPath = "base://maps/NEXT.MAP";
        start.rscPath = "base://maps/NEXT.RSC";
        start.gameKind = 2;
        start.bundleId = std::move(bundle);
        start.timeOfDay = 2;
        start.weather = {1, 0.75f};
        start.groups = {"swamp"};
        start.huntables = {"raptor", "rex"};
        start.rules = "rules";
        return start;
    }
};

const std::string kAccepted =
    "[Lobby] Host started the next hunt: base://maps/NEXT.MAP (weather=1 groups=1 huntables=2)\n";

TEST_F(LobbyHold, Cases)
{
    const std::string bundle = "b-never-seen-0123456789";
    const std::vector<LobbyCase> cases = {
        {"a start without a bundle whose map is here is accepted at once",
         [](auto& net, auto&, auto&) { net.start = nextHunt(); },
         false, true, {"[Lobby] Waiting for the host to start the next hunt...\n", kAccepted},
         {"takePendingSessionStart"}, "", "", 1},
        {"a bundle already checked in this process needs no manifest",
         [&](auto& net, auto&, auto& process) {
             net.start = nextHunt(bundle);
             process.checkedBundles.insert(bundle);
         },
         false, true, {kAccepted}, {"takePendingSessionStart"}, "", "", 1},
        {"a new bundle whose files are all here is accepted and remembered",
         [&](auto& net, auto&, auto&) {
             net.start = nextHunt(bundle);
             net.manifest = Network::NetworkManager::LobbyManifest{{{"game/extra.txt", 5, 0}}, {}};
             net.manifestDelay = 3;
         },
         false, true,
         {"[Lobby] New bundle " + bundle + "; asking the host what the next hunt needs\n",
          "[Lobby] All 1 files of the next hunt are here\n", kAccepted},
         {"takePendingSessionStart", "sendManifestRequest", "takeLobbyManifest"}, "", "", 4},
        {"a new bundle with a missing file reconnects; a declined rejoin leaves the menu a way back",
         [&](auto& net, auto&, auto&) {
             net.start = nextHunt(bundle);
             net.manifest = Network::NetworkManager::LobbyManifest{{{"game/absent.txt", 5, 0}}, {}};
             net.joinCode = "ABC123";
         },
         false, false,
         {"[Download]   MISSING: game/absent.txt\n",
          "[Lobby] Cannot follow: The next hunt needs files you do not have. Reconnecting to fetch them...\n"},
         {"takePendingSessionStart", "sendManifestRequest", "takeLobbyManifest", "disconnect", "shutdown"},
         "The next hunt needs files you do not have. Reconnecting to fetch them... Rejoin from the menu with their "
         "code.",
         "lobby follow needs files", 2},
        {"a host that never sends the manifest is given up after ten seconds",
         [&](auto& net, auto&, auto&) { net.start = nextHunt(bundle); },
         true, false,
         {"[Lobby] Cannot follow: The host did not say what the next hunt needs. Reconnecting to check...\n"},
         {"takePendingSessionStart", "sendManifestRequest", "disconnect", "shutdown"},
         "The host did not say what the next hunt needs. Reconnecting to check...", "lobby follow needs files", 12},
        {"a map that is not here reconnects to download it",
         [](auto& net, auto&, auto&) {
             Start start = nextHunt();
             start.mapPath = "base://maps/OTHER.MAP";
             net.start = start;
         },
         true, false,
         {"[Lobby] Cannot follow: You do not have the map the host chose. Reconnecting to download it...\n"},
         {"takePendingSessionStart", "disconnect", "shutdown"},
         "You do not have the map the host chose. Reconnecting to download it...", "lobby follow needs files", 1},
        {"a host that goes returns to the menu with the host-loss text",
         [](auto& net, auto&, auto&) { net.hostGoneAtUpdate = 3; },
         false, false, {"[Lobby] Host left; returning to the menu\n"}, {"disconnect", "shutdown"},
         "The host ended the session.", "", 3},
        {"Escape held when the lobby first shows does not leave; a fresh press does",
         [](auto&, auto& window, auto&) {
             window.onInput = [&window](KRInputFrame& input) {
                 if (window.pumps <= 2 || window.pumps == 4)
                     input.setKey(KRLobbyHold::kEscapeKey);
             };
         },
         false, false, {"[Lobby] Player left the lobby\n"}, {"disconnect", "shutdown"}, "", "", 4},
        {"a closing window ends the hold without a message",
         [](auto&, auto& window, auto&) { window.closeAfterPumps = 2; },
         false, false, {"[Lobby] Waiting for the host to start the next hunt...\n"}, {"disconnect", "shutdown"}, "",
         "", 2},
    };
    for (const LobbyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        clock = 0.0;
        rejoins.clear();
        driven->process.rejoinServer = [this, &c](const JoinServerConfig& join, const std::string& reason) {
            rejoins.emplace_back(join, reason);
            return c.rejoinAccepts;
        };
        c.script(*network, *driven->window, driven->process);
        const krtest::ScriptedNetworkManager* manager = network;
        ASSERT_TRUE(KRLobbyHold::applies(driven->process));
        CaptureStdout();
        const bool accepted = hold().run();
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_TRUE(krtest::inOrder(out, c.lines)) << out;
        EXPECT_FALSE(driven->process.handOver.followHostToLobby);
        if (c.accepted) {
            ASSERT_EQ(driven->process.network.get(), manager);   // the join goes on over the same connection
            EXPECT_EQ(manager->calls, c.networkCalls);
        } else {
            EXPECT_EQ(driven->process.network, nullptr);
        }
        if (c.updates > 0) {
            EXPECT_EQ(driven->window->pumps, c.updates);
        }
        const auto shown = std::find_if(menu->calls.begin(), menu->calls.end(),
                                        [](const std::string& call) { return call.rfind("showJoinError", 0) == 0; });
        if (c.joinError.empty()) {
            EXPECT_EQ(shown, menu->calls.end());
        } else {
            ASSERT_NE(shown, menu->calls.end());
            EXPECT_EQ(*shown, "showJoinError(" + c.joinError + ")");
        }
        ASSERT_EQ(rejoins.size(), c.rejoinReason.empty() ? 0u : 1u);
        if (!rejoins.empty()) {
            EXPECT_EQ(rejoins[0].second, c.rejoinReason);
        }
    }
}

TEST_F(LobbyHold, AnAcceptedStartHandsOverAJoinOfTheHostsHunt)
{
    network->start = nextHunt();
    network->address = "10.0.0.7";
    driven->process.handOver.roomSession = true;
    driven->process.earnings.trophies.emplace_back();
    CaptureStdout();
    ASSERT_TRUE(hold().run());
    GetCapturedStdout();
    const KRHandOver& handOver = driven->process.handOver;
    EXPECT_EQ(handOver.sessionKind, KRHandOver::Hunt);
    EXPECT_TRUE(handOver.launchedFromMenu);
    EXPECT_TRUE(handOver.joinedHunt);
    EXPECT_FALSE(handOver.roomSession);
    EXPECT_TRUE(driven->process.earnings.trophies.empty());
    EXPECT_THAT(menu->calls, testing::Contains("pauseMenuMusic"));
    const JoinServerConfig& join = handOver.join;
    EXPECT_TRUE(join.joinSession);
    EXPECT_EQ(join.hostAddress, "10.0.0.7");
    EXPECT_EQ(join.mapResourceId, "base://maps/NEXT.MAP");
    EXPECT_EQ(join.rscResourceId, "base://maps/NEXT.RSC");
    EXPECT_EQ(join.mapType, 2);
    EXPECT_EQ(join.hostTimeOfDay, 2);
    EXPECT_EQ(join.weather, 1);
    EXPECT_FLOAT_EQ(join.weatherIntensity, 0.75f);
    EXPECT_EQ(join.groups, std::vector<std::string>{"swamp"});
    EXPECT_EQ(join.huntables, (std::vector<std::string>{"raptor", "rex"}));
    EXPECT_EQ(join.sessionRules, "rules");
    EXPECT_FALSE(handOver.hunt.has_value());

    // A hunt record that is kept takes the host's time of day, weather and creatures.
    SetUp();
    network->start = nextHunt();
    driven->process.handOver.hunt.emplace();
    CaptureStdout();
    ASSERT_TRUE(hold().run());
    GetCapturedStdout();
    const HuntSessionConfig& hunt = *driven->process.handOver.hunt;
    EXPECT_EQ(hunt.timeOfDay, 2);
    EXPECT_EQ(hunt.weather, 1);
    EXPECT_FLOAT_EQ(hunt.weatherIntensity, 0.75f);
    EXPECT_EQ(hunt.huntables, (std::vector<std::string>{"raptor", "rex"}));
    EXPECT_EQ(hunt.spawnGroups, std::set<std::string>{"swamp"});

    // Without an address from the connection the configured one is used.
    SetUp();
    network->start = nextHunt();
    CaptureStdout();
    ASSERT_TRUE(hold().run());
    GetCapturedStdout();
    EXPECT_EQ(driven->process.handOver.join.hostAddress, "configured.example");
}

TEST_F(LobbyHold, TheRejoinGetsTheHostsJoinCodeWhenTheSettingsHadNone)
{
    network->start = nextHunt();
    network->start->mapPath = "base://maps/OTHER.MAP";
    network->joinCode = "XYZ789";
    driven->process.rejoinServer = [this](const JoinServerConfig& join, const std::string& reason) {
        rejoins.emplace_back(join, reason);
        return true;
    };
    CaptureStdout();
    EXPECT_FALSE(hold().run());
    GetCapturedStdout();
    ASSERT_EQ(rejoins.size(), 1u);
    EXPECT_EQ(rejoins[0].first.joinCode, "XYZ789");
    EXPECT_THAT(menu->calls,
                testing::Contains("showJoinError(You do not have the map the host chose. Reconnecting to download "
                                  "it...)"));

    SetUp();
    rejoins.clear();
    driven->process.handOver.join.joinCode = "OWN111";
    network->start = nextHunt();
    network->start->mapPath = "base://maps/OTHER.MAP";
    network->joinCode = "XYZ789";
    driven->process.rejoinServer = [this](const JoinServerConfig& join, const std::string& reason) {
        rejoins.emplace_back(join, reason);
        return true;
    };
    CaptureStdout();
    EXPECT_FALSE(hold().run());
    GetCapturedStdout();
    ASSERT_EQ(rejoins.size(), 1u);
    EXPECT_EQ(rejoins[0].first.joinCode, "OWN111");
}

TEST_F(LobbyHold, OnlyAGuestWhoseHostEndedTheHuntInTheLobbyHolds)
{
    EXPECT_TRUE(KRLobbyHold::applies(driven->process));
    network->host = true;
    EXPECT_FALSE(KRLobbyHold::applies(driven->process));
    network->host = false;
    network->state = Network::NetworkManager::Connected;
    EXPECT_FALSE(KRLobbyHold::applies(driven->process));
    network->state = Network::NetworkManager::Lobby;
    driven->process.handOver.followHostToLobby = false;
    EXPECT_FALSE(KRLobbyHold::applies(driven->process));
    driven->process.handOver.followHostToLobby = true;
    driven->process.network.reset();
    EXPECT_FALSE(KRLobbyHold::applies(driven->process));
}

TEST_F(LobbyHold, AHostWhosePartyWaitsInItsLobbyKeepsTheConnectionPolledInTheMenu)
{
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host);
        SetUp();
        network->host = host;
        menu->active = true;
        KRMenuLoop loop(driven->process, {}, [](std::chrono::milliseconds) {});
        CaptureStdout();
        loop.runMenuFrame();
        loop.runMenuFrame();
        GetCapturedStdout();
        EXPECT_EQ(network->updates, host ? 2 : 0);
    }
}

TEST_F(LobbyHold, TheMenuPassFollowsTheHostWithoutShowingTheMenu)
{
    network->start = nextHunt();
    KRMenuLoop loop(driven->process, {}, [](std::chrono::milliseconds) {});
    CaptureStdout();
    ASSERT_TRUE(loop.nextSession());
    GetCapturedStdout();
    EXPECT_EQ(menu->updates, 0);
    EXPECT_EQ(driven->process.handOver.sessionKind, KRHandOver::Hunt);
    EXPECT_TRUE(driven->process.handOver.join.joinSession);
    EXPECT_NE(driven->process.network, nullptr);
}

} // namespace
