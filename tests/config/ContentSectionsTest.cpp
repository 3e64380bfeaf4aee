// The content sections as read: spawns (client machines, mod-owned files, names, menus, times,
// clips, sidecars), computer hunters, spawn groups, licences, the base rank track and trophies.
#include <filesystem>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/core/KRConfigSection.h"
#include "support/ScopedEnvironment.h"

using nlohmann::json;
using configtest::captured;
namespace fs = std::filesystem;

namespace {

// A configuration whose user data folder is a fresh folder, so that mods can be installed there.
struct ContentFixture : testing::Test {
    krtest::TempDirectory home;
    krtest::ScopedEnvironment environment;
    KRGameConfiguration config;

    void SetUp() override
    {
        environment.set("XDG_DATA_HOME", home.path().string());
        fs::create_directories(modsFolder());
        config.basePath = (home / "base").string();
    }
    fs::path modsFolder() const { return home / "Tarvok" / "mods"; }
};

TEST_F(ContentFixture, ClientMachinesKeepTheirSpawnList)
{
    config.spawns.resize(2);
    config.multiplayer.enabled = true;
    const std::string out = captured([&] { config.parseSpawnsConfig({{"spawns", {{{"file", "a/Rex.car"}}}}}); });
    EXPECT_EQ(config.spawns.size(), 2u);
    EXPECT_NE(out.find("[Network] Running as CLIENT - local spawns will be disabled"), std::string::npos);
    config.multiplayer.host = true;
    captured([&] { config.parseSpawnsConfig({{"spawns", {{{"file", "a/Rex.car"}}}}}); });
    EXPECT_EQ(config.spawns.size(), 1u) << "the host reads its spawns";
}

TEST_F(ContentFixture, ModOwnedSpawnsAreLeftOutByWholeFolderNames)
{
    fs::create_directories(home / "Tarvok" / "mods-old");
    const std::string mods = modsFolder().string();
    const json document = {{"spawns",
                            {{{"file", "a/Rex.car"}},
                             {{"file", mods + "/isle/b/Ptero.car"}},
                             {{"file", (home / "Tarvok" / "mods-old" / "x" / "Old.car").string()}},
                             {{"file", "c/Rex.car"}}}}};
    const std::string out = captured([&] { config.parseSpawnsConfig(document); });
    ASSERT_EQ(config.spawns.size(), 3u) << "a sibling folder whose name begins like the mods folder is not a mod";
    std::vector<std::string> names;
    for (const ConfigSpawn& spawn : config.spawns) names.push_back(spawn.spawnId);
    EXPECT_EQ(names, (std::vector<std::string>{"CANONICAL.Rex_0", "CANONICAL.Old_1", "CANONICAL.Rex_2"}))
        << "the count counts accepted spawns only";
    EXPECT_NE(out.find("[Config] Ignored 1 mod-owned spawn(s) stored in the base config (mods supply their own)"),
              std::string::npos);

    config.staticConfig = true;
    captured([&] { config.parseSpawnsConfig(document); });
    EXPECT_EQ(config.spawns.size(), 4u) << "a configuration named on the command line keeps them";
}

TEST_F(ContentFixture, SpawnEntryKeys)
{
    const json entry = {{"file", "models/Rex.car"},
                        {"attachAI", {{"args", {{"name", "Tyrant"}}}, {"controller", "stalker"}}},
                        {"huntable", false},
                        {"timeOfDay", json::array()},
                        {"spawnRarityMode", "Draw"},
                        {"spawnRarity", 0.25},
                        {"groups", {"v2", 4, "land"}},
                        {"position", {1, 2.9, -3}},
                        {"animations", {{"walk", {{"file", "w.glb"}, {"kps", 24}}}, {"idle", {{"file", "i.glb"}, {"sound", "i.wav"}}},
                                        {"broken", {{"sound", "x.wav"}}}}}};
    const std::string out = captured([&] { config.parseSpawnsConfig({{"spawns", {entry}}}); });
    ASSERT_EQ(config.spawns.size(), 1u);
    const ConfigSpawn& spawn = config.spawns[0];
    EXPECT_EQ(spawn.spawnId, "CANONICAL.Tyrant");
    EXPECT_EQ(spawn.controller, "stalker");
    EXPECT_TRUE(spawn.huntable) << "any huntable member makes the spawn huntable";
    EXPECT_EQ(spawn.huntableIndex, 0);
    EXPECT_EQ(spawn.menuPrice, 10);
    EXPECT_FALSE(spawn.dawn || spawn.day || spawn.night);
    EXPECT_FALSE(spawn.spawnRarityDraw);
    EXPECT_FLOAT_EQ(spawn.spawnRarity, 0.25f);
    EXPECT_EQ(spawn.groups, (std::vector<std::string>{"v2", "land"}));
    EXPECT_EQ(spawn.position, (std::vector<std::int32_t>{1, 2, -3}));
    ASSERT_EQ(spawn.glbAnimations.size(), 2u);
    EXPECT_EQ(spawn.glbAnimations[0].name, "idle") << "clips come in the order of their names";
    EXPECT_EQ(spawn.glbAnimations[0].kps, 10);
    EXPECT_EQ(spawn.glbAnimations[1].kps, 24);
    EXPECT_EQ(spawn.glbAnimations[0].sound, config.constructPath("i.wav"));
    EXPECT_EQ(spawn.file, config.constructPath("models/Rex.car"));
    EXPECT_EQ(spawn.json["file"], spawn.file);
    EXPECT_EQ(spawn.json["hdMaterials"], KRPathUtilities::sidecarPathsToJson(spawn.sidecars))
        << "an entry without hdMaterials gets the resolved sidecars";
    EXPECT_NE(out.find("[Config] GLB character: 2 animations for Tyrant"), std::string::npos);
    EXPECT_NE(out.find("[Config] Spawn file: models/Rex.car -> " + spawn.file), std::string::npos);
}

TEST_F(ContentFixture, HuntableMenuAndWrongTypes)
{
    captured([&] {
        config.parseSpawnsConfig({{"spawns",
                                   {{{"file", "Rex.car"},
                                     {"huntable", {{"menuPrice", 250}, {"menu", false}, {"menuImage", "rex.png"},
                                                   {"unlockRank", "GOLD"}, {"menuOrder", 3}, {"menuText", 7}}}}}}});
    });
    const ConfigSpawn& spawn = config.spawns.at(0);
    EXPECT_EQ(spawn.menuPrice, 250);
    EXPECT_FALSE(spawn.menu);
    EXPECT_EQ(spawn.menuImage, config.constructPath("rex.png"));
    EXPECT_TRUE(spawn.menuText.empty()) << "a menu text of another type is ignored";
    EXPECT_EQ(spawn.unlockRank, "GOLD");
    EXPECT_EQ(spawn.menuOrder, 3);

    struct Case {
        json spawns;
        const char* key;
    };
    const Case cases[] = {
        {{{{"file", 3}}}, "spawns[0].file"},
        {{{{"file", "a.car"}, {"position", "here"}}}, "spawns[0].position"},
        {{{{"file", "a.car"}, {"huntable", {{"menuPrice", "cheap"}}}}}, "spawns[0].huntable.menuPrice"},
        {{{{"file", "a.car"}, {"attachAI", {{"args", {{"name", 1}}}}}}}, "spawns[0].attachAI.args.name"},
        {{{{"file", "a.car"}, {"animations", {{"walk", {{"file", 2}}}}}}}, "spawns[0].animations.walk.file"},
        {{{{"file", "a.car"}, {"hdMaterials", {{"hd", 5}}}}}, "spawns[0].hdMaterials"},
        {{"not an entry"}, "spawns[0]"},
    };
    for (const Case& c : cases) {
        KRGameConfiguration fresh;
        try {
            fresh.parseSpawnsConfig({{"spawns", c.spawns}});
            ADD_FAILURE() << "no type error for " << c.spawns.dump();
        } catch (const KRConfigTypeError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.key, 0), 0u) << e.what();
        }
    }
}

