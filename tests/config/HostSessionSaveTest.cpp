// The narrow saves of the host dialog and the mod settings handler, the multiplayer section
// through a whole load, and the effective values of mods' settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"

using nlohmann::json;
using configtest::captured;
using configtest::loadCaptured;
using configtest::readJson;
using configtest::withBase;
using configtest::writeConfig;
using testing::HasSubstr;

namespace {

TEST(HostSessionSave, PatchesTheHostKeysAndSavedPresetsRoundTripWithTheirIds)
{
    krtest::TempDirectory folder;
    const std::string path = writeConfig(folder, withBase({{"multiplayer", {{"address", "far.example"}, {"bots", {{"count", 3}}}}},
                                                           {"custom", {{"kept", true}}}}));
    KRGameConfiguration config;
    ASSERT_TRUE(loadCaptured(config, path).ok);
    config.multiplayer.maxPlayers = 12;
    config.multiplayer.hostSession.bots.reset();
    config.multiplayer.hostSession.weather = KRHostSessionRules::WeatherChoice::Rain;
    config.multiplayer.savedPresets = KRHostSessionPresets::parseSaved(
        json::array({{{"name", "Rainy"}, {"session", KRHostSessionPresets::sessionFrom(config.multiplayer.hostSession, "")}},
                     {{"name", "Night"}, {"session", {{"timeOfDay", "night"}}}}}));
    config.aiAggression = 1.5f;
    ASSERT_TRUE(KRGameConfiguration::saveHostSession(path, config));

    const json saved = readJson(path);
    EXPECT_EQ(saved["custom"], (json{{"kept", true}}));
    EXPECT_EQ(saved["multiplayer"]["address"], "far.example");
    EXPECT_FALSE(saved["multiplayer"].contains("bots"));
    EXPECT_EQ(saved["multiplayer"]["maxPlayers"], 12);
    EXPECT_EQ(saved["difficulty"], (json{{"aiAggression", 1.5}, {"aiSensitivity", 1.0}}));
    EXPECT_EQ(saved["engagement"], (json{{"enabled", false}}));

    KRGameConfiguration again;
    ASSERT_TRUE(loadCaptured(again, path).ok);
    ASSERT_EQ(again.multiplayer.savedPresets.size(), 2u);
    EXPECT_EQ(again.multiplayer.savedPresets[0].id, "user.0");
    EXPECT_EQ(again.multiplayer.savedPresets[1].id, "user.1");
    EXPECT_EQ(again.multiplayer.savedPresets, config.multiplayer.savedPresets);
    EXPECT_EQ(again.multiplayer.hostSession, config.multiplayer.hostSession);
    EXPECT_EQ(again.multiplayer.maxPlayers, 12);
}

TEST(HostSessionSave, MissingOrUnreadableFilesAreNotCreated)
{
    krtest::TempDirectory folder;
    const std::string missing = (folder / "none.json").string();
    EXPECT_FALSE(KRGameConfiguration::saveHostSession(missing, KRGameConfiguration()));
    EXPECT_FALSE(std::filesystem::exists(missing));
    const std::string array = (folder / "array.json").string();
    krtest::writeFile(array, "[1]");
    EXPECT_FALSE(KRGameConfiguration::saveHostSession(array, KRGameConfiguration()));
    EXPECT_EQ(krtest::readFile(array), "[1]");
}

TEST(HostSessionSave, MultiplayerSectionThroughALoad)
{
    krtest::TempDirectory folder;
    KRGameConfiguration config;
    const auto loaded = loadCaptured(
        config, writeConfig(folder, withBase({{"multiplayer", {{"port", 65536}, {"relayPort", 28971}, {"maxPlayers", 99}}}})));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(config.multiplayer.port, 28960);
    EXPECT_EQ(config.multiplayer.relayPort, 28971);
    EXPECT_EQ(config.multiplayer.maxPlayers, 64);
    EXPECT_THAT(loaded.out, HasSubstr("[Config] multiplayer.port 65536 is not a port (1 to 65535); keeping 28960"));
    EXPECT_THAT(config.toJson()["multiplayer"]["port"], 28960);

    const KRGameConfiguration before = config;
    const auto failed = loadCaptured(config, writeConfig(folder, withBase({{"multiplayer", {{"host", "yes"}}}}), "bad.json"));
    EXPECT_FALSE(failed.ok);
    EXPECT_THAT(failed.out, HasSubstr("multiplayer.host"));
    EXPECT_TRUE(config == before);
}

TEST(ModSettingValuesSave, PatchesOnlyTheModsSection)
{
    krtest::TempDirectory folder;
    const std::string path = writeConfig(folder, withBase({{"mods", {{"old", {{"x", 1}}}}}, {"video", {{"width", 800}}}}));
    scripting::ModSettingValues values;
    values["swamp"]["night"] = true;
    values["empty"];
    ASSERT_TRUE(KRGameConfiguration::saveModSettingValues(path, values));
    json saved = readJson(path);
    EXPECT_EQ(saved["mods"], (json{{"swamp", {{"night", true}}}}));
    EXPECT_EQ(saved["video"], (json{{"width", 800}}));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    ASSERT_TRUE(KRGameConfiguration::saveModSettingValues(path, {{"empty", {}}}));
    saved = readJson(path);
    EXPECT_FALSE(saved.contains("mods"));
    EXPECT_EQ(saved["basePath"], "runtime/vkr/");
    EXPECT_FALSE(KRGameConfiguration::saveModSettingValues((folder / "none.json").string(), values));
}

TEST(ModSettingValuesSave, LookupGoesThroughTheDeclaringMod)
{
    KRGameConfiguration config;
    ConfigModSettings mod;
    mod.modFolder = "swamp";
    std::vector<std::string> warnings;
    mod.settings = scripting::parseModSettings(json::array({{{"id", "call"}, {"type", "key"}, {"default", "F"}}}), &warnings);
    config.modSettings = {mod};
    config.modSettingValues["swamp"]["call"] = "G";
    EXPECT_EQ(config.modSettingValue("swamp", "call"), (json{{"primary", "G"}}));
    EXPECT_EQ(config.modSettingValue("swamp", "other"), nullptr);
    EXPECT_EQ(config.modSettingValue("forest", "call"), nullptr);
}

} // namespace
