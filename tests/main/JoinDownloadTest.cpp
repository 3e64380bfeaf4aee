// A join's download connection inside the menu frames: starting it, the manifest request the host
// leaves unanswered, the rejoin the callback schedules, and closing the connection.
#include "SessionDoubles.h"
#include "main/KRJoinDownload.h"
#include "main/KRMenuLoop.h"
#include "platform/DebugConfig.h"
#include "resources/PathResolver.h"
#include "support/ChildProcess.h"
#include "support/ScriptedNetworkManager.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

struct JoinDownload : testing::Test {
    std::unique_ptr<krtest::DrivenProcess> driven;
    krtest::ScriptedMenu* menu = nullptr;
    krtest::TempDirectory base;
    std::vector<std::string> net;                 // every download connection's calls, in order
    int connectionsMade = 0;
    bool transportInitializes = true;
    std::vector<std::pair<JoinServerConfig, std::string>> rejoins;
    DebugConfig debug;

    void SetUp() override { fresh(); }
    void fresh()
    {
        driven = std::make_unique<krtest::DrivenProcess>();
        auto scripted = std::make_unique<krtest::ScriptedMenu>();
        menu = scripted.get();
        KRProcessRecord& process = driven->process;
        process.menu = std::move(scripted);
        process.menuAvailable = true;
        process.debug = &debug;
        process.config.basePath = base.path().string() + "/";
        process.pathResolver = std::make_unique<PathResolver>(base.path().string());
        process.makeNetworkManager = [this]() -> std::unique_ptr<Network::NetworkManager> {
            ++connectionsMade;
            auto manager = std::make_unique<krtest::ScriptedNetworkManager>();
            manager->sharedLog = &net;
            manager->initializes = transportInitializes;
            return manager;
        };
        krtest::writeFile(base / "maps" / "HOST.MAP", "map");
        krtest::writeFile(base / "maps" / "HOST.RSC", "rsc");
        net.clear();
        rejoins.clear();
        connectionsMade = 0;
    }
    static JoinServerConfig direct(const std::string& map = "base://maps/HOST.MAP")
    {
        JoinServerConfig join;
        join.hostAddress = "10.0.0.2";
        join.port = 28960;
        join.mapResourceId = map;
        join.rscResourceId = "base://maps/HOST.RSC";
        return join;
    }
    std::string run(const std::function<void()>& body)
    {
        CaptureStdout();
        body();
        return GetCapturedStdout();
    }
};

TEST_F(JoinDownload, AJoinOpensOneConnectionToTheHostDirectlyOrOverTheRelay)
{
    KRJoinDownload download(driven->process);
    std::string out = run([&] {
        download.start(direct());
        download.start(direct());   // clicked again while it runs
    });
    EXPECT_TRUE(download.active());
    EXPECT_EQ(connectionsMade, 1);
    EXPECT_THAT(net, ElementsAre("initialize", "setLocalPlayerInfo(__downloader__)", "joinGame(10.0.0.2:28960)"));
    EXPECT_TRUE(krtest::inOrder(out, {"[Download] Starting resource download from 10.0.0.2:28960\n",
                                      "[Download] Join clicked while download in progress — ignoring\n"}))
        << out;
    EXPECT_THAT(menu->calls, ElementsAre("showLoadingOverlay(0,)", "setDownloadCancelCallback"));

    // The player cancels: the next frame closes the connection.
    menu->cancelDownload();
    EXPECT_FALSE(download.active());
    net.clear();
    download.frame(1.0);
    EXPECT_THAT(net, ElementsAre("disconnect", "destroyed"));
    EXPECT_EQ(download.connection(), nullptr);

    fresh();
    KRJoinDownload relayed(driven->process);
    JoinServerConfig join = direct();
    join.relayHost = "relay.example";
    join.relayPort = 28970;
    join.joinCode = "ABC123";
    out = run([&] { relayed.start(join); });
    EXPECT_THAT(out, HasSubstr("[Download] Fetching from the host over the relay (code ABC123)\n"));
    EXPECT_THAT(net, ElementsAre("initialize", "setLocalPlayerInfo(__downloader__)",
                                 "joinGameViaRelay(ABC123@relay.example:28970)"));
}

TEST_F(JoinDownload, ATransportThatCannotStartLeavesTheMenuAsItWas)
{
    for (const bool buildHasTransport : {false, true}) {
        SCOPED_TRACE(buildHasTransport);
        fresh();
        transportInitializes = false;
        if (!buildHasTransport)
            driven->process.makeNetworkManager = nullptr;
        KRJoinDownload download(driven->process);
        const std::string out = run([&] { download.start(direct()); });
        EXPECT_EQ(out, "[Download] Failed to initialize download transport\n");
        EXPECT_FALSE(download.active());
        EXPECT_EQ(download.connection(), nullptr);
        EXPECT_TRUE(menu->calls.empty());
    }
    transportInitializes = true;
}

