#include "mods/KRResourceManifest.h"
#include "resources/PathResolver.h"
#include "resources/GameTree.h"

namespace fs = std::filesystem;
using krtest::capturedLog;

namespace {

TEST(KRResourceManifestSafetyTest, BundleEntriesMustBeRelativeModAssets) {
    const std::pair<std::string, std::string> cases[] = {
        {"mods/a/b.png", ""},
        {"mods/a/B.PNG", ""},
        {"mods/a/./x/.../b.json", ""},
        {"", "empty path"},
        {"/mods/a.png", "absolute path"},
        {"\\mods\\a.png", "absolute path"},
        {"C:mods/a.png", "drive-qualified path"},
        {"mods/../a.png", "path traversal"},
        {"mods\\..\\a.png", "path traversal"},
        {std::string("mods/a.png\0x.png", 16), "NUL character"},   // the system would see "mods/a.png"
        {"mods/a/b", "disallowed file type (none)"},
        {"mods/a/.json", "disallowed file type (none)"},
        {"mods/a/b.exe", "disallowed file type .exe"},
        {"mods/a/run.lua", "disallowed file type .lua"},
        {"mods/a/b.jpeg", "disallowed file type .jpeg"},
        {"maps/a.png", "outside mods/"},
    };
    for (const auto& [path, expectedReason] : cases) {
        std::string reason;
        EXPECT_EQ(KRResourceManifest::isSafeBundleEntry(path, reason), expectedReason.empty()) << path;
        EXPECT_EQ(reason, expectedReason) << path;
    }
}

TEST(KRResourceManifestHashTest, BundleIdCoversPathsSizesAndFingerprints) {
    KRResourceManifest manifest;
    manifest.computeHash();
    EXPECT_EQ(manifest.bundleId, "");
    manifest.entries.push_back({"mods/demo/skin.png", "/x/skin.png", 1234, 0, "demo", false});
    manifest.computeHash();
    EXPECT_EQ(manifest.bundleId, "bundle_2445ca99");
    manifest.entries[0].crc = 0x12345678;
    manifest.computeHash();
    EXPECT_EQ(manifest.bundleId, "bundle_421065fb");
    manifest.entries[0].storeServed = true;
    manifest.computeHash();
    EXPECT_EQ(manifest.bundleId, "");
    EXPECT_FALSE(manifest.hasBundledEntries());
}

class KRResourceManifestCollectTest : public testing::Test {
protected:
    krtest::GameTree tree;
    KRResourceManifest manifest;
    std::string base = tree.base.string();