TEST_F(ContentFixture, HuntersAndSpawnGroups)
{
    const json document = {{"huntSession", {{"hunterDefaults", {{"hunt", {{"enabled", true}}}, {"explorer", json::object()}}}}}};
    std::string out = captured([&] { config.parseHuntersConfig(document, true); });
    EXPECT_EQ(out, "[Hunters] Session defaults for 2 mode(s): explorer=off hunt=on\n")
        << "without archetypes only the session defaults are logged";

    out = captured([&] {
        config.parseHuntersConfig({{"hunters", {{{"name", "Sniper"}, {"groups", {"a", "b"}}, {"maxActive", 2}}}},
                                   {"huntSession", {{"hunterDefaults", {{"hunt", {{"maxLiving", 4}}}}}}}},
                                  false);
    });
    EXPECT_NE(out.find("[Hunters] Loaded 1 archetype(s) from config (1 known)\n[Hunters]   Sniper [a, b] maxActive=2\n"),
              std::string::npos);
    const HunterPolicySpec& hunt = config.hunterSessionDefaults.at("hunt");
    EXPECT_EQ(hunt.enabled, true) << "a later policy keeps the fields it does not set";
    EXPECT_EQ(hunt.maxLiving, 4);

    out = captured([&] {
        config.parseSpawnGroupsConfig({{"spawnGroups",
                                        {{{"name", "land"}},
                                         {{"displayName", "Nameless"}},
                                         {{"name", "sea"}, {"displayName", "Sea"}, {"description", "Fish"}}}}});
    });
    ASSERT_EQ(config.spawnGroups.size(), 2u);
    EXPECT_EQ(config.spawnGroups[0].displayName, "land");
    EXPECT_EQ(config.spawnGroups[1].description, "Fish");
    EXPECT_NE(out.find("[Config] Spawn group missing 'name' field, skipping\n"), std::string::npos);
    EXPECT_NE(out.find("[Config] Loaded 2 spawn groups"), std::string::npos);
    captured([&] { config.parseSpawnGroupsConfig({{"spawnGroups", "none"}}); });
    EXPECT_EQ(config.spawnGroups.size(), 2u) << "a section of another type keeps the groups";
}