TEST_F(JoinDownload, AnUnansweredManifestRequestIsGivenUpAfterFiveSeconds)
{
    struct Case {
        const char* name;
        std::string map;
        bool rejoinAccepts;
        std::string line;
        bool joined;
        std::vector<std::string> menuCalls;     // after the download started
    };
    const std::vector<Case> cases = {
        {"the map is here: the join goes ahead", "base://maps/HOST.MAP", false,
         "[Download] Manifest request timed out — assuming local files are up to date\n", true,
         {"pauseMenuMusic", "setActive(false)"}},
        {"the map is not here and the rejoin tries again", "base://maps/NONE.MAP", true,
         "[Download] Manifest request timed out and the map is not here\n", false, {}},
        {"the map is not here and the rejoin gives up", "base://maps/NONE.MAP", false,
         "[Download] Manifest request timed out and the map is not here\n", false,
         {"hideLoadingOverlay", "clearDownloadCancelCallback",
          "showJoinError(The host did not respond. Try joining again.)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        driven->process.rejoinServer = [this, &c](const JoinServerConfig& join, const std::string& reason) {
            rejoins.emplace_back(join, reason);
            return c.rejoinAccepts;
        };
        KRJoinDownload download(driven->process);
        std::string out = run([&] {
            download.start(direct(c.map));
            download.requestManifest(10.0);
            menu->calls.clear();
            download.frame(15.0);   // exactly five seconds: still waiting
        });
        EXPECT_TRUE(download.active());
        EXPECT_THAT(out, HasSubstr("[Download] Connected to host, requesting manifest...\n"));
        out = run([&] { download.frame(15.5); });
        EXPECT_EQ(out, c.line);
        EXPECT_FALSE(download.active());
        EXPECT_EQ(menu->calls, c.menuCalls);
        const KRHandOver& handOver = driven->process.handOver;
        EXPECT_EQ(handOver.join.joinSession, c.joined);
        EXPECT_EQ(handOver.sessionKind, c.joined ? KRHandOver::Hunt : KRHandOver::None);
        EXPECT_EQ(handOver.joinedHunt, c.joined);
        EXPECT_EQ(handOver.launchedFromMenu, c.joined);
        ASSERT_EQ(rejoins.size(), c.joined ? 0u : 1u);
        if (!rejoins.empty()) {
            EXPECT_EQ(rejoins[0].second, "host did not answer the manifest request");
            EXPECT_EQ(rejoins[0].first.mapResourceId, c.map);
        }
        EXPECT_THAT(net, testing::Contains("sendManifestRequest"));
    }
}

TEST_F(JoinDownload, TheMenusJoinTurnsCreatorsModeOffAndAScheduledRejoinJoinsWhenItsTimeComes)
{
    driven->process.config.creatorsMode = true;
    debug.creatorsMode = true;
    menu->active = true;
    menu->join = direct();
    menu->results = {KRMenuSystem::Join};
    KRMenuLoop loop(driven->process, {}, [](std::chrono::milliseconds) {});
    std::string out = run([&] { loop.runMenuFrame(); });
    EXPECT_THAT(out, HasSubstr("[Menu] Creators mode and debug keys off for the session (joining)\n"));
    EXPECT_FALSE(driven->process.config.creatorsMode);
    EXPECT_FALSE(debug.creatorsMode);
    EXPECT_TRUE(loop.joinDownload().active());
    EXPECT_EQ(driven->process.handOver.join.hostAddress, "10.0.0.2");

    // A rejoin that is due waits for the running download, then joins with its own settings.
    menu->calls.clear();
    EXPECT_THAT(run([&] { loop.joinDownload().cancel(); }), HasSubstr("[Download] Cancelled by user\n"));
    EXPECT_THAT(menu->calls, ElementsAre("hideLoadingOverlay", "clearDownloadCancelCallback"));
    JoinServerConfig again = direct();
    again.hostAddress = "10.0.0.9";
    again.joinCode = "ZZZ999";
    driven->process.rejoin.pending = true;
    driven->process.rejoin.at = 0.0;
    driven->process.rejoin.join = again;
    menu->calls.clear();
    out = run([&] { loop.runMenuFrame(); });
    EXPECT_THAT(out, HasSubstr("[Rejoin] Reconnecting with code ZZZ999\n"));
    EXPECT_FALSE(driven->process.rejoin.pending);
    EXPECT_EQ(driven->process.handOver.join.hostAddress, "10.0.0.9");
    EXPECT_THAT(menu->calls, testing::IsSupersetOf({"clearJoinError", "showLoadingOverlay(0,Reconnecting...)"}));
    EXPECT_TRUE(loop.joinDownload().active());
    EXPECT_EQ(loop.joinDownload().pendingJoin().hostAddress, "10.0.0.9");
    EXPECT_EQ(connectionsMade, 2);

    // Not yet due: nothing happens.
    loop.joinDownload().cancel();
    driven->process.rejoin.pending = true;
    driven->process.rejoin.at = 1e12;
    out = run([&] { loop.runMenuFrame(); });
    EXPECT_TRUE(driven->process.rejoin.pending);
    EXPECT_EQ(connectionsMade, 2);
}

} // namespace
