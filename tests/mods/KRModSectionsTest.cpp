#include "mods/ModTree.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using krtest::capturedLog;
using testing::HasSubstr;

namespace {

class KRModSectionsTest : public testing::Test {
protected:
    krtest::ModTree tree;
    KRModLoader loader;
    std::string log;

    // Loads one mod "m" with the given members beside its name.
    void loadMod(json members, const std::string& folder = "m") {
        members["name"] = "Mod";
        tree.addMod(folder, members);
        log = tree.load(loader);
    }
};

TEST_F(KRModSectionsTest, ModReferencesStayInsideTheirFolders) {
    const fs::path mod = tree.mods / "m";
    loader.basePath = tree.base.string();
    const std::pair<std::string, std::string> cases[] = {
        {"@/models/a.car", (mod / "models/a.car").string()},
        {"@/", (mod / "").string()},
        {"mod://other/sounds/x.wav", (tree.mods / "other/sounds/x.wav").string()},
        {"mod://other/", (tree.base / "mod://other/").string()},
        {"images/x.png", (tree.base / "images/x.png").string()},
        {"", ""},
        {"@//etc/passwd", ""},
        {"@/../../secret.png", ""},
        {"@/a/../../b.png", ""},
        {"mod://../x/y.png", ""},
        {"mod://other/../../y.png", ""},
    };
    for (const auto& [reference, expected] : cases) {
        std::string resolved;
        const std::string refusal = capturedLog([&] { resolved = loader.resolveModPath(reference, mod); });
        EXPECT_EQ(resolved, expected) << reference;
        if (expected.empty() && !reference.empty()) {
            EXPECT_EQ(refusal, "[ModLoader] Warning: \"" + mod.string() + "\": refusing \"" + reference +
                                   "\": it leads out of the mod's folder\n");
        }
    }
    json document = {{"a", "@/x.png"}, {"b", {"@", "@x", "a@/b", "@/../../../etc/shadow"}}, {"c", {{"d", "@/y"}}}};
    capturedLog([&] { KRModLoader::resolveJsonPaths(document, mod); });
    EXPECT_EQ(document, (json{{"a", (mod / "x.png").string()},
                              {"b", {"@", "@x", "a@/b", ""}},
                              {"c", {{"d", (mod / "y").string()}}}}));
}

TEST_F(KRModSectionsTest, EquipmentRuleSetsCreditsAndSettings) {
    loadMod({{"equipment", {{"groups", {"survival", 3}}, {"requiresSetting", 5}, {"icon", "@/i.png"}}},
             {"hunterSwimming", {{"groups", {"g"}}, {"icon", "@/keep.png"}}},
             {"cinematic", "not an object"},
             {"startingCredits", 250},
             {"settings", {{{"id", "k"}, {"type", "key"}, {"default", "F"}},
                           {{"id", "k"}, {"type", "toggle"}, {"default", true}},
                           {{"id", "t"}, {"type", "Toggle"}},
                           {{"id", "c"}, {"type", "choice"}, {"options", {"a", {{"value", "b"}}}}, {"default", "b"}}}}});
    ASSERT_EQ(loader.content.equipmentOverrides.size(), 1u);
    const ConfigEquipmentOverride& equipment = loader.content.equipmentOverrides[0];
    EXPECT_EQ(equipment.groups, std::vector<std::string>{"survival"});
    EXPECT_EQ(equipment.requiresSetting, "");
    EXPECT_EQ(equipment.json, (json{{"icon", (tree.mods / "m/i.png").string()}}));
    ASSERT_EQ(loader.content.hunterSwimming.size(), 1u);
    EXPECT_EQ(loader.content.hunterSwimming[0].json["icon"], "@/keep.png");
    EXPECT_TRUE(loader.content.cinematics.empty());
    EXPECT_EQ(loader.content.startingCredits.at("m"), 250);
    EXPECT_THAT(log, HasSubstr("[ModLoader] m starts a new profile with 250 credits\n"));
    ASSERT_EQ(loader.content.modSettings.size(), 1u);
    EXPECT_EQ(loader.content.modSettings[0].modName, "Mod");
    ASSERT_EQ(loader.content.modSettings[0].settings.size(), 2u);
    EXPECT_EQ(loader.content.modSettings[0].settings[0].defaultValue, (json{{"primary", "F"}}));
    const std::string quoted = "[ModLoader] Warning: \"" + (tree.mods / "m").string() + "\": ";
    EXPECT_THAT(log, HasSubstr(quoted + "setting 'k' declared twice, keeping the first\n"));
    EXPECT_THAT(log, HasSubstr(quoted + "setting 't' has unknown type 'Toggle' (key, choice or toggle), skipping\n"));
    EXPECT_THAT(log, HasSubstr("[ModLoader] m declares 2 setting(s)\n"));
}

TEST_F(KRModSectionsTest, StartingCreditsRules) {
    const std::pair<json, std::string> cases[] = {
        {json{{"startingCredits", 250.5}}, ""},
        {json{{"startingCredits", -1}}, "[ModLoader] m: startingCredits must not be negative, ignoring\n"},
        {json{{"startingCredits", 250}, {"advancements", nullptr}},
         "[ModLoader] m: startingCredits ignored \xe2\x80\x94 the mod declares a rank ladder, which carries its own startingScore\n"},
    };
    for (const auto& [members, line] : cases) {
        loadMod(members);
        EXPECT_TRUE(loader.content.startingCredits.empty()) << members;
        if (!line.empty()) {
            EXPECT_THAT(log, HasSubstr(line));
        }
    }
}

TEST_F(KRModSectionsTest, AvatarsNeedAUniqueIdAndSomethingOfTheirOwn) {
    loadMod({{"multiplayer",
              {{"playerModel", "@/hunter.car"},
               {"avatars", {{{"id", "skin"}, {"skin", "@/s.png"}},
                            {{"id", "bare"}},
                            {{"id", "same"}, {"model", "@/hunter.car"}},
                            {{"id", "other"}, {"model", "@/other.car"}},
                            {{"id", "other"}, {"model", "@/third.car"}},
                            "a string"}}}}});
    std::vector<std::string> ids;
    for (const ContentAvatar& avatar : loader.content.avatars)
        ids.push_back(avatar.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"skin", "other"}));
    EXPECT_EQ(loader.content.avatars[0].model, (tree.mods / "m/hunter.car").string());
    EXPECT_EQ(loader.content.playerModels.at("m"), (tree.mods / "m/hunter.car").string());
    for (const char* id : {"bare", "same", "other"})
        EXPECT_THAT(log, HasSubstr(std::string("[ModLoader] m: skipping multiplayer.avatars entry '") + id + "'"));
}

