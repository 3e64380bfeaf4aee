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

#include <algorithm>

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

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(JoinDownloadFiles, OnlyRequestedSafePathsAreTakenWithinTheManifestsBudget)
{
    using Entry = Network::NetworkCallbacks::ManifestEntry;
    struct BudgetCase {
        const char* name;
        std::vector<Entry> entries;
        std::uint64_t budget;
    };
    const std::uint64_t MiB = 1 << 20;
    const std::vector<BudgetCase> budgets = {
        {"100 MiB of files allow 612 MiB", {{"a", 60 * MiB, 0}, {"b", 40 * MiB, 0}}, 612 * MiB},
        {"3 GiB of files allow the cap", {{"a", 1536 * MiB, 0}, {"b", 1536 * MiB, 0}}, 2048 * MiB},
        {"one entry over 2 GiB allows the cap", {{"a", (std::uint64_t(2) << 30) + 1, 0}}, 2048 * MiB},
        {"sizes that wrap allow the cap", {{"a", ~std::uint64_t(0), 0}, {"b", 2, 0}}, 2048 * MiB},
    };
    for (const BudgetCase& c : budgets) {
        SCOPED_TRACE(c.name);
        KRJoinDownloadFiles files;
        files.budgetFor(c.entries);
        EXPECT_EQ(files.byteBudget(), c.budget);
    }

    KRJoinDownloadFiles files;
    files.reset({"maps/HOST.MAP", "bundles/hunt.zip"});
    const std::vector<std::uint8_t> chunk = bytesOf("0123456789");
    struct ChunkCase {
        const char* path;
        bool taken;
        const char* line;
    };
    const std::vector<ChunkCase> chunks = {
        {"maps/HOST.MAP", true, ""},
        {"maps/host.map", false, "[Download] REJECTED file from host: maps/host.map (not requested)\n"},
        {"maps\\HOST.MAP", false, "[Download] REJECTED file from host: maps\\HOST.MAP ("},
        {"../outside.txt", false, "[Download] REJECTED file from host: ../outside.txt ("},
        {"/etc/passwd", false, "[Download] REJECTED file from host: /etc/passwd ("},
    };
    for (const ChunkCase& c : chunks) {
        SCOPED_TRACE(c.path);
        CaptureStdout();
        EXPECT_EQ(files.accept(c.path, chunk.data(), chunk.size()), c.taken);
        EXPECT_THAT(GetCapturedStdout(), ::testing::StartsWith(c.line));
    }
    EXPECT_EQ(files.fileCount(), 1u);
    EXPECT_EQ(files.bytesReceived(), 10u);

    // One chunk past the budget drops everything received, and later chunks silently.
    files.budgetFor({{"maps/HOST.MAP", 1, 0}});   // 512 MiB and one byte
    CaptureStdout();   // a chunk past the budget is refused before a byte of it is read
    EXPECT_FALSE(files.accept("maps/HOST.MAP", chunk.data(), 512 * MiB - 8));
    EXPECT_EQ(GetCapturedStdout(), "[Download] Host sent more than the 512 MB this transfer could need; dropping the rest\n");
    EXPECT_TRUE(files.overBudget());
    EXPECT_EQ(files.fileCount(), 0u);
    EXPECT_FALSE(files.accept("maps/HOST.MAP", chunk.data(), chunk.size()));
}

TEST_F(JoinDownload, TheTransferWritesTheFilesBelowTheDataFolderAndStartsTheJoin)
{
    krtest::TempDirectory data;
    KRJoinDownload download(driven->process);
    JoinServerConfig join = direct("base://maps/NEW.MAP");
    run([&] {
        download.start(join);
        download.requestFiles({"maps/NEW.MAP", "maps/NEW.RSC"}, {{"maps/NEW.MAP", 4, 0}, {"maps/NEW.RSC", 3, 0}});
    });
    EXPECT_THAT(net, testing::Contains("sendResourceRequest(maps/NEW.MAP,maps/NEW.RSC)"));
    const std::vector<std::uint8_t> map = bytesOf("MAP!"), rsc = bytesOf("RSC");
    menu->calls.clear();
    std::string out = run([&] {
        download.receiveChunk("maps/NEW.MAP", 0, 2, map.data(), 2);
        download.receiveChunk("maps/NEW.MAP", 1, 2, map.data() + 2, 2);
        download.receiveChunk("maps/NEW.RSC", 0, 1, rsc.data(), 3);
        download.finishTransfer(true, false, data.path());
    });
    EXPECT_TRUE(krtest::inOrder(out, {"[Download] maps/NEW.MAP chunk 1/2 (2 bytes)\n",
                                      "[Download] maps/NEW.MAP chunk 2/2 (2 bytes)\n",
                                      "[Download] Transfer complete — writing 2 file(s)\n",
                                      "[Download] Wrote 4 bytes to " + (data / "maps" / "NEW.MAP").string() + "\n",
                                      "[Download] Session starting with downloaded map: base://maps/NEW.MAP\n"}))
        << out;
    EXPECT_THAT(menu->calls, testing::Contains("showLoadingOverlay(100,NEW.MAP)"));
    EXPECT_EQ(krtest::readFile(data / "maps" / "NEW.MAP"), "MAP!");
    EXPECT_EQ(krtest::readFile(data / "maps" / "NEW.RSC"), "RSC");
    EXPECT_FALSE(download.active());
    EXPECT_TRUE(driven->process.handOver.join.joinSession);
}

TEST_F(JoinDownload, AFailedTransferIsRetriedOverTheRelayOrReportedAndARefusalIsReported)
{
    struct Case {
        const char* name;
        bool success;
        bool refused;
        bool rejoinAccepts;
        std::vector<std::string> rejoinReasons;
        const char* joinError;   // empty: none shown
    };
    const std::vector<Case> cases = {
        {"a refusal", false, true, true, {},
         "The host would not send the files this hunt needs. Ask whoever runs it to share them."},
        {"a transfer error retried", false, false, true, {"host reported transfer error"}, ""},
        {"a transfer error not retried", false, false, false, {"host reported transfer error"},
         "The download from the host failed. Try joining again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        driven->process.rejoinServer = [this, &c](const JoinServerConfig& join, const std::string& reason) {
            rejoins.emplace_back(join, reason);
            return c.rejoinAccepts;
        };
        KRJoinDownload download(driven->process);
        run([&] { download.start(direct()); });
        menu->calls.clear();
        run([&] { download.finishTransfer(c.success, c.refused, base.path()); });
        std::vector<std::string> reasons;
        for (const auto& rejoin : rejoins)
            reasons.push_back(rejoin.second);
        EXPECT_EQ(reasons, c.rejoinReasons);
        EXPECT_FALSE(download.active());
        const bool shown = std::find(menu->calls.begin(), menu->calls.end(),
                                     "showJoinError(" + std::string(c.joinError) + ")") != menu->calls.end();
        EXPECT_EQ(shown, std::string(c.joinError) != "");
    }
}

} // namespace
