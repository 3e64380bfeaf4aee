// Saving config.json: the backup and its restore, the sections kept from the file being
// replaced, failures reported truthfully, a save killed midway, key patches and the write-back path.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"

using nlohmann::json;
using configtest::captured;
using configtest::readJson;

namespace {

TEST(ConfigSave, TheSecondSaveKeepsTheFirstTextAsBackupAndRestoreBringsItBack)
{
    krtest::TempDirectory folder;
    const std::string path = (folder / "deep" / "er" / "config.json").string();
    KRGameConfiguration config;
    config.video.width = 800;
    std::string out = captured([&] { EXPECT_TRUE(config.save(path)); });
    EXPECT_EQ(out.find("Backup"), std::string::npos) << "the first save makes no backup";
    EXPECT_EQ(out.find("Warning"), std::string::npos);
    const std::string first = krtest::readFile(path);
    EXPECT_EQ(first.back(), '}') << "no newline after the closing brace";

    config.video.width = 1600;
    out = captured([&] { EXPECT_TRUE(config.save(path)); });
    EXPECT_NE(out.find("[Config] Backup created: " + path + ".backup"), std::string::npos);
    EXPECT_EQ(krtest::readFile(path + ".backup"), first);
    EXPECT_EQ(readJson(path)["video"]["width"], 1600);

    out = captured([&] { EXPECT_TRUE(KRGameConfiguration::restoreFromBackup(path)); });
    EXPECT_NE(out.find("[Config] Restored from backup: "), std::string::npos);
    EXPECT_EQ(krtest::readFile(path), first);

    std::filesystem::remove(path + ".backup");
    out = captured([&] { EXPECT_FALSE(KRGameConfiguration::restoreFromBackup(path)); });
    EXPECT_NE(out.find("[Config] No backup file found at: " + path + ".backup"), std::string::npos);
}

TEST(ConfigSave, SavingOverAFileKeepsEverySectionTheRecordDoesNotWrite)
{
    krtest::TempDirectory folder;
    const std::string path = (folder / "config.json").string();
    krtest::writeFile(path, json({{"basePath", "old/"}, {"hunters", {{{"name", "Poacher"}}}}, {"missions", {1, 2}},
                                  {"server", {{"map", "m:A"}}}, {"ui", {{"wakeUp", false}}},
                                  {"video", {{"width", 1}, {"unknown", true}}}})
                                 .dump());
    KRGameConfiguration config;
    captured([&] { EXPECT_TRUE(config.save(path)); });
    const json saved = readJson(path);
    EXPECT_EQ(saved["hunters"][0]["name"], "Poacher");
    EXPECT_EQ(saved["missions"], json({1, 2}));
    EXPECT_EQ(saved["server"]["map"], "m:A");
    EXPECT_FALSE(saved.contains("ui")) << "a written section at its defaults replaces the old one";
    EXPECT_EQ(saved["video"], config.toJson()["video"]);
    EXPECT_EQ(saved["basePath"], "");
}

TEST(ConfigSave, AFailedWriteLeavesTheFileAsItWasAndSaysSo)
{
    krtest::TempDirectory folder;
    const std::string path = (folder / "config.json").string();
    krtest::writeFile(path, "{\"basePath\": \"old/\"}");
    std::filesystem::create_directories(path + ".tmp");     // the temporary file cannot be created
    KRGameConfiguration config;
    const std::string out = captured([&] { EXPECT_FALSE(config.save(path)); });
    EXPECT_NE(out.find("[Config] Unable to open temp file for writing: " + path + ".tmp"), std::string::npos);
    EXPECT_EQ(krtest::readFile(path), "{\"basePath\": \"old/\"}");
}

// Saves two large records in turn, forever, until killed.
[[noreturn]] void saveForever(const std::string& path, const KRGameConfiguration& a, const KRGameConfiguration& b)
{
    for (;;) {
        testing::internal::CaptureStdout();
        a.save(path);
        b.save(path);
        testing::internal::GetCapturedStdout();
    }
}

KRGameConfiguration largeRecord(std::int32_t width)
{
    KRGameConfiguration config;
    config.video.width = width;
    for (int i = 0; i < 1500; ++i)
        config.weaponsJson["Weapon" + std::to_string(i)] = {{"rounds", i}, {"menuText", std::string(200, 'x')}};
    return config;
}

TEST(ConfigSave, ASaveKilledMidwayLeavesTheOldOrTheNewFileWhole)
{
    krtest::TempDirectory folder;
    const std::string path = (folder / "config.json").string();
    const KRGameConfiguration a = largeRecord(111);
    const KRGameConfiguration b = largeRecord(222);
    captured([&] { ASSERT_TRUE(a.save(path)); });
    for (int round = 0; round < 3; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) saveForever(path, a, b);
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 37 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const json saved = readJson(path);
        ASSERT_TRUE(saved.is_object()) << "round " << round << ": the file is not whole";
        const json width = saved["video"]["width"];
        EXPECT_TRUE(width == 111 || width == 222) << width;
        EXPECT_EQ(saved["weapons"].size(), 1500u);
    }
}

