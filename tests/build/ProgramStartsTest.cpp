#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;
using krtest::inOrder;

enum Display { InheritDisplay, WithoutDisplay };

// tarvok run with a home folder of the test's own (and, when given, that working folder); a headless run
// ends after a second.
krtest::ChildResult runTarvok(const krtest::TempDirectory& home, std::vector<std::string> args,
                              Display display = InheritDisplay, const fs::path& workingFolder = {})
{
    krtest::ChildOptions options;
    options.args = std::move(args);
    options.workingDirectory = workingFolder.string();
    options.env["HOME"] = home.path().string();
    options.env["XDG_DATA_HOME"] = (home / "data").string();
    options.env["XDG_CACHE_HOME"] = (home / "cache").string();
    options.env["KR_CONSOLE_LOG"] = std::nullopt;
    options.env["KR_WATCHDOG_SECONDS"] = std::nullopt;
    options.env["KR_EXIT_AFTER"] = "1";
    if (display == WithoutDisplay) {
        options.env["DISPLAY"] = std::nullopt;
        options.env["WAYLAND_DISPLAY"] = std::nullopt;
    }
    return krtest::runChild(krtest::tarvokBinary(), options);
}

// Whether the parts appear in text in this order.
const std::vector<std::string> kStartUpLines = {
    "[CrashReporter] Signal handlers installed (SIGSEGV, SIGABRT, SIGBUS, SIGFPE)\n",
    "[Shutdown] Termination handlers installed (SIGINT, SIGTERM, SIGHUP)",
};

TEST(Program, HeadlessRunPrintsItsStartUpNotesAndExitsCleanly)
{
    krtest::TempDirectory home;
    auto result = runTarvok(home, {"--headless"}, InheritDisplay, home.path());
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    auto expected = kStartUpLines;
    expected.push_back("[Startup] --headless: no display, no GPU, no audio; the log stays on stdout\n");
    EXPECT_TRUE(inOrder(result.out, expected)) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(home / "data" / "Tarvok" / "console.log"));
    EXPECT_FALSE(fs::exists(home / "imgui.ini")) << "ImGui's settings stay out of the working folder";
}

// Without a display the window cannot open: the run ends with status 1 after logging why.
TEST(Program, WindowedRunWritesTheConsoleLogAfterMovingTheFormerUserFolder)
{
    krtest::TempDirectory home;
    krtest::writeFile(home / "data" / "ValdrethonKR" / "profiles" / "hunter.json", "{}");
    auto result = runTarvok(home, {"--skip-menu"}, WithoutDisplay);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(result.out, "");

    const fs::path userFolder = home / "data" / "Tarvok";
    EXPECT_TRUE(fs::exists(userFolder / "profiles" / "hunter.json"));
    EXPECT_FALSE(fs::exists(home / "data" / "ValdrethonKR"));
    const std::string log = krtest::readFile(userFolder / "console.log");
    EXPECT_THAT(log, ::testing::StartsWith("=== Tarvok session start "));
    auto expected = kStartUpLines;
    expected.push_back("[Startup] --skip-menu flag detected, bypassing menu\n");
    expected.push_back("[Startup] Initializing video manager...\n");
    expected.push_back("[Startup] FATAL: ");
    EXPECT_TRUE(inOrder(log, expected)) << log;

    auto second = runTarvok(home, {}, WithoutDisplay);
    EXPECT_EQ(second.exitCode, 1) << second.out << second.err;
    EXPECT_EQ(krtest::readFile(userFolder / "console.prev.log"), log);
}

} // namespace
