// A configuration document with every section filled with values other than the defaults: it
// loads, saves and loads again to an equal record, and the sections that are written back as
// they were read come out unchanged.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/SourceTree.h"

using nlohmann::json;

namespace {

// Sections that are read but never written.
const char* const kReadOnlySections[] = {
    "footstepSounds", "foliageMovementSounds", "waterAudio", "impactSounds", "feedback", "hunterDeathSounds",
    "hunterHurtSounds", "hunterSwimming", "hunterFallDamage", "environmentalAudio", "cinematic", "hunters",
    "huntSession", "missions", "advancements", "creatureSpacing", "server"};

// Keys of written sections that are read but never written.
const std::pair<const char*, const char*> kReadOnlyKeys[] = {
    {"system", "showTermsOnLaunch"}, {"debug", "profilerReportSeconds"}, {"debug", "aiRouteLog"},
    {"multiplayer", "maxPlayers"}, {"multiplayer", "relaySendRateKB"}, {"multiplayer", "bundleUrl"},
    {"multiplayer", "serveFiles"}, {"multiplayer", "minClientVersion"}, {"multiplayer", "admitDevBuilds"},
    {"multiplayer", "joinCode"}};

// Sections written back exactly as they were read (kept raw, or rebuilt key for key).
const char* const kUnchangedSections[] = {
    "weapons", "equipment", "spawns", "spawnGroups", "licenses", "objects", "trophies", "playerProfile"};

json fullDocument()
{
    std::ifstream in(krtest::sourcePath("tests/config/data/full_config.json"));
    return json::parse(in);
}

struct FullDocument : testing::Test {
    krtest::TempDirectory folder;
    krtest::ScopedEnvironment environment;
    json input;

    void SetUp() override
    {
        // A user data folder of its own, so that no user file shadows a configured asset path.
        environment.set("XDG_DATA_HOME", (folder / "home").string());
        input = fullDocument();
    }

    KRGameConfiguration loaded(const json& document, const std::string& name)
    {
        KRGameConfiguration config;
        const configtest::LoadResult result = configtest::loadCaptured(config, configtest::writeConfig(folder, document, name));
        EXPECT_TRUE(result.ok) << result.out;
        return config;
    }
};

TEST_F(FullDocument, EverySectionHoldsValuesOtherThanTheDefaults)
{
    const KRGameConfiguration config = loaded(input, "full.json");
    const KRGameConfiguration defaults;
    EXPECT_NE(config.footsteps, defaults.footsteps);
    EXPECT_NE(config.environmentalAudio, defaults.environmentalAudio);
    EXPECT_NE(config.playerProfile, defaults.playerProfile);
    EXPECT_EQ(config.spawns.size(), 2u);
    EXPECT_EQ(config.hunterArchetypes.size(), 1u);
    EXPECT_EQ(config.hunterSessionDefaults.size(), 1u);
    EXPECT_EQ(config.spawnGroups.size(), 2u);
    EXPECT_EQ(config.licenses.size(), 2u);
    EXPECT_EQ(config.missions.size(), 1u);
    EXPECT_EQ(config.advancementTracks.size(), 1u);
    EXPECT_EQ(config.staticObjects.size(), 2u);
    EXPECT_EQ(config.trophies.size(), 1u);
    EXPECT_TRUE(config.server.has_value());
    EXPECT_NE(config.multiplayer, defaults.multiplayer);
    EXPECT_EQ(config.multiplayer.savedPresets.size(), 2u);
}

TEST_F(FullDocument, SavedAndReloadedGivesTheSameRecord)
{
    const KRGameConfiguration first = loaded(input, "full.json");
    const std::string savedPath = (folder / "saved.json").string();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(first.save(savedPath));
    testing::internal::GetCapturedStdout();
    const json written = json::parse(krtest::readFile(savedPath));

    KRGameConfiguration reloaded;
    ASSERT_TRUE(configtest::loadCaptured(reloaded, savedPath).ok);

    // What the first load gives without the sections that are never written.
    json writable = input;
    for (const char* section : kReadOnlySections) writable.erase(section);
    for (const auto& [section, key] : kReadOnlyKeys) writable[section].erase(key);
    KRGameConfiguration expected = loaded(writable, "writable.json");
    expected.configPath = reloaded.configPath;
    EXPECT_TRUE(reloaded == expected) << "the record changed on its way through the file";
    EXPECT_EQ(reloaded.toJson(), written) << "a second save writes the same document";

    for (const char* section : kUnchangedSections) EXPECT_EQ(written[section], input[section]) << section;
    EXPECT_EQ(written["map"]["weather"], input["map"]["weather"]);
    for (const auto& [key, value] : writable["multiplayer"].items())
        EXPECT_EQ(written["multiplayer"][key], value) << "multiplayer." << key;
    for (const char* section : kReadOnlySections) EXPECT_FALSE(written.contains(section)) << section;
}

} // namespace