    void SetUp() override { manifest.modsDirectory = tree.mods; }
    std::vector<std::string> paths() const {
        std::vector<std::string> result;
        for (const ManifestEntry& entry : manifest.entries)
            result.push_back(entry.path);
        return result;
    }
};

TEST_F(KRResourceManifestCollectTest, KeepsOnlyAssetFilesOfModsAndSaysWhy) {
    tree.addProvider("p", {{"modId", "legacy"}});
    tree.loadProviders();
    const fs::path skin = tree.write(tree.mods, "swamp/SKIN.PNG", "12345");
    const fs::path script = tree.write(tree.mods, "swamp/run.lua");
    const fs::path bare = tree.write(tree.mods, "swamp/README");
    const fs::path inBase = tree.write(tree.base, "game/a.png");
    const fs::path inProvider = tree.write(tree.mods, "legacy/a.png");
    const fs::path elsewhere = tree.write(tree.root(), "elsewhere/real/x.png");
    fs::create_directory_symlink(elsewhere.parent_path(), tree.mods / "linked");
    fs::create_symlink(skin, tree.mods / "swamp/link.png");
    fs::create_directories(tree.mods / "swamp/folder.png");

    const std::string log = capturedLog([&] {
        for (const fs::path& file : {skin, script, bare, inBase, inProvider, tree.mods / "linked/x.png",
                                     tree.mods / "swamp/link.png", tree.mods / "swamp/folder.png",
                                     tree.mods / "swamp/missing.png", skin})
            manifest.addPath(file, base);
        manifest.deduplicate();
    });
    ASSERT_EQ(paths(), (std::vector<std::string>{"mods/swamp/SKIN.PNG"}));
    EXPECT_EQ(manifest.entries[0].modId, "swamp");
    EXPECT_EQ(manifest.entries[0].size, 5u);
    EXPECT_EQ(manifest.entries[0].absolutePath, skin.string());
    EXPECT_EQ(log, "[Bundle] Refusing non-asset file: \"" + script.string() + "\"\n"
                   "[Bundle] Refusing non-asset file: \"" + bare.string() + "\"\n"
                   "[Bundle] Refusing file outside the mods directory: \"" + elsewhere.string() + "\"\n"
                   "[Bundle] Refusing symlink: \"" + (tree.mods / "swamp/link.png").string() + "\"\n");
}

TEST_F(KRResourceManifestCollectTest, ScansJsonForExistingAssetPaths) {
    const fs::path a = tree.write(tree.mods, "m/a.wav");
    const fs::path b = tree.write(tree.mods, "m/b.json");
    const nlohmann::json document = {{"x", {{"deep", {a.string(), 3, nullptr, true}}}},
                                     {"y", b.string()},
                                     {"z", (tree.mods / "m/missing.wav").string()},
                                     {"w", "mods/m/a.wav"}};
    manifest.addPathsFromJson(document, base);
    manifest.deduplicate();
    EXPECT_EQ(paths(), (std::vector<std::string>{"mods/m/a.wav", "mods/m/b.json"}));
}

TEST_F(KRResourceManifestCollectTest, LeavesPublishedModsOfTheStoresVersionToTheStore) {
    tree.write(tree.mods, "pub/mod.json", R"({"name": "p", "version": "1.0.0"})");
    tree.write(tree.mods, "old/mod.json", R"({"name": "o", "version": "1.0"})");
    tree.write(tree.mods, "nover/mod.json", R"({"name": "n"})");
    for (const char* file : {"pub/a.png", "pub/b.png", "old/a.png", "old/b.png", "nover/a.png", "own/a.png"})
        manifest.addPath(tree.write(tree.mods, file), base);
    manifest.deduplicate();
    const std::vector<PublishedMod> store = {{"pub", "0.9"}, {"pub", "1.0.0"}, {"old", "1.0.0"},
                                             {"nover", "2"}, {"", "1"}};
    const std::string log = capturedLog([&] { manifest.classifyStoreServed(store); });
    EXPECT_EQ(log, "[Bundle] nover is published but the installed version (?) is not the store's (2); bundling it\n"
                   "[Bundle] old is published but the installed version (1.0) is not the store's (1.0.0); bundling it\n");
    ASSERT_EQ(manifest.storeMods.size(), 1u);
    EXPECT_EQ(manifest.storeMods[0].modId, "pub");
    EXPECT_EQ(manifest.storeMods[0].version, "1.0.0");
    std::vector<std::string> travelling;
    for (const ManifestEntry& entry : manifest.bundledEntries())
        travelling.push_back(entry.path);
    EXPECT_EQ(travelling, (std::vector<std::string>{"mods/nover/a.png", "mods/old/a.png", "mods/old/b.png",
                                                    "mods/own/a.png"}));
}

TEST_F(KRResourceManifestCollectTest, FingerprintChangesWithContentOfTheSameSize) {
    const fs::path file = tree.write(tree.mods, "m/a.png", "aaaa");
    manifest.addPath(file, base);
    manifest.computeHash();
    const std::string unfingerprinted = manifest.bundleId;
    manifest.fingerprintContents();
    const std::string first = manifest.bundleId;
    krtest::writeFile(file, "aaab");
    manifest.entries[0].crc = 0;
    manifest.computeHash();
    EXPECT_EQ(manifest.bundleId, unfingerprinted);
    manifest.fingerprintContents();
    EXPECT_NE(manifest.bundleId, first);
    EXPECT_NE(manifest.bundleId, unfingerprinted);
}

TEST_F(KRResourceManifestCollectTest, ReportsEntriesThatMustNotBeSent) {
    const fs::path real = tree.write(tree.mods, "m/real.png");
    fs::create_symlink(real, tree.mods / "m/link.png");
    manifest.entries = {{"mods/m/../../x.png", "", 1, 0, "m", false},
                        {"maps/a.png", "", 1, 0, "", false},
                        {"mods/m/link.png", (tree.mods / "m/link.png").string(), 1, 0, "m", true},
                        {"mods/m/real.png", real.string(), 1, 0, "m", false}};
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"mods/m/../../x.png", "path traversal"}, {"maps/a.png", "outside mods/"}, {"mods/m/link.png", "symlink"}};
    EXPECT_EQ(manifest.unsafeEntries(), expected);
}

TEST_F(KRResourceManifestCollectTest, InstalledVersionReadsOnlyStrings) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"version": "2.0", "Version": "1"})", "2.0"}, {R"({"Version": "1.5"})", "1.5"},
        {R"({"version": 2, "Version": "1.5"})", ""},      {R"([1])", ""},
        {"{broken", ""},
    };
    for (const auto& [document, version] : cases) {
        krtest::writeFile(tree.mods / "v/mod.json", document);
        EXPECT_EQ(KRResourceManifest::installedModVersion(tree.mods / "v"), version) << document;
    }
    EXPECT_EQ(KRResourceManifest::installedModVersion(tree.mods / "absent"), "");
}

} // namespace
