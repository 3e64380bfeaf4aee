// A scripted mods tree with every section, valid and mistyped, a provider, hidden folders and a
// linked mod, loaded and merged; the merged configuration's dump must match the golden file
// (KR_UPDATE_GOLDEN=1 rewrites it), and reloading must merge nothing twice.
#include "mods/ModTree.h"

#include "config/KRGameConfiguration.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using krtest::capturedLog;

namespace {

const char* const kTree[][2] = {
    {"legacy", R"({"name": "Legacy data", "type": "Full",
        "multiplayer": {"playerModel": "@/hunter.car"},
        "spawns": [{"file": "@/rex.car", "huntable": {"menuPrice": 12}, "attachAI": {"args": {"name": "rex"}}}],
        "weapons": {"Rifle": {"file": "@/rifle.car", "weaponSlot": 2, "worldModel": {"file": "@/rifle.3df"}}},
        "missions": [{"id": "first", "name": "First", "script": "@/first.lua"}]})"},
    {"alpha", R"({"name": "Alpha", "type": "Full", "version": "1.2",
        "equipment": {"groups": ["survival"], "radar": false, "requiresSetting": "hardcore"},
        "multiplayer": {"playerModel": "@/alpha.car", "avatars": [{"id": "red", "skin": "@/red.png"}, {"id": "plain"}]},
        "spawnGroups": [{"name": "Forest"}, {"name": "v2"}, {"displayName": "nameless"}],
        "spawns": [{"file": "@/raptor.car", "huntable": true, "groups": ["Forest"]},
                   {"file": "@/bird.car", "attachAI": {"controller": "flyer", "args": {"name": "crow"}}},
                   {"file": 12}],
        "hunters": [{"name": "poacher", "skill": 3}, {"skill": 1}],
        "weapons": {"Bow": {"file": "@/bow.car", "weaponSlot": 3, "fireModes": [1, -1]},
                    "Broken": {"rounds": "many"}},
        "licenses": [{"id": "swamp", "name": "Swamp", "menu": {"menuPrice": 5}}, {"id": "nameless"}],
        "missions": [{"id": "escape", "name": "Escape", "script": "@/escape.lua", "files": ["@/escape.png"]}],
        "hostPresets": [{"id": "night", "name": "Night hunt", "session": {"timeOfDay": "night"}}],
        "settings": [{"id": "hardcore", "type": "toggle", "default": false}],
        "clientScripts": [{"id": "hud", "script": "@/hud.lua"}],
        "selectionOverrides": [{"target": "mod://legacy/rex", "menuImage": "@/rex.png", "menuOrder": 1}],
        "ui": {"compass": "@/compass.png"},
        "hunterSwimming": {"speed": 2}, "hunterMovement": {"sprint": 1.5}, "cinematic": {"enabled": false},
        "advancements": {"groups": ["survival"], "levels": [{"name": "Rookie", "score": 0}, {"name": "Ace", "score": 90}]},
        "materialOverrides": [{"target": "mod://legacy/rex", "hdMaterials": {"hd": "@/rex_hd.png"}}],
        "maps": [{"path": "maps/v2/AREA1", "price": 7, "menu": false},
                 {"mission": "escape", "map": "@/maps/v2/AREA1.MAP"},
                 {"name": "Soon", "locked": "Next season"}]})"},
    {"beta", R"({"name": "Beta", "allModeOnly": true, "startingCredits": 300,
        "spawns": [{"overrides": "mod://alpha/spawns/mod_raptor_0", "huntable": {"menuPrice": 40}},
                   {"basedOn": "alpha.mod_raptor_0", "attachAI": {"args": {"name": "blue raptor"}}}],
        "spawnGroups": [{"name": "Forest"}],
        "licenses": [{"id": "swamp", "name": "Copy"}],
        "weapons": {"BowPatch": {"overrides": "mod://alpha/weapons/Bow", "weaponSlot": 4},
                    "Sling": {"file": "@/sling.car"}},
        "maps": [{"overrides": "alpha:AREA1", "menu": true, "price": 3}]})"},
    {"gamma-mistyped", R"({"name": "Mistyped", "spawnGroups": [{"name": "Lost"}],
        "multiplayer": {"avatars": [{"id": 7, "model": "@/x.car"}]}})"},
    {"delta-header", R"({"name": "Header", "type": 9})"},
    {".hidden", R"({"name": "Hidden"})"},
    {"install", R"({"name": "Inbox"})"},
};

// Paths below the temporary root are written relative to it, so the dump is the same everywhere.
json relative(json value, const std::string& root) {
    if (value.is_object() || value.is_array()) {
        for (json& member : value)
            member = relative(member, root);
    } else if (value.is_string()) {
        std::string text = value.get<std::string>();
        for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root))
            text.replace(at, root.size(), "<root>");
        value = text;
    }
    return value;
}

