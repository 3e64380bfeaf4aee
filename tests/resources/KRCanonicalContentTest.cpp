#include "resources/KRCanonicalContent.h"
#include "resources/PathResolver.h"
#include "resources/GameTree.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using krtest::capturedLog;

namespace {

class KRCanonicalContentTest : public testing::Test {
protected:
    KRCanonicalContent& registry = KRCanonicalContent::instance();
    krtest::GameTree tree;

    static json fileEntry(const std::string& src, const std::string& dest, json canonical, bool required = true) {
        return {{"src", src}, {"dest", dest}, {"canonical", std::move(canonical)}, {"required", required}};
    }
    std::vector<std::string> loadedIds() const {
        std::vector<std::string> ids;
        for (const auto& provider : registry.providers())
            ids.push_back(provider.modId);
        return ids;
    }
};

TEST_F(KRCanonicalContentTest, LoadsRequiredProvidersFirstAndLogsEach) {
    tree.addProvider("a", {{"modId", "opt"}, {"required", false}, {"version", "2"}});
    tree.addProvider("b", {{"modId", "req"}, {"version", "1.0"},
                           {"files", {fileEntry("X.MAP", "maps/x.map", {"game/x.map", "data/x.map"}),
                                      json{{"canonical", {"game/nosrc.map"}}}}}});
    fs::create_directories(tree.base / "canonical" / "empty-folder");
    const std::string log = tree.loadProviders();
    EXPECT_EQ(loadedIds(), (std::vector<std::string>{"req", "opt"}));
    EXPECT_EQ(log, "[Canonical] Provider req v1.0 (required): 1 files, 2 aliases\n"
                   "[Canonical] Provider opt v2 (optional): 0 files, 0 aliases\n");
    EXPECT_EQ(registry.provider("req")->name, "req");
    EXPECT_EQ(registry.providerFor("base://Game/X.map"), "req");
    EXPECT_EQ(registry.providerFor("game/nosrc.map"), "");
    EXPECT_FALSE(registry.isProvider("REQ"));
}

TEST_F(KRCanonicalContentTest, BadManifestsAreReportedAndTheOthersKept) {
    tree.addProvider("good", {{"modId", "good"}});
    krtest::writeFile(tree.base / "canonical/syntax/manifest.json", "{ not json");
    tree.addProvider("noid", {{"name", "x"}});
    tree.addProvider("typed-id", {{"modId", 7}});
    tree.addProvider("typed-required", {{"modId", "t"}, {"required", "yes"}});
    tree.addProvider("typed-files", {{"modId", "f"}, {"files", {"not an object"}}});
    krtest::writeFile(tree.base / "canonical/top-array/manifest.json", "[1,2]");
    const std::string log = tree.loadProviders();
    EXPECT_EQ(loadedIds(), (std::vector<std::string>{"good"}));
    EXPECT_THAT(log, testing::HasSubstr("[Canonical] Manifest has no modId: \"" +
                                        (tree.base / "canonical/noid/manifest.json").string() + "\"\n"));
    for (const char* folder : {"syntax", "typed-id", "typed-required", "typed-files", "top-array"})
        EXPECT_THAT(log, testing::HasSubstr("[Canonical] Bad manifest \"" +
                                            (tree.base / "canonical" / folder / "manifest.json").string() + "\": "))
            << folder;
}

TEST_F(KRCanonicalContentTest, MissingFoldersAreReported) {
    EXPECT_EQ(capturedLog([&] { EXPECT_FALSE(registry.load(tree.base)); }),
              "[Canonical] No canonical/ directory under \"" + tree.base.string() + "\"\n");
    fs::create_directories(tree.base / "canonical");
    EXPECT_EQ(capturedLog([&] { EXPECT_FALSE(registry.load(tree.base)); }),
              "[Canonical] No manifest.json under \"" + (tree.base / "canonical").string() + "\"\n");
}

TEST_F(KRCanonicalContentTest, NormalizesKeys) {
    EXPECT_EQ(KRCanonicalContent::normalizeKey("./Game/Maps\\A.MAP"), "game/maps/a.map");
    EXPECT_EQ(KRCanonicalContent::normalizeKey("././x"), "x");
    EXPECT_EQ(KRCanonicalContent::normalizeKey("../X"), "../x");
}

TEST_F(KRCanonicalContentTest, RedirectsBaseAssetsToTheFirstInstalledCopy) {
    tree.addProvider("1", {{"modId", "first"}, {"files", {fileEntry("A", "a.map", {"game/a.map"})}}});
    tree.addProvider("2", {{"modId", "second"}, {"files", {fileEntry("A", "other/a.map", {"Game/A.MAP"})}}});
    tree.loadProviders();
    const fs::path inBase = tree.base / "game/a.map";
    EXPECT_EQ(registry.redirect("game/a.map"), tree.mods / "first/a.map");
    EXPECT_EQ(registry.resolveBaseAsset(tree.base, "game/a.map"), inBase.string());

    const fs::path secondCopy = tree.write(tree.mods, "second/other/a.map");
    std::string resolved;
    std::string log = capturedLog([&] {
        resolved = registry.resolveBaseAsset(tree.base, "game/a.map");
        registry.resolveBaseAsset(tree.base, "GAME/A.map");
    });
    EXPECT_EQ(resolved, secondCopy.string());
    EXPECT_EQ(log, "[Canonical] game/a.map -> " + secondCopy.string() + "\n");

    const fs::path firstCopy = tree.write(tree.mods, "first/a.map");
    EXPECT_EQ(registry.resolveBaseAsset(tree.base, "game/a.map"), firstCopy.string());
    tree.write(tree.base, "game/a.map");
    EXPECT_EQ(registry.resolveBaseAsset(tree.base, "game/a.map"), inBase.string());
    EXPECT_EQ(registry.resolveBaseAsset(tree.base, "/abs/x"), "/abs/x");
}

TEST_F(KRCanonicalContentTest, NamesProviderFilesByTheBasePathTheyStandFor) {
    tree.addProvider("p", {{"modId", "p"},
                           {"files", {fileEntry("X", "Maps/X.MAP", {"data/x.map", "game/x.map"}),
                                      fileEntry("Y", "y.map", {"data/y.map"})}}});
    tree.addProvider("q", {{"modId", "q"}, {"files", {fileEntry("Z", "z.map", {"game/z.map"})}}});
    tree.loadProviders();
    EXPECT_EQ(registry.canonicalFor(tree.mods / "p/maps/x.map"), "game/x.map");
    EXPECT_EQ(registry.canonicalFor(tree.mods / "p/y.map"), "data/y.map");
    EXPECT_EQ(registry.canonicalFor(tree.mods / "p/z.map"), std::nullopt);
    EXPECT_EQ(registry.canonicalFor(tree.mods / "other/x.map"), std::nullopt);
    EXPECT_TRUE(registry.isInsideProvider(tree.mods / "q/anything"));
    EXPECT_FALSE(registry.isInsideProvider(tree.mods / "qq/anything"));
}

class ProviderInstallTest : public KRCanonicalContentTest {
protected:
    void SetUp() override {
        tree.addProvider("p", {{"modId", "p"},
                               {"name", "Legacy"},
                               {"files", {fileEntry("A", "a.map", {}), fileEntry("B", "b.map", {}, false),
                                          fileEntry("C", "c.map", {})}},
                               {"sidecars", {{{"from", "side/s.json"}, {"to", "s.json"}},
                                             {{"from", "side/missing.json"}, {"to", "m.json"}}}}});
        tree.addProvider("o", {{"modId", "o"}, {"required", false}, {"files", {fileEntry("A", "a.map", {})}}});
        tree.write(tree.base, "canonical/p/mod.json", "{\"name\":\"new\"}");
        tree.write(tree.base, "canonical/p/menu.json", "{}");
        tree.write(tree.base, "canonical/p/scripts/run.lua", "-- new");
        tree.write(tree.base, "canonical/p/scripts/UP.LUA", "-- upper");
        tree.write(tree.base, "canonical/p/scripts/sub/deep.lua", "-- deep");
        tree.write(tree.base, "side/s.json", "{}");
        tree.loadProviders();
    }
};

TEST_F(ProviderInstallTest, ReportsWhatIsInstalledAndMissing) {
    auto statuses = registry.statuses();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_FALSE(statuses[0].installed);
    EXPECT_EQ(statuses[0].missing, (std::vector<std::string>{"a.map", "c.map"}));

    tree.write(tree.mods, "p/mod.json", "{}");
    tree.write(tree.mods, "p/a.map");
    tree.write(tree.mods, "p/installed.json", R"({"manifestVersion": 3})");
    auto missing = registry.missingRequired();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].modId, "p");
    EXPECT_EQ(missing[0].name, "Legacy");
    EXPECT_TRUE(missing[0].installed);
    EXPECT_FALSE(missing[0].complete);
    EXPECT_EQ(missing[0].installedVersion, "");
    EXPECT_EQ(missing[0].missing, (std::vector<std::string>{"c.map"}));

    tree.write(tree.mods, "p/c.map");
    tree.write(tree.mods, "p/installed.json", R"({"manifestVersion": "1.2"})");
    EXPECT_TRUE(registry.missingRequired().empty());
    EXPECT_EQ(registry.statuses()[0].installedVersion, "1.2");
}