TEST_F(KRModSectionsTest, SpawnsPatchesAndVariantsShareTheIndex) {
    loadMod({{"spawnGroups", {{{"name", "Swamp"}, {"displayName", "The swamp"}}, {{"displayName", "no name"}}}},
             {"spawns",
              {{{"file", "@/dinos/Allo.CAR"}, {"huntable", false}},
               {{"overrides", "mod://other/spawns/raptor"}, {"menuPrice", 3}},
               {{"basedOn", "mod://other/raptor"}, {"attachAI", {{"args", {{"name", "red"}}}}}},
               {{"file", "@/b.car"},
                {"attachAI", {{"args", {{"name", "rex"}, {"displayName", ""}}}}},
                {"timeOfDay", {"Night", "dawn"}},
                {"spawnRarityMode", "Draw"},
                {"huntable", {{"menuPrice", 40}, {"menuStats", {{{"label", "Speed"}, {"value", 3}}}}}}},
               {{"file", 5}},
               {{"name", "no file"}}}}});
    ASSERT_EQ(loader.content.spawns.size(), 2u);
    const ConfigSpawn& allo = loader.content.spawns[0];
    EXPECT_EQ(allo.name, "mod_Allo_0");
    EXPECT_EQ(allo.spawnId, "m.mod_Allo_0");
    EXPECT_TRUE(allo.huntable);
    EXPECT_EQ(allo.huntableIndex, 0);
    EXPECT_EQ(allo.json["file"], (tree.mods / "m/dinos/Allo.CAR").string());
    EXPECT_TRUE(allo.json["hdMaterials"].is_object());
    const ConfigSpawn& rex = loader.content.spawns[1];
    EXPECT_EQ(rex.modIndex, 2);
    EXPECT_EQ(rex.displayName(), "rex");
    EXPECT_EQ(rex.menuPrice, 40);
    EXPECT_EQ(rex.menuStats, (std::vector<ConfigMenuStat>{{"Speed", 1.0f}}));
    EXPECT_TRUE(rex.dawn);
    EXPECT_FALSE(rex.day);
    EXPECT_FALSE(rex.night);
    EXPECT_FALSE(rex.spawnRarityDraw);
    EXPECT_THAT(log, HasSubstr("[ModLoader] Warning: spawn \"rex\" in m has \"spawnRarityMode\" \"Draw\""));
    ASSERT_EQ(loader.content.spawnPatches.size(), 1u);
    EXPECT_EQ(loader.content.spawnPatches[0].target, "other.raptor");
    EXPECT_FALSE(loader.content.spawnPatches[0].patch.contains("overrides"));
    ASSERT_EQ(loader.content.spawnVariants.size(), 1u);
    EXPECT_EQ(loader.content.spawnVariants[0].base, "other.raptor");
    EXPECT_EQ(loader.content.spawnVariants[0].index, 1);
    EXPECT_THAT(log, HasSubstr("[ModLoader] Warning: Failed to parse spawn in \"" + (tree.mods / "m").string() + "\": "));
    EXPECT_THAT(log, HasSubstr("Spawn missing 'file' field\n"));
    ASSERT_EQ(loader.content.spawnGroups.size(), 1u);
    EXPECT_THAT(log, HasSubstr("Spawn group missing 'name' field\n"));
}