TEST(ConfigPatch, PatchesChangeOnlyTheirKeysAndReportFailureTruthfully)
{
    krtest::TempDirectory folder;
    const std::string path = (folder / "config.json").string();
    EXPECT_FALSE(KRGameConfiguration::saveMapRotationMinutes(path, 5));
    EXPECT_FALSE(std::filesystem::exists(path)) << "a missing file is not created";

    krtest::writeFile(path, "[1, 2]");
    EXPECT_FALSE(KRGameConfiguration::saveMapRotationMinutes(path, 5));
    EXPECT_EQ(krtest::readFile(path), "[1, 2]");

    krtest::writeFile(path, R"({"basePath": "x/", "multiplayer": "broken", "mystery": {"a": 1}})");
    EXPECT_TRUE(KRGameConfiguration::saveMapRotationMinutes(path, -5));
    const std::string text = krtest::readFile(path);
    EXPECT_EQ(text.back(), '\n');
    const json patched = json::parse(text);
    EXPECT_EQ(patched["multiplayer"], json({{"mapRotationMinutes", 0}}));
    EXPECT_EQ(patched["mystery"]["a"], 1);

    std::filesystem::create_directories(path + ".tmp");
    const std::string out = captured([&] { EXPECT_FALSE(KRGameConfiguration::saveMapRotationMinutes(path, 9)); });
    EXPECT_NE(out.find("[Config] Could not write " + path + " to save map rotation"), std::string::npos);
    EXPECT_EQ(krtest::readFile(path), text) << "the file is never truncated in place";

    krtest::writeFile(folder / "broken.json", "{oops");
    const std::string parseOut = captured(
        [&] { EXPECT_FALSE(KRGameConfiguration::saveMapRotationMinutes((folder / "broken.json").string(), 1)); });
    EXPECT_NE(parseOut.find("to save map rotation: "), std::string::npos);
}

TEST(ConfigSave, TheWriteBackPathNeverNamesTheBundledCopy)
{
    const std::string user = KRGameConfiguration::getConfigSavePath();
    struct Case {
        const char* configPath;
        const char* profilePath;
        std::string expected;
    };
    const Case cases[] = {
        {"config.json", "", user},
        {"config.json", "/p/config_Hunter.json", "/p/config_Hunter.json"},
        {"runtime/config.json", "/p/config_Hunter.json", "runtime/config.json"},
        {"", "", user},
    };
    for (const Case& c : cases) {
        KRGameConfiguration config;
        config.configPath = c.configPath;
        config.profileConfigPath = c.profilePath;
        EXPECT_EQ(config.writeBackPath(), c.expected) << c.configPath;
    }
    EXPECT_EQ(std::filesystem::path(user).filename(), "config.json");
}

} // namespace
