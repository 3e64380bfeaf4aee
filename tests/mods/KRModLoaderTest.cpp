#include "mods/ModTree.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using krtest::capturedLog;
using testing::HasSubstr;

namespace {

class KRModLoaderTest : public testing::Test {
protected:
    krtest::ModTree tree;
    KRModLoader loader;

    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const KRModInfo& info : loader.mods)
            names.push_back(fs::path(info.path).filename().string());
        return names;
    }
    const KRModInfo& info(const std::string& folder) const {
        for (const KRModInfo& mod : loader.mods) {
            if (fs::path(mod.path).filename() == folder)
                return mod;
        }
        throw std::runtime_error("no mod " + folder);
    }
};

TEST_F(KRModLoaderTest, WithoutAModsFolderNothingLoads) {
    fs::remove_all(tree.mods);
    bool result = false;
    EXPECT_EQ(tree.load(loader, &result), "[ModLoader] Scanning for mods in: \"" + tree.mods.string() +
                                              "\"\n[ModLoader] Mods directory does not exist, no mods loaded\n");
    EXPECT_TRUE(result);
    EXPECT_TRUE(loader.mods.empty());
    fs::create_directories(tree.userData);
    krtest::writeFile(tree.mods, "not a folder");
    EXPECT_THAT(tree.load(loader, &result), HasSubstr("[ModLoader] Mods path is not a directory: "));
    EXPECT_FALSE(result);
}

TEST_F(KRModLoaderTest, FindsCandidatesInOrderProvidersFirst) {
    tree.addProvider("p", {{"modId", "zz"}});
    tree.loadProviders();
    for (const char* folder : {"b", "A", "a", "zz", ".git", "install"})
        tree.addMod(folder, {{"name", folder}});
    fs::create_directories(tree.mods / "Install");
    krtest::writeFile(tree.mods / "plain-file", "x");
    const fs::path elsewhere = tree.root() / "elsewhere/linked";
    krtest::writeFile(elsewhere / "mod.json", R"({"name": "Linked"})");
    fs::create_directory_symlink(elsewhere, tree.mods / "linked");
    const std::string log = tree.load(loader);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"zz", "A", "Install", "a", "b", "linked"}));
    EXPECT_THAT(log, HasSubstr("[ModLoader] Loaded mod: zz from \"zz\" (canonical provider)\n"));
    EXPECT_THAT(log, HasSubstr("[ModLoader] Failed to load mod at \"" + (tree.mods / "Install").string() +
                               "\": Missing mod.json\n"));
    EXPECT_THAT(log, HasSubstr("[ModLoader] Loaded 5 mod(s) (1 failed)\n"));
    EXPECT_TRUE(info("linked").loaded);
}

