#include "platform/KRLaunchOptions.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

namespace {

const std::string kHeadlessNote = "--headless: no display, no GPU, no audio; the log stays on stdout";
const std::string kServerNote = "--server: hosting the hunt the config's \"server\" block declares, headless";
const std::string kSkipMenuNote = "--skip-menu flag detected, bypassing menu";
const std::string kWindowedNote = "--windowed-menu flag detected, menu stays windowed";
const std::string kServerKeepsMenuNote = "--skip-menu ignored: a server keeps the menu's session loop";

KRLaunchOptions parseArguments(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv{"tarvok"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    return KRLaunchOptions::parse(static_cast<std::int32_t>(argv.size() - 1), argv.data());
}

struct LaunchCase {
    const char* name;
    std::vector<std::string> arguments;
    bool skipMenu, windowedMenu, headless, server;
    std::string configPath;
    std::string renderer;
    std::vector<std::string> notes;
};

// Flags in order: skipMenu, windowedMenu, headless, server.
const LaunchCase kLaunchCases[] = {
    {"no arguments", {}, false, false, false, false, "", "", {}},
    {"server alone", {"--server"}, false, false, true, true, "", "null", {kServerNote}},
    {"server keeps the menu", {"--server", "--skip-menu"}, false, false, true, true, "", "null",
     {kServerNote, kSkipMenuNote, kServerKeepsMenuNote}},
    {"headless skips the menu silently", {"--headless"}, true, false, true, false, "", "null", {kHeadlessNote}},
    {"headless ignores another renderer", {"--headless", "--renderer", "gl"}, true, false, true, false, "", "null",
     {kHeadlessNote, "--renderer flag: gl", "--renderer gl ignored: a headless run draws with the null renderer"}},
    {"headless with the null renderer", {"--headless", "--renderer", "null"}, true, false, true, false, "", "null",
     {kHeadlessNote, "--renderer flag: null"}},
    {"renderer without a value", {"--renderer"}, false, false, false, false, "", "", {}},
    {"config without a value", {"--skip-menu", "--config"}, true, false, false, false, "", "", {kSkipMenuNote}},
    {"config value that looks like an option", {"--config", "--headless"}, false, false, false, false, "--headless", "",
     {"--config flag: --headless"}},
    {"config given twice", {"--config", "a.json", "--config", "b.json"}, false, false, false, false, "b.json", "",
     {"--config flag: a.json", "--config flag: b.json"}},
    {"renderer kept for a windowed run", {"--renderer", "metal", "--windowed-menu"}, false, true, false, false, "", "metal",
     {"--renderer flag: metal", kWindowedNote}},
    {"repeated flag repeats its note", {"--skip-menu", "--skip-menu"}, true, false, false, false, "", "",
     {kSkipMenuNote, kSkipMenuNote}},
    {"other case, single dash, joined value and unknown ignored",
     {"--Headless", "-server", "--config=x.json", "--renderer=gl", "--help", "-h", "hunt"}, false, false, false, false,
     "", "", {}},
    {"server and headless together", {"--headless", "--server", "--renderer", "gl"}, false, false, true, true, "", "null",
     {kHeadlessNote, kServerNote, "--renderer flag: gl",
      "--renderer gl ignored: a headless run draws with the null renderer"}},
};

} // namespace

TEST(KRLaunchOptions, ParsesEveryCaseOfTheTable)
{
    for (const LaunchCase& expected : kLaunchCases) {
        SCOPED_TRACE(expected.name);
        KRLaunchOptions options = parseArguments(expected.arguments);
        EXPECT_EQ(options.skipMenu, expected.skipMenu);
        EXPECT_EQ(options.windowedMenu, expected.windowedMenu);
        EXPECT_EQ(options.headless, expected.headless);
        EXPECT_EQ(options.server, expected.server);
        EXPECT_EQ(options.configPath, expected.configPath);
        EXPECT_EQ(options.renderer, expected.renderer);
        EXPECT_THAT(options.notes, ElementsAreArray(expected.notes));
    }
}

TEST(KRLaunchOptions, RecordsTheLaunchDirectory)
{
    EXPECT_EQ(parseArguments({}).launchDirectory, fs::current_path().string());
}

// Runs resolveConfigPath from the given working directory, returning the path and what it printed.
class KRLaunchOptionsConfigPath : public ::testing::Test {
protected:
    void SetUp() override { m_previous = fs::current_path(); }
    void TearDown() override { fs::current_path(m_previous); }

    std::pair<fs::path, std::string> resolveFrom(const fs::path& workingDirectory, const KRLaunchOptions& options)
    {
        fs::current_path(workingDirectory);
        ::testing::internal::CaptureStdout();
        fs::path resolved = options.resolveConfigPath();
        return {resolved, ::testing::internal::GetCapturedStdout()};
    }

    KRLaunchOptions optionsFrom(const fs::path& launchDirectory, const std::string& configPath)
    {
        KRLaunchOptions options;
        options.launchDirectory = launchDirectory.string();
        options.configPath = configPath;
        return options;
    }

    krtest::TempDirectory m_root;
    fs::path m_previous;
};

TEST_F(KRLaunchOptionsConfigPath, NothingGivenPrintsNothing)
{
    auto [resolved, printed] = resolveFrom(m_root.path(), KRLaunchOptions{});
    EXPECT_TRUE(resolved.empty());
    EXPECT_EQ(printed, "");
}

TEST_F(KRLaunchOptionsConfigPath, FindsRelativeFilesInCandidateOrder)
{
    const fs::path launch = m_root / "launch";
    const fs::path install = m_root / "install";
    krtest::writeFile(launch / "mine.json", "{}");
    krtest::writeFile(install / "mine.json", "{}");
    krtest::writeFile(launch / "runtime" / "only-launch-runtime.json", "{}");
    krtest::writeFile(install / "only-install.json", "{}");
    krtest::writeFile(install / "runtime" / "only-install-runtime.json", "{}");

    struct Case {
        std::string given;
        std::string launchDirectory;
        fs::path expected;
    } cases[] = {
        {"mine.json", launch.string(), launch / "mine.json"},
        {"only-launch-runtime.json", launch.string(), launch / "runtime" / "only-launch-runtime.json"},
        {"only-install.json", launch.string(), "only-install.json"},
        {"only-install-runtime.json", launch.string(), fs::path("runtime") / "only-install-runtime.json"},
        {"mine.json", "", "mine.json"},
        {(install / "only-install.json").string(), launch.string(), install / "only-install.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given + " from '" + c.launchDirectory + "'");
        auto [resolved, printed] = resolveFrom(install, optionsFrom(c.launchDirectory, c.given));
        EXPECT_EQ(resolved, c.expected);
        EXPECT_EQ(printed, "[Startup] Using CLI config: " + c.expected.string() + "\n");
    }
}

TEST_F(KRLaunchOptionsConfigPath, MissingFileWarnsWithTheGivenText)
{
    for (const std::string given : {"absent.json", "/no/such/folder/absent.json"}) {
        auto [resolved, printed] = resolveFrom(m_root.path(), optionsFrom(m_root.path(), given));
        EXPECT_TRUE(resolved.empty());
        EXPECT_EQ(printed, "[Startup] WARNING: --config path not found: " + given + "\n");
    }
}
