#include "resources/KRCanonicalContent.h"
#include "resources/PathResolver.h"
#include "resources/GameTree.h"
#include "resources/KRPathText.h"

#include <set>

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

// Every file below the folder that is not below the user data folder.
std::set<fs::path> filesOutsideUserData(const krtest::GameTree& tree) {
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
        if (entry.is_regular_file() && !PathResolver::startsWith(entry.path(), tree.userData))
            files.insert(entry.path());
    }
    return files;
}

// A manifest may come from a mod: a modId that is not one plain folder name refuses it.
TEST_F(KRCanonicalContentTest, RefusesModIdsThatAreNoFolderOfTheirOwn) {
    const fs::path outside = tree.root() / "outside";
    tree.write(outside, "mod.json", "{}");   // an absolute modId naming this folder would be installed
    tree.write(tree.base, "side/s.json", "{}");
    const std::pair<std::string, std::string> cases[] = {
        {"..", "path traversal"},
        {"../outside", "path traversal"},
        {"..\\outside", "path traversal"},
        {outside.string(), "absolute path"},
        {"\\outside", "absolute path"},
        {".", "not a single folder"},
        {"a/b", "not a single folder"},
        {std::string("p\0", 2), "NUL character"},
        {"", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        tree.addProvider("id" + std::to_string(i),
                         {{"modId", cases[i].first}, {"sidecars", {{{"from", "side/s.json"}, {"to", "s.json"}}}}});
    }
    const std::set<fs::path> before = filesOutsideUserData(tree);
    const std::string log = tree.loadProviders();
    EXPECT_TRUE(registry.providers().empty());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [modId, reason] = cases[i];
        const fs::path manifest = tree.base / "canonical" / ("id" + std::to_string(i)) / "manifest.json";
        const std::string expected = reason.empty()
            ? "[Canonical] Manifest has no modId: " + krQuoted(manifest) + "\n"
            : "[Canonical] Refused manifest " + krQuoted(manifest) + ": modId " + krQuoted(modId) +
                  " is not a folder name (" + reason + ")\n";
        EXPECT_THAT(log, testing::HasSubstr(expected)) << i;
    }
    EXPECT_EQ(registry.refreshInstalled(tree.base), 0);
    EXPECT_EQ(filesOutsideUserData(tree), before);
}

// An entry naming a path that leaves its folder is left out with a log line; the rest of the
// manifest loads, and refreshing the installed provider writes nothing outside the user data.
TEST_F(KRCanonicalContentTest, LeavesOutEntriesWhosePathsLeaveTheirFolder) {
    const fs::path outside = tree.root() / "outside";
    tree.write(outside, "secret.txt", "secret");
    // Relative to the provider's mod folder (dest, to) and to the base folder (src, from).
    const std::vector<std::string> escapingTheModFolder = {
        "..", "../../../../outside/written.json", "sub/../../../../../outside/written.json",
        (outside / "written.json").string(), "..\\..\\..\\..\\outside\\written.json", "C:/outside/written.json",
        std::string("written.json\0.lua", 17), ""};
    const std::vector<std::string> escapingTheBaseFolder = {"../outside/secret.txt", (outside / "secret.txt").string(),
                                                            "..\\outside\\secret.txt"};
    json files = json::array({fileEntry("A", "a.map", {"game/a.map"})});
    json sidecars = json::array({{{"from", "side/s.json"}, {"to", "s.json"}}});
    json copies = json::array({{{"from", "A"}, {"to", "copy/a.map"}}});
    for (const std::string& path : escapingTheModFolder) {
        files.push_back(fileEntry("B", path, {"game/b.map"}));
        sidecars.push_back({{"from", "side/s.json"}, {"to", path}});
        copies.push_back({{"from", "A"}, {"to", path}});
    }
    for (const std::string& path : escapingTheBaseFolder) {
        files.push_back(fileEntry(path, "b.map", {"game/b.map"}));
        sidecars.push_back({{"from", path}, {"to", "stolen.txt"}});
        copies.push_back({{"from", path}, {"to", "stolen.txt"}});
    }
    tree.addProvider("p", {{"modId", "p"}, {"files", files}, {"sidecars", sidecars}, {"copies", copies}});
    const std::string log = tree.loadProviders();

    const KRCanonicalContent::Provider* provider = registry.provider("p");
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->files.size(), 1u);
    EXPECT_EQ(provider->files[0].dest, "a.map");
    ASSERT_EQ(provider->sidecars.size(), 1u);
    EXPECT_EQ(provider->sidecars[0].to, "s.json");
    ASSERT_EQ(provider->copies.size(), 1u);
    EXPECT_EQ(provider->copies[0].to, "copy/a.map");
    EXPECT_EQ(registry.providerFor("game/b.map"), "");
    const fs::path manifest = tree.base / "canonical/p/manifest.json";
    EXPECT_THAT(log, testing::HasSubstr("[Canonical] Refused a \"sidecars\" entry of " + krQuoted(manifest) +
                                        ": \"to\" \"../../../../outside/written.json\" is not a path inside its "
                                        "folder (path traversal)\n"));
    // Every entry is refused once: empty sidecar and copy paths are passed over without a word.
    std::size_t refusals = 0;
    for (std::size_t at = log.find("[Canonical] Refused a "); at != std::string::npos;
         at = log.find("[Canonical] Refused a ", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 3 * (escapingTheModFolder.size() + escapingTheBaseFolder.size()) - 2);

    tree.write(tree.mods, "p/mod.json", "{}");
    tree.write(tree.base, "side/s.json", "{}");
    const std::set<fs::path> before = filesOutsideUserData(tree);
    EXPECT_EQ(capturedLog([&] { EXPECT_EQ(registry.refreshInstalled(tree.base), 1); }),
              "[Canonical] Refreshed p/s.json from this build\n");
    EXPECT_TRUE(fs::exists(tree.mods / "p/s.json"));
    EXPECT_FALSE(fs::exists(tree.mods / "p/stolen.txt"));
    EXPECT_EQ(filesOutsideUserData(tree), before);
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
