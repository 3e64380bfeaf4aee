// The program run as a child process on the sample world: start-up lines in order, ten verbose
// frames, the ordered shutdown on SIGTERM or after the scripted run's time, two sessions in a row,
// and the failure exits of start-up and set-up.
#include "support/ChildProcess.h"
#include "support/StdRegex.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using krtest::inOrder;
using ::testing::HasSubstr;
using ::testing::Not;

// Whether the parts appear in text in this order.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

const std::vector<std::string> kStartUpLines = {
    "[CrashReporter] Signal handlers installed",
    "[Shutdown] Termination handlers installed",
    "[Startup] Shader sources: ",
    "[Startup] Loading config.json...\n",
    "[Startup] Config loaded successfully\n",
    "Base Path: \"",
    "Map Type: Small\n",
    "[Startup] Initializing video manager...\n",
    "[Startup] HD surface materials: OFF\n",
    "[Startup] Video manager initialized\n",
    "ImGui initialized successfully (early init for menu)\n",
    "[Session] World loaded: Sample Island",
    "  Frame 0 complete!\n",
    "  Frame 9 complete!\n",
    "=== Disabling main loop verbose logging after 10 frames ===\n",
};

const std::vector<std::string> kShutdownLines = {
    "[Session] Cleaning up game session...\n",
    "[Shutdown] Beginning ordered shutdown sequence...\n",
    "[Shutdown] Phase 1: Stopping network and async systems...\n",
    "[Shutdown] Phase 2: Cleaning up AI and characters...\n",
    "[Shutdown] Phase 3: Cleaning up game systems...\n",
    "[Shutdown] Phase 4: Releasing terrain and map resources...\n",
    "[Shutdown] Phase 5: Shutting down audio...\n",
    "[Shutdown] Ordered shutdown complete, exiting main loop.\n",
    "[Shutdown] Final cleanup phase...\n",
};

constexpr const char* kCleanExit = "[Shutdown] Clean exit - returning from main().\n";

struct ProgramRun : testing::Test {
    krtest::TempDirectory home;
    krtest::TempDirectory world;

    void SetUp() override { writeWorld(); }

    // An empty home and a fresh sample world.
    void reset()
    {
        for (const fs::path& folder : {home.path(), world.path()}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        writeWorld();
    }

    void writeWorld()
    {
        const krtest::ChildResult result = krtest::runChild(KR_SAMPLE_WORLD_TOOL, {.args = {world.path().string()}});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    fs::path userFolder() const { return home / "data" / "Tarvok"; }
    std::string worldConfig() const { return (world / "config.json").string(); }

    krtest::ChildOptions options(std::vector<std::string> args) const
    {
        krtest::ChildOptions child;
        child.args = std::move(args);
        child.env["HOME"] = home.path().string();
        child.env["XDG_DATA_HOME"] = (home / "data").string();
        child.env["XDG_CACHE_HOME"] = (home / "cache").string();
        child.env["KR_CONSOLE_LOG"] = std::nullopt;
        child.env["KR_WATCHDOG_SECONDS"] = "2";
        child.env["KR_EXIT_AFTER"] = std::nullopt;
        return child;
    }

    // No crash or stall report was written in the user folder.
    void expectNoReports() const
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(userFolder(), error)) {
            const std::string name = entry.path().filename().string();
            EXPECT_THAT(name, Not(HasSubstr("crash_report"))) << name;
            EXPECT_THAT(name, Not(HasSubstr("stall_report"))) << name;
        }
    }
};

TEST_F(ProgramRun, HeadlessAndServerRunsShowTenFramesAndShutDownInOrderOnSigterm)
{
    const std::vector<std::vector<std::string>> launches = {
        {"--headless", "--skip-menu", "--config", worldConfig()},
        {"--server", "--config", worldConfig()},
    };
    for (const auto& args : launches) {
        SCOPED_TRACE(args.front());
        krtest::ChildOptions child = options(args);
        child.signalAfterOutput = "=== Disabling main loop verbose logging";
        child.signalToSend = SIGTERM;
        const krtest::ChildResult result = krtest::runChild(krtest::tarvokBinary(), child);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_TRUE(inOrder(result.out, kStartUpLines)) << result.out;
        EXPECT_TRUE(inOrder(result.out, kShutdownLines)) << result.out;
        EXPECT_EQ(occurrences(result.out, " complete!\n"), 10u);
        EXPECT_THAT(result.out, testing::EndsWith(kCleanExit));
        expectNoReports();
    }
}

