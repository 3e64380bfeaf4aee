#include "mods/ModTree.h"

namespace fs = std::filesystem;
using krtest::capturedLog;
using testing::HasSubstr;

namespace {

class KRModCreateTest : public testing::Test {
protected:
    krtest::ModTree tree;
};

TEST_F(KRModCreateTest, CreatesAStarterModThatLoads) {
    fs::remove_all(tree.mods);
    bool created = false;
    EXPECT_THAT(capturedLog([&] { created = KRModLoader::createMod("fresh", "Fresh \xc3\xa9", "", ""); }),
                HasSubstr("[ModLoader] Created new mod: Fresh \xc3\xa9 at \""));
    EXPECT_TRUE(created);
    EXPECT_EQ(krtest::readFile(tree.mods / "fresh/mod.json"),
              "{\n  \"authors\": [],\n  \"name\": \"Fresh \xc3\xa9\",\n  \"spawnGroups\": [],\n  \"spawns\": [],\n"
              "  \"version\": \"1.0.0\",\n  \"weapons\": {}\n}");
    EXPECT_EQ(krtest::readFile(tree.mods / "fresh/CHANGELOG.md"), "# Changelog\n\n## 1.0.0\n- Initial release\n");
    KRModLoader loader;
    tree.load(loader);
    ASSERT_EQ(loader.mods.size(), 1u);
    EXPECT_EQ(loader.mods[0].name, "Fresh \xc3\xa9");
    EXPECT_EQ(loader.mods[0].type, "Not Specified");
    EXPECT_FALSE(loader.mods[0].ownLoadMode);
}

TEST_F(KRModCreateTest, RefusesBadNamesAndExistingFolders) {
    krtest::writeFile(tree.mods / "taken", "a plain file");
    for (const auto& [folder, name, line] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"", "Name", "folder name and display name required"},
             {"x", "", "folder name and display name required"},
             {"../escape", "Name", "folder name and display name required"},
             {"..", "Name", "folder name and display name required"},
             {"taken", "Name", "[ModLoader] Mod folder already exists: taken\n"}}) {
        bool created = true;
        EXPECT_THAT(capturedLog([&] { created = KRModLoader::createMod(folder, name, "2", "d"); }), HasSubstr(line));
        EXPECT_FALSE(created) << folder;
    }
    EXPECT_FALSE(fs::exists(tree.userData / "escape"));
    EXPECT_EQ(krtest::readFile(tree.mods / "taken"), "a plain file");
}

struct BrokenText {
    std::string displayName, version, description;
    std::string line;
};

TEST_F(KRModCreateTest, RefusesTextThatIsNotUtf8BeforeCreatingAnything) {
    fs::remove_all(tree.mods);
    const BrokenText cases[] = {
        {"Stray \xff byte", "1.0", "d", "[ModLoader] Cannot create mod: the display name is not valid UTF-8\n"},
        {"Name", "1.\xc3", "d", "[ModLoader] Cannot create mod: the version is not valid UTF-8\n"},
        {"Name", "1.0", "over\xc0\xaflong", "[ModLoader] Cannot create mod: the description is not valid UTF-8\n"},
        {"Name", "", "\xed\xa0\x80 surrogate", "[ModLoader] Cannot create mod: the description is not valid UTF-8\n"},
    };
    for (const BrokenText& text : cases) {
        bool created = true;
        EXPECT_EQ(capturedLog([&] { created = KRModLoader::createMod("fresh", text.displayName, text.version,
                                                                     text.description); }),
                  text.line);
        EXPECT_FALSE(created) << text.line;
        EXPECT_FALSE(fs::exists(tree.mods)) << text.line;
    }
}

TEST_F(KRModCreateTest, ChangelogWritesReportFailureAndKeepTheOldText) {
    tree.addMod("m", {{"name", "M"}});
    const std::string folder = (tree.mods / "m").string();
    EXPECT_THAT(capturedLog([&] { EXPECT_FALSE(KRModLoader::saveChangelog("", "x")); }),
                HasSubstr("[ModLoader] Cannot save changelog: no mod path\n"));
    capturedLog([&] { EXPECT_TRUE(KRModLoader::saveChangelog(folder, "first")); });
    capturedLog([&] { EXPECT_TRUE(KRModLoader::saveChangelog(folder, "second")); });
    EXPECT_EQ(krtest::readFile(tree.mods / "m/CHANGELOG.md"), "second");

    // A write that cannot happen (the temporary file's name is taken by a folder) is reported,
    // and the old changelog stays whole.
    fs::create_directories(tree.mods / "m/CHANGELOG.md.tmp");
    bool saved = true;
    const std::string log = capturedLog([&] { saved = KRModLoader::saveChangelog(folder, "third"); });
    EXPECT_FALSE(saved);
    EXPECT_THAT(log, HasSubstr("[ModLoader] Failed to write CHANGELOG.md: \""));
    EXPECT_EQ(krtest::readFile(tree.mods / "m/CHANGELOG.md"), "second");
}

TEST_F(KRModCreateTest, ReportsAModFolderThatCannotBeMade) {
    fs::remove_all(tree.mods);
    krtest::writeFile(tree.mods, "a file where the mods folder should be");
    bool created = true;
    const std::string log = capturedLog([&] { created = KRModLoader::createMod("new", "New", "", ""); });
    EXPECT_FALSE(created);
    EXPECT_THAT(log, HasSubstr("[ModLoader] Failed to create mod folder: "));
}

} // namespace