TEST_F(KRModSectionsTest, ReferencesToOtherModsSpawnsAndWeapons) {
    tree.addProvider("p", {{"modId", "legacy"}});
    tree.loadProviders();
    const std::pair<std::string, std::string> spawnCases[] = {
        {"mod://other/spawns/raptor", "other.raptor"}, {"mod://other/raptor", "other.raptor"},
        {"mod://other/", "mod://other/"},              {"mod://other", "mod://other"},
        {"MOD://other/raptor", "MOD://other/raptor"},  {"mod://legacy/a/b", "CANONICAL.a/b"},
        {"plain.id", "plain.id"},
    };
    for (const auto& [text, id] : spawnCases)
        EXPECT_EQ(KRModLoader::resolveSpawnRef(text), id) << text;
    EXPECT_EQ(KRModLoader::resolveWeaponRef("mod://other/weapons/rifle"), "other.rifle");
    EXPECT_EQ(KRModLoader::resolveWeaponRef("mod://other/spawns/rifle"), "other.spawns/rifle");
}

TEST_F(KRModSectionsTest, LicencesMaterialsAndSelections) {
    loadMod({{"licenses", {{{"id", "bad"}}, {{"id", "swamp"}, {"name", "Swamp"}, {"menu", {{"menuOrder", 2.0}}}},
                           {{"name", "x"}}, {{"id", "fen"}, {"name", "Fen"}, {"menu", {{"menuOrder", 2}}}}}},
             {"materialOverrides", {{{"model", "@/m.car"}, {"target", "t"}, {"hdMaterials", {{"hd", "@/m_hd.png"}}}},
                                    {{"target", "mod://o/rex"}, {"stance", {{"enabled", true}}}},
                                    {{"hdMaterials", {{"hd", "x.png"}}}}}},
             {"selectionOverrides", {{"groups", {"mode"}},
                                     {"items", {{{"target", "mod://o/rex"}, {"menuOrder", 3}},
                                                {{"target", "a"}, {"groups", json::array()}, {"menuOrder", 3.0}},
                                                {{"target", 4}}, "item"}}}},
             {"ui", {{"compass", "@/c.png"}}}});
    ASSERT_EQ(loader.content.licenses.size(), 2u);
    EXPECT_EQ(loader.content.licenses[0].id, "m.swamp");
    EXPECT_EQ(loader.content.licenses[0].modIndex, 0);
    EXPECT_EQ(loader.content.licenses[0].menuOrder, 0);
    EXPECT_TRUE(loader.content.licenses[0].menu);
    EXPECT_EQ(loader.content.licenses[1].modIndex, 1);
    EXPECT_EQ(loader.content.licenses[1].menuOrder, 2);
    EXPECT_THAT(log, HasSubstr("License 'bad' missing 'name' field\n"));
    EXPECT_THAT(log, HasSubstr("License missing 'id' field\n"));

    ASSERT_EQ(loader.content.materialOverrides.size(), 1u);
    EXPECT_EQ(loader.content.materialOverrides[0].target, "");
    EXPECT_EQ(loader.content.materialOverrides[0].model, (tree.mods / "m/m.car").string());
    EXPECT_THAT(log, HasSubstr("names both a model and a target; the model wins\n"));
    EXPECT_THAT(log, HasSubstr(": needs a 'target' or 'model', and 'hdMaterials'\n"));
    EXPECT_THAT(log, HasSubstr("materialOverrides entry names neither a 'target' nor a 'model'\n"));

    ASSERT_EQ(loader.content.selectionOverrides.size(), 2u);
    const ConfigSelectionOverride& first = loader.content.selectionOverrides[0];
    EXPECT_EQ(first.target, "o.rex");
    EXPECT_TRUE(first.hasMenuOrder);
    EXPECT_TRUE(first.servesMode("mode"));
    EXPECT_TRUE(first.servesMode((tree.mods / "m").string()));
    EXPECT_FALSE(first.servesMode("M"));
    EXPECT_FALSE(first.servesMode(""));
    EXPECT_FALSE(loader.content.selectionOverrides[1].hasMenuOrder);
    EXPECT_FALSE(loader.content.selectionOverrides[1].servesMode("mode"));
    EXPECT_THAT(log, HasSubstr("[ModLoader] m overrides 2 item(s) from other mods for its own selection\n"));
    ASSERT_EQ(loader.content.selectionUIs.size(), 1u);
    EXPECT_EQ(loader.content.selectionUIs[0].windIndicator, "");
}