TEST_F(ProgramRun, TheRunScriptsCommandLineEndsAfterTheScriptedTime)
{
    krtest::ChildOptions child = options({"--headless", "--config", worldConfig()});
    child.env["KR_EXIT_AFTER"] = "2";
    const krtest::ChildResult result = krtest::runChild(krtest::tarvokBinary(), child);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    auto expected = kStartUpLines;
    expected.push_back("[Automation] KR_EXIT_AFTER=2s reached, closing window\n");
    expected.insert(expected.end(), kShutdownLines.begin(), kShutdownLines.end());
    EXPECT_TRUE(inOrder(result.out, expected)) << result.out;
    EXPECT_THAT(result.out, testing::EndsWith(kCleanExit));
    expectNoReports();
}

// A navigation data file of 4 × 4 cells, flags only: sound, but not of the sample map's size.
std::string smallNavData()
{
    std::string bytes("KRNAV01", 8);
    bytes += std::string("\x04\x00\x04\x00\x00\x00\x00\x00", 8);
    return bytes + std::string(16, '\x01');
}

TEST_F(ProgramRun, TheSessionFindsTheMapsNavigationDataInAnyLetterCaseOrGeneratesIt)
{
    struct NavDataCase {
        const char* what;
        std::function<void(ProgramRun&)> prepare;
        std::vector<std::string> lines;
        bool generates;
    };
    const fs::path lowerCase = world / "maps" / "sample.navdata";
    const std::vector<NavDataCase> cases = {
        {"no file", [](ProgramRun&) {},
         {"[Session] World loaded: Sample Island", "[PathfindingService] Initializing shared pathfinding service...\n",
          "[PathfindingService] Generating navigation data...\n", "[NavData] Generation complete:\n",
          "[PathfindingService] Navigation data generated successfully\n", "[LandingClearance] ",
          "[PathfindingService] Initialized with 16 raycasts/frame budget\n", "  Frame 0 complete!\n",
          "[PathfindingService] Shutting down, 0 active requests, 0 cached routes\n"},
         true},
        {"a lower-case file of another size",
         [&lowerCase](ProgramRun&) { krtest::writeFile(lowerCase, smallNavData()); },
         {"[PathfindingService] Found pre-baked navdata: " + lowerCase.string() + "\n",
          "[PathfindingService] Initializing shared pathfinding service...\n",
          "[PathfindingService] Refused navdata " + lowerCase.string() + ": it is 4x4, the map is 256x256\n",
          "[PathfindingService] Generating navigation data...\n", "[LandingClearance] ", "  Frame 0 complete!\n"},
         true},
#ifdef KR_NAVBAKE_TOOL
        {"the file the sample world tool bakes",
         [](ProgramRun& run) {
             const krtest::ChildResult baked = krtest::runChild(
                 KR_SAMPLE_WORLD_TOOL, {.args = {run.world.path().string(), KR_NAVBAKE_TOOL},
                                        .timeout = std::chrono::minutes(5)}); // a full bake, sanitized, on a busy machine
             ASSERT_EQ(baked.exitCode, 0) << baked.out << baked.err;
             EXPECT_THAT(baked.out, HasSubstr("[NavBake] Stage 13: Complete\n"));
         },
         {"[PathfindingService] Found pre-baked navdata: " + (world / "maps" / "SAMPLE.navdata").string() + "\n",
          "[PathfindingService] Initializing shared pathfinding service...\n", "[NavData] Loaded 256x256 (comprehensive) from ",
          "[PathfindingService] Loaded pre-baked navdata from " + (world / "maps" / "SAMPLE.navdata").string() +
              " (comprehensive: zigzag=1 allpairs=1 reachability=1)\n",
          "[LandingClearance] ", "  Frame 0 complete!\n"},
         false},
#endif
    };
    for (const NavDataCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.prepare(*this);
        krtest::ChildOptions child = options({"--headless", "--skip-menu", "--config", worldConfig()});
        child.env["KR_EXIT_AFTER"] = "1";
        const krtest::ChildResult result = krtest::runChild(krtest::tarvokBinary(), child);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_TRUE(inOrder(result.out, c.lines)) << result.out;
        EXPECT_EQ(result.out.find("[PathfindingService] Generating navigation data...") != std::string::npos, c.generates);
    }
}

