#include "mods/ModTree.h"

#include "config/KRGameConfiguration.h"
#include "hud/core/KRPlayerProfile.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using krtest::capturedLog;
using testing::HasSubstr;

namespace {

class KRModMergeTest : public testing::Test {
protected:
    krtest::ModTree tree;
    KRModLoader loader;
    KRGameConfiguration config;
    std::string loadLog;
    std::string mergeLog;

    void SetUp() override { config.basePath = tree.base.string(); }
    ConfigSpawn baseSpawn(const std::string& spawnId, std::int32_t huntableIndex) {
        ConfigSpawn spawn;
        spawn.spawnId = spawnId;
        spawn.name = spawnId.substr(spawnId.find('.') + 1);
        spawn.huntable = huntableIndex >= 0;
        spawn.huntableIndex = huntableIndex;
        spawn.file = (tree.base / "game/base.car").string();
        spawn.sidecarModel = spawn.file;
        spawn.json = {{"file", spawn.file}, {"attachAI", {{"args", {{"name", spawn.name}}}}}};
        return spawn;
    }
    void loadAndMerge() {
        loadLog = tree.load(loader);
        mergeLog = capturedLog([&] { loader.mergeIntoConfig(config); });
    }
    std::vector<std::string> spawnIds() const {
        std::vector<std::string> ids;
        for (const ConfigSpawn& spawn : config.spawns)
            ids.push_back(spawn.spawnId + "#" + std::to_string(spawn.huntableIndex));
        return ids;
    }
    const KRGameConfiguration::WeaponConfig* weapon(const std::string& id) const {
        for (const auto& [slot, weapons] : config.weaponSlots)
            for (const auto& w : weapons)
                if (w.weaponId == id)
                    return &w;
        return nullptr;
    }
};

TEST_F(KRModMergeTest, NothingToMergeOnlyNamesTheAddOns) {
    tree.addMod("maps-only", {{"name", "Maps"}, {"maps", {{"AREA1", {{"price", 3}}}}}});
    loadAndMerge();
    EXPECT_EQ(mergeLog, "[ModLoader] Add-on mods (no load mode of their own; apply to the selection they name): maps-only\n");
    EXPECT_EQ(config.addOnMods, std::set<std::string>{"maps-only"});
}

TEST_F(KRModMergeTest, BaseAndEarlierModsWinExceptForProviders) {
    tree.addProvider("p", {{"modId", "legacy"}});
    tree.loadProviders();
    for (int i = 0; i < 10; ++i)
        config.spawns.push_back(baseSpawn("base.s" + std::to_string(i), i));
    config.spawns.push_back(baseSpawn("CANONICAL.rex", 3));
    config.spawns.push_back(baseSpawn("base.prop", -1));
    config.spawnGroups.push_back({"v2", "V2", ""});
    config.licenses.push_back({"a.swamp", "Swamp"});
    tree.addMod("legacy", {{"name", "Legacy"},
                           {"spawns", {{{"file", "@/rex.car"}, {"huntable", true}, {"attachAI", {{"args", {{"name", "rex"}}}}}}}}});
    tree.addMod("a", {{"name", "A"},
                      {"type", "Full"},
                      {"spawnGroups", {{{"name", "Forest"}}, {{"name", "v2"}}}},
                      {"licenses", {{{"id", "swamp"}, {"name", "Swamp"}}}},
                      {"spawns", {{{"file", "@/raptor.car"}, {"huntable", true}}}},
                      {"equipment", {{"radar", false}}}});
    tree.addMod("b", json::parse(R"({"name": "B", "spawnGroups": [{"name": "Forest"}],
        "advancements": {"groups": ["survival"], "levels": [{"name": "Hunter", "score": 40}]}})"));
    loadAndMerge();
    EXPECT_EQ(spawnIds(), (std::vector<std::string>{"base.s0#0", "base.s1#1", "base.s2#2", "base.s3#3", "base.s4#4",
                                                    "base.s5#5", "base.s6#6", "base.s7#7", "base.s8#8", "base.s9#9",
                                                    "CANONICAL.rex#3", "base.prop#-1", "a.mod_raptor_0#12"}));
    EXPECT_EQ(config.spawns[10].modFolder, "legacy");
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Merged 2 spawn(s) (1 replaced base-config copies)\n"));
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Warning: Spawn group 'Forest' already exists, skipping\n"));
    EXPECT_THAT(mergeLog, testing::Not(HasSubstr("'v2' already exists")));
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Merged 3 spawn group(s)\n"));
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Warning: License 'a.swamp' already exists, skipping\n"));
    EXPECT_EQ(config.licenses.size(), 1u);
    EXPECT_EQ(config.addOnMods, std::set<std::string>{"b"});
    ASSERT_EQ(config.equipmentOverrides.size(), 1u);
    EXPECT_TRUE(config.equipmentOverrides[0].ownLoadMode);
    ASSERT_EQ(config.advancementTracks.size(), 1u);
    EXPECT_EQ(KRPlayerProfile::modStartingScore("survival"), 40);
}

TEST_F(KRModMergeTest, NetworkClientsTakeNoSpawnsMissionsOrHunters) {
    config.multiplayer.enabled = true;
    tree.addMod("m", {{"name", "M"},
                      {"spawns", {{{"file", "@/x.car"}}}},
                      {"missions", {{{"id", "hunt"}, {"name", "H"}, {"script", "@/h.lua"}}}},
                      {"hunters", {{{"name", "poacher"}}}},
                      {"licenses", {{{"id", "l"}, {"name", "L"}}}}});
    loadAndMerge();
    EXPECT_TRUE(config.spawns.empty());
    EXPECT_TRUE(config.missions.empty());
    EXPECT_TRUE(config.hunterArchetypes.empty());
    EXPECT_EQ(config.licenses.size(), 1u);
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Skipped 1 spawn(s) (network client)\n"));
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Skipped 1 hunter archetype(s) (network client)\n"));
}

TEST_F(KRModMergeTest, PatchesAndVariantsApplyInLoadOrder) {
    tree.write(tree.mods, "a/rex.car");
    tree.write(tree.mods, "a/rex_hd.png");
    tree.write(tree.mods, "b/blue.car");
    tree.addMod("a", {{"name", "A"},
                      {"spawns", {{{"file", "@/rex.car"}, {"huntable", true}, {"attachAI", {{"args", {{"name", "rex"}}}}}},
                                  {{"basedOn", "a.rex"}}}}});
    tree.addMod("b", {{"name", "B"},
                      {"spawns", {{{"overrides", "mod://a/rex"}, {"menuPrice", 20}},
                                  {{"basedOn", "mod://a/rex"}, {"file", "@/blue.car"}, {"attachAI", {{"args", {{"name", "blue"}}}}}},
                                  {{"basedOn", "b.later"}}}}});
    tree.addMod("c", {{"name", "C"}, {"spawns", {{{"overrides", "a.rex"}, {"huntable", {{"menuPrice", 30}}}}}}});
    loadAndMerge();
    EXPECT_EQ(spawnIds(), (std::vector<std::string>{"a.rex#0", "b.blue#1"}));
    EXPECT_EQ(config.spawns[0].menuPrice, 30);
    EXPECT_EQ(config.spawns[0].sidecars.hd, (tree.mods / "a/rex_hd.png").string());
    EXPECT_EQ(config.spawns[1].sidecars.hd, "") << "a variant with its own model takes the maps beside it";
    EXPECT_EQ(config.spawns[1].json["basedOn"], "a.rex");
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Spawn 'a.rex' patched by b\n"));
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Spawn 'a.rex' patched by c\n"));
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Applied 2 spawn override(s)\n"));
    EXPECT_THAT(mergeLog, HasSubstr("resolves to the same id - give it its own attachAI.args.name\n"));
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Warning: variant base 'b.later' (from "));
    EXPECT_THAT(mergeLog, HasSubstr("[ModLoader] Derived 1 spawn variant(s)\n"));
}

TEST_F(KRModMergeTest, WeaponsPatchesAndTheirMaterialMaps) {
    tree.addProvider("p", {{"modId", "legacy"}});
    tree.loadProviders();
    tree.write(tree.base, "game/rifle.car");
    tree.write(tree.base, "game/rifle_hd.png");
    capturedLog([&] {
        config.parseWeaponEntries(json{{"Rifle", {{"file", "game/rifle.car"}, {"weaponSlot", 2},
                                                  {"hdMaterials", {{"hd", "game/rifle_hd.png"}}},
                                                  {"worldModel", {{"file", "game/rifle_world.3df"}}}}},
                                       {"Bow", {{"file", "game/bow.car"}, {"weaponSlot", 3}}}},
                                  false);
    });
    ASSERT_NE(weapon("CANONICAL.Rifle"), nullptr);
    const std::string rifleMaps = weapon("CANONICAL.Rifle")->hdMaterials.hd;
    ASSERT_FALSE(rifleMaps.empty());
    tree.addMod("legacy", {{"name", "Legacy"}, {"weapons", {{"Bow", {{"file", "@/bow.car"}, {"weaponSlot", 3}}}}}});
    tree.addMod("m", {{"name", "M"},
                      {"weapons", {{"Rifle", {{"overrides", "CANONICAL.Rifle"}, {"weaponSlot", 4}, {"projectiles", {{"damage", 99}}}}},
                                   {"Nothing", {{"overrides", ""}}},
                                   {"Spear", {{"file", "@/spear.car"}, {"weaponSlot", 0}, {"fireModes", {3, 0, -1, 1.5, -2}}}}}},
                      {"materialOverrides", {{{"target", "mod://m/Spear"}, {"hdMaterials", {{"hd", "@/spear_hd.png"}}},
                                              {"stance", {{"enabled", true}}}}}}});
    loadAndMerge();
    const auto* rifle = weapon("CANONICAL.Rifle");
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->weaponSlot, 4);
    EXPECT_EQ(rifle->damage, 99.0f);
    EXPECT_EQ(rifle->hdMaterials.hd, rifleMaps) << "a patch keeps the weapon's material maps";
    EXPECT_TRUE(config.weaponSlots.at(2).empty());
    EXPECT_EQ(weapon("CANONICAL.Bow")->sourceName, "legacy");
    const auto* spear = weapon("m.Spear");
    ASSERT_NE(spear, nullptr);
    EXPECT_EQ(spear->weaponSlot, 1);
    EXPECT_EQ(spear->fireModes, (std::vector<std::int32_t>{3, -1}));
    EXPECT_EQ(spear->hdMaterials.hd, (tree.mods / "m/spear_hd.png").string());
    EXPECT_EQ(spear->worldModel.file, rifle->worldModel.file);
    EXPECT_FALSE(spear->worldModel.present);
    for (const char* line : {"[ModLoader] Weapon patch 'Nothing' in m names no target; skipped\n",
                             "[ModLoader] Warning: weaponSlot for 'Spear' must be 1-9. Using slot 1.\n"})
        EXPECT_THAT(loadLog, HasSubstr(line));
    for (const char* line : {"[ModLoader] Merged 1 weapon(s) (1 replaced base-config copies)\n",
                             "[ModLoader] Weapon 'CANONICAL.Rifle' moved from slot 2 to slot 4\n",
                             "[ModLoader] Weapon 'CANONICAL.Rifle' patched by m\n",
                             "[ModLoader] Warning: materialOverrides \"stance\" ignored on weapon 'm.Spear' (from m)\n",
                             "[ModLoader] Applied 1 weapon material override(s)\n"})
        EXPECT_THAT(mergeLog, HasSubstr(line));
}

} // namespace