TEST_F(ContentFixture, Licences)
{
    fs::create_directories(modsFolder() / "isle");
    const json document = {{"licenses",
                            {{{"id", "Bow"}, {"name", "Bow hunting"}, {"groups", {"land", 3}}},
                             {{"name", "No id"}},
                             {{"id", "Empty"}, {"name", ""}},
                             {{"id", "isle.Boat"}, {"name", "Boat"}},
                             {{"id", "isleX.Boat"}, {"name", "Not a mod's"}},
                             {{"id", "Gold"}, {"name", "Gold"}, {"menu", {{"menuPrice", 250}, {"menuImage", "g.png"}}}}}}};
    std::string out = captured([&] { config.parseLicensesConfig(document); });
    ASSERT_EQ(config.licenses.size(), 3u);
    EXPECT_EQ(config.licenses[0].id, "CANONICAL.Bow");
    EXPECT_EQ(config.licenses[0].groups, std::vector<std::string>{"land"});
    EXPECT_FALSE(config.licenses[0].menu);
    EXPECT_EQ(config.licenses[1].id, "CANONICAL.isleX.Boat");
    EXPECT_TRUE(config.licenses[2].menu);
    EXPECT_EQ(config.licenses[2].menuPrice, 250);
    EXPECT_TRUE(config.licenses[2].unlockRank.empty());
    EXPECT_EQ(config.licenses[2].menuImage, config.constructPath("g.png"));
    for (const char* line : {"[Config] License missing 'id' field, skipping\n",
                             "[Config] License 'CANONICAL.Empty' missing 'name' field, skipping\n",
                             "[Config] Ignored 1 mod-owned license(s) stored in the base config (mods supply their own)\n",
                             "[Config] Loaded 3 licenses\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST_F(ContentFixture, BaseRankTrackIsReplacedOnEveryRead)
{
    KRAdvancementTrack modTrack;
    modTrack.source = "isle";
    config.advancementTracks.push_back(modTrack);
    const json levels = {{"levels", {{{"id", "bronze"}, {"name", "Bronze"}, {"score", 0}}}}};
    config.parseAdvancementsConfig({{"advancements", levels}});
    config.parseAdvancementsConfig({{"advancements", levels}});
    ASSERT_EQ(config.advancementTracks.size(), 2u) << "the base track is not added twice";
    EXPECT_EQ(config.advancementTracks[0].source, "isle");
    config.parseAdvancementsConfig({{"advancements", json::object()}});
    EXPECT_EQ(config.advancementTracks.size(), 1u) << "a track without levels adds nothing";
    config.parseAdvancementsConfig(json::object());
    EXPECT_EQ(config.advancementTracks.size(), 1u);
}

TEST_F(ContentFixture, Trophies)
{
    fs::create_directories(config.basePath);
    krtest::writeFile(fs::path(config.basePath) / "rex.car", "x");
    const json document = {{"trophies",
                            {json::object(),
                             {{"modelRef", "base://missing.car"}, {"modelPath", "/keep/me.car"}},
                             {{"modelRef", "base://rex.car"}, {"modelPath", "/other.car"}},
                             {{"score", 12.7}, {"wasMortalKill", true}, {"modelPath", 4}}}}};
    std::string out = captured([&] { config.parseTrophiesConfig(document); });
    ASSERT_EQ(config.trophies.size(), 4u);
    EXPECT_EQ(config.trophies[0], TrophyRecord{});
    EXPECT_EQ(config.trophies[0].name, "Unknown");
    EXPECT_EQ(config.trophies[1].modelPath, "/keep/me.car") << "an id of a missing file keeps the path";
    EXPECT_TRUE(fs::equivalent(config.trophies[2].modelPath, fs::path(config.basePath) / "rex.car"));
    EXPECT_EQ(config.trophies[3].score, 12);
    EXPECT_TRUE(config.trophies[3].modelPath.empty()) << "a model path of another type is ignored";
    EXPECT_NE(out.find("[Config] Loaded 4 trophy record(s)"), std::string::npos);

    out = captured([&] { config.parseTrophiesConfig({{"trophies", json::array()}}); });
    EXPECT_TRUE(config.trophies.empty());
    EXPECT_TRUE(out.empty());
    EXPECT_THROW(config.parseTrophiesConfig({{"trophies", {{{"weapon", 3}}}}}), KRConfigTypeError);
}

TEST_F(ContentFixture, MissionsAreReadWithTheirWarnings)
{
    const std::string out = captured([&] {
        config.parseMissionsConfig({{"missions", {{{"id", "first"}, {"name", "First"}, {"script", "first.lua"}}, {{"name", "No id"}}}}});
    });
    ASSERT_EQ(config.missions.size(), 1u);
    EXPECT_EQ(config.missions[0].id, "CANONICAL.first");
    EXPECT_EQ(config.missions[0].script, config.constructPath("first.lua"));
    EXPECT_NE(out.find("[Config] mission missing 'id', skipping\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[Config] Loaded 1 missions\n"), std::string::npos);
    captured([&] { config.parseMissionsConfig({{"missions", "none"}}); });
    EXPECT_EQ(config.missions.size(), 1u) << "a section of another type keeps the missions";
}

TEST_F(ContentFixture, GameContentIsReadAgainFromTheBaseFile)
{
    const json base = {{"spawns", {{{"file", "Rex.car"}}}},
                       {"spawnGroups", {{{"name", "land"}}}},
                       {"licenses", {{{"id", "Bow"}, {"name", "Bow"}}}},
                       {"equipment", {{"radar", true}}},
                       {"cinematic", {{"enabled", true}}},
                       {"trophies", {json::object()}},
                       {"hunters", {{{"name", "Sniper"}}}}};
    config.hunterArchetypes = {{"Tracker", "", {{"name", "Tracker"}}}};
    config.trophies = {TrophyRecord{}, TrophyRecord{}};
    const std::string path = configtest::writeConfig(home, base, "base.json");
    const std::string out = captured([&] { ASSERT_TRUE(config.loadGameContentFromBase(path)); });
    EXPECT_EQ(config.spawns.size(), 1u);
    EXPECT_EQ(config.spawnGroups.size(), 1u);
    EXPECT_EQ(config.licenses.size(), 1u);
    EXPECT_TRUE(config.cinematic.enabled);
    EXPECT_EQ(config.trophies.size(), 2u) << "trophies are not game content";
    EXPECT_EQ(config.hunterArchetypes.size(), 2u) << "the base file's archetypes are merged, not replacing";
    EXPECT_NE(out.find("[Config] Game content loaded from base: 1 spawns, 0 weapon slots, has equipment config"),
              std::string::npos) << out;
}

} // namespace