TEST_F(ProgramRun, AScriptedSecondHuntFollowsTheFirstThroughTheReturnPath)
{
    krtest::ChildOptions child = options({"--headless", "--config", worldConfig()});
    child.env["KR_HUNTS"] = "2";
    child.env["KR_END_HUNT_AFTER"] = "1";
    child.env["KR_EXIT_AFTER"] = "1";
    const krtest::ChildResult result = krtest::runChild(krtest::tarvokBinary(), child);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(inOrder(result.out, {"[Session] World loaded: Sample Island",
                                     "[Automation] KR_END_HUNT_AFTER: ending hunt 1, another follows\n",
                                     "[Session] Cleaning up game session...\n",
                                     "[Menu] Returning to menu...\n",
                                     "[Session] Game config reloaded successfully\n",
                                     "[Session] Performing deferred cleanup from previous session...\n",
                                     "[Session] Deferred cleanup complete\n",
                                     "[Session] World loaded: Sample Island",
                                     "[Automation] KR_EXIT_AFTER=1s reached, closing window\n",
                                     "[Shutdown] Beginning ordered shutdown sequence...\n", kCleanExit}))
        << result.out;
    EXPECT_EQ(occurrences(result.out, "[Session] World loaded: "), 2u);
    EXPECT_EQ(occurrences(result.out, "[Menu] Returning to menu...\n"), 1u);
    EXPECT_EQ(occurrences(result.out, " complete!\n"), 10u);   // the first frames of the process only
}

struct FailureExit {
    const char* name;
    std::function<std::vector<std::string>(ProgramRun&)> prepare;   // writes what it needs, gives the arguments
    int exitCode;
    std::vector<std::string> lines;                  // on the console, or in the console log of a windowed run
    std::map<std::string, std::optional<std::string>> env;
    std::vector<std::string> crashReport;            // in this order in the run's crash report; empty: none written
    std::vector<std::string> crashLog;               // in this order in crash_log.txt; empty: not checked
    bool inBrokenInstallation = false;               // started in a folder whose own config.json is broken
};

// The crash reports the run left in the user folder, one after the other.
std::string crashReports(const fs::path& folder)
{
    std::string reports;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind("crash_report_", 0) == 0)
            reports += krtest::readFile(entry.path());
    }
    return reports;
}

constexpr const char* kCrashStamp = "=== Crash at ";

