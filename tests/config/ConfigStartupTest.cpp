// The configuration step of start-up, through the program: --config, the player's own copy
// with its one fallback to the bundled copy, and the stop after two failures.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "support/ChildProcess.h"

using nlohmann::json;

namespace {

class ConfigStartup : public testing::Test {
protected:
    // Runs tarvok headless with its user data folder in the temporary folder.
    krtest::ChildResult run(std::vector<std::string> args, const std::string& workingDirectory = "")
    {
        krtest::ChildOptions options;
        options.args = std::move(args);
        options.args.insert(options.args.begin(), "--headless");
        options.env["HOME"] = home.path().string();
        options.env["XDG_DATA_HOME"] = (home / "data").string();
        options.env["KR_EXIT_AFTER"] = "1";   // a headless run plays until then
        options.workingDirectory = workingDirectory.empty() ? home.path().string() : workingDirectory;
        return krtest::runChild(krtest::tarvokBinary(), options);
    }

    std::string userFolder() const { return (home / "data" / "Tarvok").string(); }

    static bool has(const krtest::ChildResult& result, const std::string& text)
    {
        return result.out.find(text) != std::string::npos;
    }

    krtest::TempDirectory home;
};

TEST_F(ConfigStartup, AFileNamedWithConfigIsLoaded)
{
    const std::string path = configtest::writeConfig(home, configtest::withBase({{"video", {{"width", 640}}}}), "mine.json");
    const krtest::ChildResult result = run({"--config", path});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(has(result, "[Startup] Using CLI config: " + path)) << result.out;
    EXPECT_TRUE(has(result, "[Startup] Config loaded successfully")) << result.out;
    EXPECT_NE(krtest::readFile(home / "data" / "Tarvok" / "startup_log.txt").find("Using CLI config: " + path), std::string::npos);
}

TEST_F(ConfigStartup, ABrokenConfigFileStopsTheProgramWithoutAFallback)
{
    const std::string path = configtest::writeConfig(home, configtest::withBase({{"video", {{"width", "wide"}}}}), "mine.json");
    const krtest::ChildResult result = run({"--config", path});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_TRUE(has(result, "video.width: type must be number, but is string")) << result.out;
    EXPECT_TRUE(has(result, "Failed to load config.json!")) << result.out;
    EXPECT_FALSE(has(result, "falling back")) << result.out;
    EXPECT_NE(krtest::readFile(home / "data" / "Tarvok" / "startup_log.txt").find("ERROR: Failed to load config.json"), std::string::npos);
}

TEST_F(ConfigStartup, ABrokenUserCopyFallsBackToTheBundledCopy)
{
    krtest::writeFile(home / "data" / "Tarvok" / "config.json", "{\"basePath\": \"runtime/vkr/\", \"audio\": {\"master\": \"loud\"}}");
    const krtest::ChildResult result = run({});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(has(result, "[Startup] Found user config: " + userFolder() + "/config.json")) << result.out;
    EXPECT_TRUE(has(result, "[Startup] Failed to load user config, falling back to bundled config...")) << result.out;
    EXPECT_TRUE(has(result, "[Startup] Bundled config loaded as fallback")) << result.out;
    EXPECT_TRUE(has(result, "[Startup] Loading game content from base config")) << result.out;
}

TEST_F(ConfigStartup, WithoutAUserCopyTheBundledCopyIsLoaded)
{
    const krtest::ChildResult result = run({});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(has(result, "[Startup] Using bundled config: config.json")) << result.out;
    EXPECT_TRUE(has(result, "[Startup] Config loaded successfully")) << result.out;
    EXPECT_FALSE(has(result, "Loading game content from base config")) << result.out;
}

TEST_F(ConfigStartup, TwoFailuresStopTheProgram)
{
    krtest::writeFile(home / "data" / "Tarvok" / "config.json", "{\"basePath\": 5}");
    krtest::TempDirectory work;
    krtest::writeFile(work / "config.json", "{ truncated");      // the folder's own copy is the bundled one
    const krtest::ChildResult result = run({}, work.path().string());
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_TRUE(has(result, "Config missing required 'basePath' field")) << result.out;
    EXPECT_TRUE(has(result, "Failed to parse config.json: ")) << result.out;
    EXPECT_TRUE(has(result, "Failed to load bundled config.json!")) << result.out;
}

TEST_F(ConfigStartup, AMissingConfigFileIsReportedAndTheUsualSourceUsed)
{
    const krtest::ChildResult result = run({"--config", "nowhere.json"});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(has(result, "[Startup] WARNING: --config path not found: nowhere.json")) << result.out;
    EXPECT_TRUE(has(result, "[Startup] Using bundled config: config.json")) << result.out;
}

} // namespace