json dump(const KRModLoader& loader, const KRGameConfiguration& config) {
    json mods = json::array();
    for (const KRModInfo& mod : loader.mods)
        mods.push_back({{"path", mod.path}, {"loaded", mod.loaded}, {"error", mod.error}, {"type", mod.type},
                        {"version", mod.version}, {"ownLoadMode", mod.ownLoadMode}, {"allModeOnly", mod.allModeOnly},
                        {"canonicalProvider", mod.canonicalProvider}});
    json spawns = json::array();
    for (const ConfigSpawn& s : config.spawns)
        spawns.push_back({{"spawnId", s.spawnId}, {"huntableIndex", s.huntableIndex}, {"file", s.file},
                          {"menuPrice", s.menuPrice}, {"modFolder", s.modFolder}, {"hd", s.sidecars.hd},
                          {"displayName", s.displayName()}});
    json weapons = json::object();
    for (const auto& [slot, list] : config.weaponSlots)
        for (const auto& w : list)
            weapons[std::to_string(slot)].push_back({{"id", w.weaponId}, {"file", w.file}, {"world", w.worldModel.file}});
    auto names = [](const auto& list, auto field) {
        json out = json::array();
        for (const auto& item : list)
            out.push_back(item.*field);
        return out;
    };
    const KRModMapMetadata meta = loader.getMapMetadata();
    json metadata = {{"prices", meta.prices}, {"hiddenMaps", meta.hiddenMaps}, {"lockTexts", meta.lockTexts},
                     {"missionMaps", names(meta.missionMaps, &KRModMissionMap::key)},
                     {"lockedMaps", names(meta.lockedMaps, &KRModLockedMap::key)}};
    return {{"mods", mods},
            {"addOnMods", config.addOnMods},
            {"allModeOnlyAddOns", config.allModeOnlyAddOns},
            {"spawns", spawns},
            {"spawnGroups", names(config.spawnGroups, &SpawnGroup::name)},
            {"licenses", names(config.licenses, &ConfigLicense::id)},
            {"missions", names(config.missions, &ConfigMission::id)},
            {"hostPresets", names(config.hostPresets, &KRHostSessionPreset::id)},
            {"advancementTracks", names(config.advancementTracks, &KRAdvancementTrack::source)},
            {"equipment", config.equipment},
            {"selectionOverrides", names(config.selectionOverrides, &ConfigSelectionOverride::target)},
            {"compasses", names(config.modSelectionUI, &ConfigSelectionUI::compass)},
            {"ruleSets", {config.hunterSwimmingRules.size(), config.hunterMovementRules.size(), config.openingCinematics.size()}},
            {"modSettings", names(config.modSettings, &ConfigModSettings::modFolder)},
            {"clientScripts", names(config.clientScripts, &ConfigClientScript::id)},
            {"avatars", names(config.contentAvatars, &ContentAvatar::id)},
            {"playerModels", config.contentPlayerModels},
            {"canonicalPlayerModel", config.canonicalPlayerModel},
            {"hunterArchetypes", names(config.hunterArchetypes, &HunterArchetype::name)},
            {"weapons", weapons},
            {"mapMetadata", metadata}};
}

TEST(KRModGoldenRunTest, AScriptedModsTreeMergesIntoTheGoldenConfiguration) {
    krtest::ModTree tree;
    tree.addProvider("legacy", {{"modId", "legacy"}});
    tree.loadProviders();
    for (const auto& [folder, descriptor] : kTree) {
        const bool linked = std::string(folder) == "beta";
        const fs::path at = linked ? tree.root() / "outside/beta" : tree.mods / folder;
        krtest::writeFile(at / "mod.json", descriptor);
        if (linked)
            fs::create_directory_symlink(at, tree.mods / folder);
    }
    auto loadAndMerge = [&](KRModLoader& loader) {
        KRGameConfiguration config;
        config.basePath = tree.base.string();
        capturedLog([&] {
            loader.loadMods(config.basePath);
            loader.mergeIntoConfig(config);
        });
        return relative(dump(loader, config), tree.root().string());
    };
    KRModLoader loader;
    const json first = loadAndMerge(loader);
    const json again = loadAndMerge(loader);
    EXPECT_EQ(again, first) << "reloading merges nothing twice";

    const fs::path golden = krtest::sourcePath("tests/mods/golden/merged_config.json");
    if (std::getenv("KR_UPDATE_GOLDEN"))
        krtest::writeFile(golden, first.dump(2) + "\n");
    EXPECT_EQ(first.dump(2) + "\n", krtest::readFile(golden));
}

} // namespace