TEST_F(KRModLoaderTest, ReadsTheHeader) {
    tree.addMod("full", {{"name", "Full"},
                         {"type", "Full"},
                         {"allModeOnly", true},
                         {"authors", {{"Ann", "code"}, "plain", {"solo"}, {"Bo", "art", "extra"}}},
                         {"version", 2},
                         {"Version", "2.1"},
                         {"description", 7}});
    tree.addMod("lower", {{"name", "Lower"}, {"type", "weapon"}});
    tree.addMod("empty-type", {{"name", "E"}, {"type", ""}, {"versionDisplayFormatted", "Beta 3"}});
    krtest::writeFile(tree.mods / "empty-type/maps/v2/deep/AREA1.MAP", "map");
    krtest::writeFile(tree.mods / "empty-type/CHANGELOG.md", "# Log\n");
    krtest::writeFile(tree.mods / "empty-type/menu.json", "{}");
    fs::create_directories(tree.mods / "lower/maps/v2/empty");
    krtest::writeFile(tree.mods / "broken/mod.json", "{ // comments are not JSON\n}");
    krtest::writeFile(tree.mods / "huge/mod.json", R"({"name": "Huge", "version": 7777777777738E88888888})");
    krtest::writeFile(tree.mods / "nameless/mod.json", R"({"name": 3})");

    const std::string log = tree.load(loader);
    const KRModInfo& full = info("full");
    EXPECT_EQ(full.type, "Full");
    EXPECT_TRUE(full.ownLoadMode);
    EXPECT_FALSE(full.allModeOnly);
    EXPECT_EQ(full.authors, (std::vector<std::pair<std::string, std::string>>{{"Ann", "code"}, {"Bo", "art"}}));
    EXPECT_EQ(full.version, "2.1");
    EXPECT_EQ(full.versionDisplay, "v2.1");
    EXPECT_EQ(full.description, "");
    EXPECT_THAT(log, HasSubstr("[ModLoader] full asked for allModeOnly but is a game of its own; ignoring\n"));

    EXPECT_EQ(info("lower").type, "Not Specified");
    EXPECT_FALSE(info("lower").ownLoadMode) << "a declared (unknown) type and empty map folders";
    EXPECT_EQ(info("lower").version, "1.0.0");
    EXPECT_EQ(info("lower").versionDisplay, "v1.0.0");

    const KRModInfo& maps = info("empty-type");
    EXPECT_TRUE(maps.ownLoadMode);
    EXPECT_TRUE(maps.hasChangelog);
    EXPECT_EQ(maps.changelog, "# Log\n");
    EXPECT_TRUE(maps.hasMenu);
    EXPECT_EQ(maps.versionDisplay, "Beta 3");
    EXPECT_THAT(log, HasSubstr("[ModLoader] empty-type ships maps and declares no type, so it is offered as a load mode of its own\n"));
    EXPECT_EQ(loader.content.mapFolders.size(), 2u);

    EXPECT_THAT(info("broken").error, testing::StartsWith("Invalid JSON: "));
    EXPECT_THAT(info("huge").error, testing::StartsWith("Invalid JSON: ")) << "a number no double holds";
    EXPECT_EQ(info("nameless").error, "Missing required 'name' field");
}

TEST_F(KRModLoaderTest, AMistypedMemberSkipsOnlyThatModAndLeavesNothingOfIt) {
    tree.addMod("a-good", {{"name", "Good"}, {"spawnGroups", {{{"name", "Forest"}}}}});
    tree.addMod("b-bad", {{"name", "Bad"},
                          {"spawnGroups", {{{"name", "Swamp"}}}},
                          {"multiplayer", {{"avatars", {{{"id", 5}, {"model", "x.car"}}}}}}});
    tree.addMod("c-bad-header", {{"name", "Header"}, {"allModeOnly", "yes"}});
    tree.addMod("d-good", {{"name", "Later"}, {"spawnGroups", {{{"name", "Plains"}}}}});
    bool result = false;
    const std::string log = tree.load(loader, &result);
    EXPECT_TRUE(result);
    EXPECT_THAT(log, HasSubstr("[ModLoader] Failed to load mod at \"" + (tree.mods / "b-bad").string() +
                               "\": Error reading mod.json: "));
    EXPECT_THAT(log, HasSubstr("[ModLoader] Loaded 2 mod(s) (2 failed)\n"));
    std::vector<std::string> groups;
    for (const SpawnGroup& group : loader.content.spawnGroups)
        groups.push_back(group.name);
    EXPECT_EQ(groups, (std::vector<std::string>{"Forest", "Plains"}));
    EXPECT_FALSE(info("b-bad").loaded);
    EXPECT_FALSE(info("c-bad-header").loaded);
    EXPECT_TRUE(info("d-good").loaded);
}

TEST_F(KRModLoaderTest, ReloadingStartsFromNothing) {
    tree.addMod("m", {{"name", "M"}, {"spawnGroups", {{{"name", "G"}}}}});
    tree.load(loader);
    tree.load(loader);
    EXPECT_EQ(loader.content.spawnGroups.size(), 1u);
    fs::remove_all(tree.mods / "m");
    tree.load(loader);
    EXPECT_TRUE(loader.content.spawnGroups.empty());
    EXPECT_TRUE(loader.mods.empty());
}

} // namespace