TEST_F(ProviderInstallTest, RefreshesOnlyInstalledProvidersAndOnlyChangedFiles) {
    EXPECT_EQ(registry.refreshInstalled(tree.base), 0);
    EXPECT_FALSE(fs::exists(tree.mods / "p/menu.json"));

    tree.write(tree.mods, "p/mod.json", "{\"name\":\"old\"}");
    tree.write(tree.mods, "p/CHANGELOG.md", "mine");
    int copied = 0;
    const std::string log = capturedLog([&] { copied = registry.refreshInstalled(tree.base); });
    EXPECT_EQ(copied, 4);
    EXPECT_EQ(krtest::readFile(tree.mods / "p/mod.json"), "{\"name\":\"new\"}");
    EXPECT_EQ(krtest::readFile(tree.mods / "p/CHANGELOG.md"), "mine");
    EXPECT_TRUE(fs::exists(tree.mods / "p/scripts/run.lua"));
    EXPECT_FALSE(fs::exists(tree.mods / "p/scripts/UP.LUA"));
    EXPECT_FALSE(fs::exists(tree.mods / "p/scripts/deep.lua"));
    EXPECT_TRUE(fs::exists(tree.mods / "p/s.json"));
    EXPECT_THAT(log, testing::HasSubstr("[Canonical] Refreshed p/menu.json from this build\n"));

    tree.write(tree.mods, "p/menu.json", "{ }");
    EXPECT_EQ(capturedLog([&] { EXPECT_EQ(registry.refreshInstalled(tree.base), 1); }),
              "[Canonical] Refreshed p/menu.json from this build\n");
}

} // namespace