TEST_F(KRModSectionsTest, ProvidersTagTheirIdsButNotTheirClientScripts) {
    tree.addProvider("p", {{"modId", "legacy"}});
    tree.loadProviders();
    loadMod({{"missions", {{{"id", "hunt"}, {"name", "Hunt"}, {"script", "@/m.lua"}, {"files", {"@/a.png", 3}}},
                           {{"id", "x"}, {"name", "X"}}}},
             {"clientScripts", {{{"id", "hud"}, {"script", "@/hud.lua"}}, {{"id", "noscript"}}}},
             {"hostPresets", {{{"id", "p"}, {"name", "P"}, {"session", json::object()}}, {{"id", "q"}}}}},
            "legacy");
    ASSERT_EQ(loader.content.missions.size(), 1u);
    EXPECT_EQ(loader.content.missions[0].id, "CANONICAL.hunt");
    EXPECT_EQ(loader.content.missions[0].files, std::vector<std::string>{(tree.mods / "legacy/a.png").string()});
    ASSERT_EQ(loader.content.clientScripts.size(), 1u);
    EXPECT_EQ(loader.content.clientScripts[0].id, "legacy.hud");
    EXPECT_EQ(loader.content.clientScripts[0].script, (tree.mods / "legacy/hud.lua").string());
    ASSERT_EQ(loader.content.hostPresets.size(), 1u);
    EXPECT_EQ(loader.content.hostPresets[0].id, "CANONICAL.p");
    EXPECT_THAT(log, HasSubstr("mission 'hunt' lists a file that is not a path; skipped\n"));
    EXPECT_THAT(log, HasSubstr("mission 'x' missing 'script', skipping\n"));
    EXPECT_THAT(log, HasSubstr("client script 'noscript' missing 'script', skipping\n"));
}

} // namespace
