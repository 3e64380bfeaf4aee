// The content in force in a game mode: equipment patches of the mods serving it, the classic modes'
// admission test, the rank track of a mode and the spawns of the active group.
#include <filesystem>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"

using nlohmann::json;
using configtest::captured;
using Selection = KRGameConfiguration::ModSelection;

namespace {

ConfigEquipmentOverride patchOf(const std::string& mod, std::vector<std::string> groups, json patch, bool ownGame = false,
                                std::string requiresSetting = "")
{
    ConfigEquipmentOverride override;
    override.modFolder = mod;
    override.groups = std::move(groups);
    override.json = std::move(patch);
    override.ownLoadMode = ownGame;
    override.requiresSetting = std::move(requiresSetting);
    return override;
}

TEST(EquipmentOverride, ServesModesByFolderPathAndGroups)
{
    const ConfigEquipmentOverride starred = patchOf("X", {"v1", "*"}, json::object());
    const ConfigEquipmentOverride plain = patchOf("X", {"v2"}, json::object());
    const ConfigEquipmentOverride unnamed = patchOf("", {}, json::object());
    const struct {
        const ConfigEquipmentOverride& override;
        const char* mode;
        bool serves;
    } cases[] = {
        {starred, "", false},          {starred, "all", true},        {starred, "anything", true},
        {plain, "X", true},            {plain, "/mods/games/X", true}, {plain, "/mods/X/more", false},
        {plain, "v2", true},           {plain, "v1", false},          {plain, "XY", false},
        {unnamed, "", false},          {unnamed, "folder/", false},   {unnamed, "v1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.override.servesMode(c.mode), c.serves) << c.override.modFolder << " in '" << c.mode << "'";
}

struct ApplyCase {
    const char* name;
    std::vector<ConfigEquipmentOverride> overrides;
    std::string mode;
    std::vector<Selection> selection;
    std::string owner;
    json expected;
    std::string message; // empty: nothing printed
};

TEST(EquipmentOverride, AppliesThePatchesOfTheModsInForce)
{
    const json base = {{"slots", json::array({{{"type", "camp"}, {"id", "x"}, {"size", 1}}, {{"type", "radar"}, {"range", 2}}})},
                       {"budget", {{"max", 5}, {"start", 1}}},
                       {"title", {{"text", "old"}}}};
    json campMerged = base;
    campMerged["slots"][0]["size"] = 3;
    json appended = base;
    appended["slots"].push_back({{"type", "camp"}, {"id", "y"}});
    appended["slots"].push_back({{"type", "flare"}});
    json typeMerged = base;
    typeMerged["slots"][1]["range"] = 9;
    json valueReplaces = base;
    valueReplaces["title"] = 7;
    valueReplaces["budget"]["max"] = 8;
    const json radarPatch = {{"slots", json::array({{{"type", "radar"}, {"range", 9}}})}};

    const ApplyCase cases[] = {
        {"no override", {}, "all", {}, "", base, ""},
        {"camp with a known id merges",
         {patchOf("A", {"*"}, {{"slots", json::array({{{"type", "camp"}, {"id", "x"}, {"size", 3}}})}})}, "v1", {}, "", campMerged,
         "[Config] Equipment: 1 mod patch(es) in force under \"v1\""},
        {"unknown camp id and new type are appended",
         {patchOf("A", {"*"}, {{"slots", json::array({{{"type", "camp"}, {"id", "y"}}, {{"type", "flare"}}, 4})}})}, "v1", {}, "",
         appended, "1 mod patch(es)"},
        {"same type merges", {patchOf("A", {"v2"}, radarPatch)}, "v2", {}, "", typeMerged, ""},
        {"a number replaces an object, an object merges",
         {patchOf("A", {"*"}, {{"title", 7}, {"budget", {{"max", 8}}}})}, "v1", {}, "", valueReplaces, ""},
        {"another mode", {patchOf("A", {"v2"}, radarPatch)}, "v1", {}, "", base, ""},
        {"selected with an empty selection", {patchOf("A", {"*"}, radarPatch)}, "selected", {}, "", base, ""},
        {"selected with the mod chosen", {patchOf("A", {}, radarPatch)}, "selected", {Selection{.id = "A"}}, "", typeMerged, ""},
        {"own game under all, empty owner", {patchOf("A", {}, radarPatch, true)}, "all", {}, "", typeMerged, ""},
        {"own game under all, its own owner", {patchOf("A", {}, radarPatch, true)}, "all", {}, "A", typeMerged, ""},
        {"own game under all, another owner", {patchOf("A", {}, radarPatch, true)}, "all", {}, "B", base, ""},
        {"add-on under all, another owner", {patchOf("A", {}, radarPatch)}, "all", {}, "B", typeMerged, ""},
        {"toggle switched off", {patchOf("A", {"*"}, radarPatch, false, "off")}, "v1", {}, "", base, ""},
        {"toggle switched on", {patchOf("A", {"*"}, radarPatch, false, "on")}, "v1", {}, "", typeMerged, ""},
        {"undeclared setting", {patchOf("A", {"*"}, radarPatch, false, "nope")}, "v1", {}, "", base, ""},
        {"mod without settings", {patchOf("B", {"*"}, radarPatch, false, "on")}, "v1", {}, "", base, ""},
    };
    for (const ApplyCase& c : cases) {
        KRGameConfiguration config;
        ConfigModSettings settings;
        settings.modFolder = "A";
        for (const auto& [id, value] : {std::pair{"off", false}, std::pair{"on", true}}) {
            ConfigModSetting toggle;
            toggle.id = id;
            toggle.defaultValue = value;
            settings.settings.push_back(toggle);
        }
        config.modSettings = {settings};
        config.equipmentBase = base;
        config.equipment = json{{"stale", true}};
        config.equipmentOverrides = c.overrides;
        const std::string out = captured([&] { config.applyEquipmentOverridesForMode(c.mode, c.selection, c.owner); });
        EXPECT_EQ(config.equipment, c.expected) << c.name;
        if (c.message.empty())
            EXPECT_TRUE(c.expected != base || out.empty()) << c.name << ": " << out;
        else
            EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        // Calling again starts from the document as read, so patches never pile up.
        captured([&] { config.applyEquipmentOverridesForMode(c.mode, c.selection, c.owner); });
        EXPECT_EQ(config.equipment, c.expected) << c.name << " (second call)";
    }
}

TEST(EquipmentOverride, AnEmptyEquipmentSectionIsLeftAlone)
{
    for (const json& empty : {json(), json::object(), json::array()}) {
        KRGameConfiguration config;
        config.equipmentBase = empty;
        config.equipment = {{"working", 1}};
        config.equipmentOverrides = {patchOf("A", {"*"}, {{"x", 1}})};
        EXPECT_EQ(captured([&] { config.applyEquipmentOverridesForMode("v1", {}, ""); }), "");
        EXPECT_EQ(config.equipment, (json{{"working", 1}}));
    }
}

TEST(ModeFilters, ClassicModesAdmitItemsByProviderAndGroups)
{
    KRGameConfiguration config;
    config.addOnMods = {"addon", "allonly"};
    config.allModeOnlyAddOns = {"allonly"};
    const struct {
        const char* mode;
        std::vector<std::string> groups;
        const char* provider;
        bool admitted;
    } cases[] = {
        {"v1", {}, "", true},           {"v1", {"v2"}, "", false},     {"v2", {"v2"}, "", true},
        {"v1", {"v1"}, "allonly", false}, {"v1", {}, "allonly", false}, {"v1", {}, "stranger", false},
        {"v1", {"v1"}, "stranger", false}, {"v1", {}, "addon", false},  {"v1", {"v1"}, "addon", true},
        {"v2", {"v1"}, "addon", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config.baseSelectionAdmits(c.mode, c.groups, c.provider), c.admitted)
            << c.mode << " provider '" << c.provider << "' groups " << c.groups.size();
}

TEST(ModeFilters, TheTrackOfAModeNeedsLevels)
{
    KRGameConfiguration config;
    KRAdvancementTrack empty;
    empty.source = "hunt";
    KRAdvancementTrack hunt;
    hunt.source = "hunt";
    hunt.levels = {KRAdvancementLevel{.id = "rookie"}};
    KRAdvancementTrack grouped = hunt;
    grouped.source = "other";
    grouped.groups = {"v1"};
    config.advancementTracks = {empty, hunt, grouped};
    EXPECT_EQ(config.advancementFor("hunt"), &config.advancementTracks[1]);
    EXPECT_EQ(config.advancementFor("/mods/hunt"), &config.advancementTracks[1]);
    EXPECT_EQ(config.advancementFor("v1"), &config.advancementTracks[2]);
    for (const char* none : {"", "all", "selected", "v2"}) EXPECT_EQ(config.advancementFor(none), nullptr) << none;
}

TEST(ModeFilters, TheActiveGroupKeepsUngroupedAndMemberSpawns)
{
    KRGameConfiguration config;
    const auto spawn = [](const char* name, std::vector<std::string> groups) {
        ConfigSpawn s;
        s.name = name;
        s.groups = std::move(groups);
        return s;
    };
    config.spawns = {spawn("free", {}), spawn("member", {"G", "H"}), spawn("stranger", {"H"})};
    EXPECT_EQ(captured([&] { EXPECT_EQ(config.getFilteredSpawns(), config.spawns); }), "");
    config.map.activeSpawnGroup = "G";
    std::vector<ConfigSpawn> kept;
    const std::string out = captured([&] { kept = config.getFilteredSpawns(); });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "free");
    EXPECT_EQ(kept[1].name, "member");
    EXPECT_EQ(out, "[Config] Filtered spawns: 2 of 3 (active group: G)\n");
}

} // namespace