TEST_F(ProgramRun, FailureExits)
{
    const std::vector<FailureExit> cases = {
        {"a broken user copy falls back to the program's own configuration",
         [](ProgramRun& run) {
             krtest::writeFile(run.userFolder() / "config.json", "{ broken");
             return std::vector<std::string>{"--headless"};
         },
         0,
         {"[Startup] Found user config: ", "Failed to load config.json!\n",
          "[Startup] Failed to load user config, falling back to bundled config...\n",
          "[Startup] Bundled config loaded as fallback\n", "[Startup] Config loaded successfully\n", kCleanExit}},
        {"a --config that does not load ends with status 1",
         [](ProgramRun& run) {
             krtest::writeFile(run.world / "broken.json", "{ broken");
             return std::vector<std::string>{"--headless", "--config", (run.world / "broken.json").string()};
         },
         1,
         {"[Startup] Using CLI config: ", "Failed to load config.json!\n"}},
        {"both the user copy and the program's own configuration broken end with status 1",
         [](ProgramRun& run) {
             krtest::writeFile(run.userFolder() / "config.json", "{ broken");
             krtest::writeFile(run.world / "installation" / "config.json", "{ also broken");
             return std::vector<std::string>{"--headless"};
         },
         1,
         {"[Startup] Found user config: ", "Failed to load config.json!\n",
          "[Startup] Failed to load user config, falling back to bundled config...\n",
          "Failed to load bundled config.json!\n"},
         {}, {}, {}, true},
        {"a resource file that does not exist ends the set-up with status 1",
         [](ProgramRun& run) {
             fs::remove(run.world / "maps" / "SAMPLE.RSC");
             return std::vector<std::string>{"--headless", "--config", run.worldConfig()};
         },
         1,
         {"[Startup] Video manager initialized\n", "Error loading map files: RSC file not found: "},
         {}, {},
         {"Tarvok Crash Report\n", "Map Loading", "Failed to load map files", "RSC file not found: ", "\nMap: ",
          "SAMPLE.MAP", "\nRSC: ", "SAMPLE.RSC"}},
        {"a failing set-up step ends the program with status 1",
         [](ProgramRun& run) { return std::vector<std::string>{"--headless", "--skip-menu", "--config", run.worldConfig()}; },
         1,
         {"[Startup] Failure drill: setup\n", "[Startup] Video manager initialized\n",
          "Error loading map files: failure drill: the world's loading failed\n"},
         {{"KR_FAILURE_DRILL", "setup"}}, {},
         {"Map Loading", "failure drill: the world's loading failed\nMap: "}},
        {"a standard exception from a frame is reported, then the program shuts down in order with status 0",
         [](ProgramRun& run) { return std::vector<std::string>{"--headless", "--skip-menu", "--config", run.worldConfig()}; },
         0,
         {"[Startup] Failure drill: frame\n", "[Session] World loaded: Sample Island",
          "Game loop exception: failure drill: a frame failed\n", "[Session] Cleaning up game session...\n",
          "[Shutdown] Beginning ordered shutdown sequence...\n", "[Shutdown] Phase 5: Shutting down audio...\n",
          kCleanExit},
         {{"KR_FAILURE_DRILL", "frame"}},
         {"=== Tarvok CRASH REPORT ===\n", "Reason: Game loop exception: failure drill: a frame failed\n"}},
        {"an exception of another type from a frame ends the program with status 1 and a crash log entry",
         [](ProgramRun& run) { return std::vector<std::string>{"--headless", "--skip-menu", "--config", run.worldConfig()}; },
         1,
         {"[Startup] Failure drill: frame-unknown\n", "[Session] World loaded: Sample Island",
          "Fatal error: Unknown exception\n"},
         {{"KR_FAILURE_DRILL", "frame-unknown"}},
         {"Reason: Unhandled unknown exception\n"},
         {kCrashStamp, "Exception: Unknown exception\n\n"}},
        {"a windowed run without a display ends start-up with status 1",
         [](ProgramRun& run) { return std::vector<std::string>{"--skip-menu", "--config", run.worldConfig()}; },
         1,
         {"[Startup] Initializing video manager...\n", "[Startup] FATAL: "},
         {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}},
    };
    for (const FailureExit& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        krtest::ChildOptions child = options(c.prepare(*this));
        child.env["KR_EXIT_AFTER"] = "1";
        for (const auto& [name, value] : c.env)
            child.env[name] = value;
        if (c.inBrokenInstallation)
            child.workingDirectory = (world / "installation").string();
        const krtest::ChildResult result = krtest::runChild(krtest::tarvokBinary(), child);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        const std::string out = result.out + krtest::readFile(userFolder() / "console.log");
        EXPECT_TRUE(inOrder(out, c.lines)) << out;
        EXPECT_FALSE(result.signaled) << result.out;
        const std::string reports = crashReports(userFolder());
        if (c.crashReport.empty())
            EXPECT_EQ(reports, "");
        else
            EXPECT_TRUE(inOrder(reports, c.crashReport)) << reports;
        if (!c.crashLog.empty()) {
            const std::string log = krtest::readFile(userFolder() / "crash_log.txt");
            EXPECT_TRUE(inOrder(log, c.crashLog)) << log;
        }
        if (c.exitCode == 1) {
            EXPECT_THAT(out, Not(HasSubstr(kCleanExit)));
        }
    }
}

TEST_F(ProgramRun, ExceptionsOfAnotherTypeInTwoRunsLeaveTwoCrashLogEntriesOldestFirst)
{
    std::vector<std::string> stamps;
    for (int run = 0; run < 2; ++run) {
        krtest::ChildOptions child = options({"--headless", "--skip-menu", "--config", worldConfig()});
        child.env["KR_FAILURE_DRILL"] = "frame-unknown";
        const krtest::ChildResult result = krtest::runChild(krtest::tarvokBinary(), child);
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        if (run == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));   // a later second for the second entry
    }
    const std::string log = krtest::readFile(userFolder() / "crash_log.txt");
    const std::regex entry(R"(=== Crash at (\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4})\nException: Unknown exception\n\n)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator(); ++it)
        stamps.push_back((*it)[1]);
    ASSERT_EQ(stamps.size(), 2u) << log;
    EXPECT_EQ(occurrences(log, kCrashStamp), 2u) << log;
    std::tm first{}, second{};
    std::istringstream(stamps[0]) >> std::get_time(&first, "%a %b %d %H:%M:%S %Y");
    std::istringstream(stamps[1]) >> std::get_time(&second, "%a %b %d %H:%M:%S %Y");
    EXPECT_LT(std::mktime(&first), std::mktime(&second)) << log;
}

} // namespace
