#include "mods/ModTree.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using krtest::capturedLog;
using testing::HasSubstr;

namespace {

class KRModMapsTest : public testing::Test {
protected:
    krtest::ModTree tree;
    KRModLoader loader;
};

TEST_F(KRModMapsTest, MapKeysAndReferences) {
    const fs::path nested = tree.write(tree.mods, "Jungle/maps/v2/area5.map");
    fs::create_directory_symlink(tree.mods / "Jungle", tree.root() / "jungle-link");
    EXPECT_EQ(KRModLoader::mapKeyForFile(nested), "Jungle:AREA5");
    EXPECT_EQ(KRModLoader::mapKeyForFile(tree.root() / "jungle-link/maps/v2/area5.map"), "Jungle:AREA5");
    EXPECT_EQ(KRModLoader::mapKeyForFile(tree.base / "HUNTDAT/AREA5.MAP"), "AREA5");
    const std::pair<std::string, std::string> references[] = {
        {"mod://Jungle/maps/v2/area5.map", "Jungle:AREA5"}, {"mod://Jungle", ""},
        {"Jungle:area5.map", "Jungle:AREA5.MAP"},           {"area5", "AREA5"},
        {"", ""},
    };
    for (const auto& [reference, key] : references)
        EXPECT_EQ(KRModLoader::resolveMapRef(reference), key) << reference;
    KRMapType type = static_cast<KRMapType>(0);
    EXPECT_TRUE(krMapTypeFromSubdir("MEGA2X", type));
    EXPECT_EQ(static_cast<int>(type), 3);
    EXPECT_FALSE(krMapTypeFromSubdir("huge", type));
    EXPECT_EQ(static_cast<int>(type), 3);
}

TEST_F(KRModMapsTest, DeclarationsMissionsLockedEntriesAndPatches) {
    tree.write(tree.mods, "swamp/art/preview.png");
    tree.write(tree.mods, "swamp/grass.json");
    tree.write(tree.mods, "swamp/tree.glb");
    fs::create_directories(tree.mods / "swamp/hd");
    tree.addMod("swamp", {{"name", "Swamp"},
                          {"maps", {{{"path", "maps/v2/AREA9"}, {"type", "v2"}, {"price", 12.9}, {"menuOrder", 2.5},
                                     {"menu", false}, {"previewImage", "@/art/preview.png"}, {"description", "@/none.txt"},
                                     {"dynamicGrass", "@/grass.json"}, {"hdTerrainTextures", "@/hd"},
                                     {"objectOverrides", {{{"index", 4}, {"hidden", true}},
                                                          {{"index", 4}, {"sway", true}, {"model", "@/missing.3df"}},
                                                          {{"index", 6}, {"model", (tree.mods / "swamp/tree.glb").string()}},
                                                          {{"index", 7}, {"model", "@/tree.glb"}}}}},
                                    {{"path", "@/extra/AREA7"}, {"type", "Mega"}},
                                    {{"path", "@/extra/AREA8"}, {"type", "Mega"}},
                                    {{"path", "x/AREA6"}, {"type", "huge"}},
                                    {{"mission", "rescue"}, {"path", "ignored"}, {"map", "@/maps/v2/area9.map"},
                                     {"huntables", {{{"id", "rex"}, {"price", 5}}}}},
                                    {{"mission", "nomap"}},
                                    {{"name", "Soon"}, {"locked", ""}},
                                    {{"name", "neither"}}}}});
    tree.addMod("patcher", {{"name", "Patcher"},
                            {"maps", {{{"overrides", "mod://swamp/maps/v2/AREA9.map"}, {"menu", true}, {"price", 3},
                                       {"path", "dropped"}, {"objectOverrides", {{{"index", 4}, {"rig", false}}}}},
                                      {{"overrides", "AREA5"}, {"locked", true}},
                                      {{"overrides", "mod://nothing"}}}}});
    const std::string log = tree.load(loader);
    const KRModMapMetadata meta = loader.getMapMetadata();
    EXPECT_EQ(meta.prices.at("swamp:AREA9"), 3);
    EXPECT_FALSE(meta.menuOrders.count("swamp:AREA9"));
    EXPECT_FALSE(meta.hiddenMaps.count("swamp:AREA9"));
    EXPECT_EQ(meta.menus.at("swamp:AREA9").previewImage, (tree.mods / "swamp/art/preview.png").string());
    EXPECT_EQ(meta.menus.at("swamp:AREA9").description, "");
    EXPECT_EQ(loader.getMapDynamicGrass("swamp:AREA9"), (tree.mods / "swamp/grass.json").string());
    EXPECT_EQ(loader.getMapHdTerrainTextures("swamp:AREA9"), (tree.mods / "swamp/hd").string());
    EXPECT_EQ(loader.getMapDynamicGrass("AREA9"), std::nullopt);

    const KRObjectOverride& object = loader.getMapObjectOverrides("swamp:AREA9").at(4);
    EXPECT_TRUE(object.hidden);
    EXPECT_EQ(object.sway, 1);
    EXPECT_EQ(object.rig, 0);
    EXPECT_EQ(object.model, "");
    // A model is named inside the mod; an absolute path is refused even to a file of the mod.
    EXPECT_EQ(loader.getMapObjectOverrides("swamp:AREA9").at(6).model, "");
    EXPECT_EQ(loader.getMapObjectOverrides("swamp:AREA9").at(7).model, (tree.mods / "swamp/tree.glb").string());
    KRObjectOverrideTable base;
    base[4].maxRenderDistance = 9.0f;
    base[5].hidden = true;
    const KRObjectOverrideTable merged = loader.mergedObjectOverrides("swamp:AREA9", base);
    EXPECT_EQ(merged.at(4).maxRenderDistance, 9.0f);
    EXPECT_TRUE(merged.at(4).hidden);
    EXPECT_TRUE(merged.at(5).hidden);
    EXPECT_EQ(loader.mergedObjectOverrides("AREA1", base), base);

    ASSERT_EQ(loader.content.mapRoots.size(), 1u);
    EXPECT_EQ(loader.content.mapRoots[0].folder, (tree.mods / "swamp/extra").string());
    ASSERT_EQ(meta.missionMaps.size(), 1u);
    EXPECT_EQ(meta.missionMaps[0].key, "swamp:MISSION:RESCUE");
    EXPECT_EQ(meta.missionMaps[0].mapName, "AREA9");
    EXPECT_EQ(meta.missionMaps[0].settings["huntables"][0], (json{{"id", "rex"}, {"name", "rex"}, {"price", 5}}));
    ASSERT_EQ(meta.lockedMaps.size(), 1u);
    EXPECT_EQ(meta.lockedMaps[0].key, "swamp:LOCKED:SOON");
    EXPECT_EQ(meta.lockTexts.at("swamp:LOCKED:SOON"), "LOCKED");
    EXPECT_EQ(meta.lockTexts.at("AREA5"), "LOCKED");
    EXPECT_EQ(loader.content.mapPatches[0].patch.contains("path"), false);

    for (const char* line : {
             "[ModLoader] Map \"AREA9\" (swamp) price: 12\n",
             "[ModLoader] Map \"AREA9\" (swamp) is not offered in the hunt menu\n",
             "[ModLoader] Map \"AREA9\" (swamp) object 4 override: hidden\n",
             "[ModLoader] swamp declares map folder \"extra\" as Mega\n",
             "[ModLoader] Map \"AREA6\" (swamp) has unknown type \"huge\"; expected v1, v2, mega, mega2x, 256 or 512\n",
             "[ModLoader] Mission map \"rescue\" (swamp) plays on AREA9 with 1 choice(s)\n",
             "[ModLoader] Mission map \"nomap\" (swamp) names no \"map\" to play on; skipped\n",
             "[ModLoader] patcher has a map patch whose \"overrides\" names nothing; skipped\n",
             "[ModLoader] patcher patches map swamp:AREA9\n",
             "[ModLoader] Map \"AREA9\" (swamp) is offered in the hunt menu again, patched by patcher\n",
             "[ModLoader] Map \"AREA9\" (swamp) price: 3, patched by patcher\n",
             "[ModLoader] Map patch from patcher names \"AREA5\", which no mod.json maps entry declares;",
             "[ModLoader] Map \"AREA5\" () is locked: \"LOCKED\", patched by patcher\n",
             "[ModLoader] Applied 2 map patch(es)\n"})
        EXPECT_THAT(log, HasSubstr(line));
    EXPECT_THAT(log, HasSubstr("model \"@/missing.3df\" is not a file: "));
    EXPECT_THAT(log, HasSubstr(") object 6 model \"" + (tree.mods / "swamp/tree.glb").string() +
                               "\" refused: a mod names its models inside the mod or the game, not by an absolute path"));
    EXPECT_THAT(log, HasSubstr(") description \"@/none.txt\" does not exist: "));
}

TEST_F(KRModMapsTest, MenuStatRows) {
    const json rows = json::parse(R"([{"label": "A", "value": 3}, {"label": "", "value": 1}, {"label": "B"},
                                      {"label": "C", "value": -2}, "x", {"value": 0.5}])");
    const std::vector<ConfigMenuStat> expected = {{"A", 1.0f}, {"B", 0.0f}, {"C", 0.0f}};
    EXPECT_EQ(ConfigMenuStat::listFromJson(rows), expected);
    EXPECT_EQ(ConfigMenuStat::listFromJson(ConfigMenuStat::listToJson(expected)), expected);
    EXPECT_TRUE(ConfigMenuStat::listFromJson(json::object()).empty());
}

} // namespace
