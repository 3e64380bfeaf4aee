#include "mods/KRResourceBundle.h"
#include "resources/KRResourceId.h"
#include "mods/KRResourceManifest.h"
#include "resources/PathResolver.h"
#include "resources/GameTree.h"
#include "resources/ZipFixture.h"

#include <sys/stat.h>

namespace fs = std::filesystem;
using krtest::capturedLog;
using testing::HasSubstr;

namespace {

class KRResourceBundleTest : public testing::Test {
protected:
    krtest::GameTree tree;
    const fs::path cache = tree.userData / "bundles";
    const fs::path sandbox = tree.userData / "bundle_content";

    // A fingerprinted manifest of mod files written with the given contents.
    KRResourceManifest manifestOf(const std::vector<std::pair<std::string, std::string>>& files) {
        KRResourceManifest manifest;
        manifest.modsDirectory = tree.mods;
        capturedLog([&] {
            for (const auto& [relative, bytes] : files)
                manifest.addPath(tree.write(tree.mods, relative, bytes), tree.base.string());
            manifest.deduplicate();
            manifest.fingerprintContents();
        });
        return manifest;
    }
    // Every file, folder and link below a folder (links not followed), as sorted relative paths.
    static std::vector<std::string> entriesBelow(const fs::path& folder) {
        std::vector<std::string> entries;
        std::error_code error;
        for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
            entries.push_back(entry->path().lexically_relative(folder).generic_string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    // Every regular file below the temporary root that is not under one of the allowed folders.
    std::vector<std::string> filesOutside(const std::vector<fs::path>& allowed) const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
            if (!entry.is_regular_file())
                continue;
            const bool inside = std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& folder) {
                return PathResolver::startsWith(entry.path(), folder);
            });
            if (!inside)
                stray.push_back(entry.path().string());
        }
        return stray;
    }
};

TEST_F(KRResourceBundleTest, IdRuleGuardsEveryPath) {
    const std::string longest(64, 'a');
    EXPECT_EQ(KRResourceBundle::getBundlePath(longest), cache / (longest + ".zip"));
    EXPECT_EQ(KRResourceBundle::getBundleContentPath("bundle_00ff"), sandbox / "bundle_00ff");
    for (const std::string& bad : {std::string(65, 'a'), std::string(), std::string("a.b"), std::string("a/b"),
                                  std::string("a b"), std::string("..")}) {
        fs::path path;
        EXPECT_EQ(capturedLog([&] { path = KRResourceBundle::getBundlePath(bad); }),
                  "[Bundle] Refusing bundle id '" + bad + "'\n");
        EXPECT_TRUE(path.empty()) << bad;
        EXPECT_FALSE(KRResourceBundle::extract(bad));
    }
    EXPECT_EQ(capturedLog([&] { EXPECT_FALSE(KRResourceBundle::exists("")); }), "");
}

TEST_F(KRResourceBundleTest, CreatesOnceAndUnpacksToIdenticalFiles) {
    KRResourceManifest manifest = manifestOf({{"swamp/models/RAPTOR.CAR", std::string(5000, 'r')},
                                              {"swamp/skin.png", "pixels"}});
    std::string log = capturedLog([&] { EXPECT_TRUE(KRResourceBundle::createFromManifest(manifest)); });
    EXPECT_THAT(log, HasSubstr("[Bundle]   Added mods/swamp/models/RAPTOR.CAR (5000 bytes)\n"));
    EXPECT_THAT(log, HasSubstr("[Bundle] Bundle created: "));
    const fs::path archive = cache / (manifest.bundleId + ".zip");
    EXPECT_EQ(krtest::zipNames(archive), (std::vector<std::string>{"mods/swamp/models/RAPTOR.CAR", "mods/swamp/skin.png"}));
    EXPECT_FALSE(fs::exists(fs::path(archive).concat(".tmp")));
    EXPECT_EQ(capturedLog([&] { EXPECT_TRUE(KRResourceBundle::createFromManifest(manifest)); }),
              "[Bundle] Bundle " + manifest.bundleId + " already cached, skipping creation\n");

    log = capturedLog([&] { EXPECT_TRUE(KRResourceBundle::extract(manifest.bundleId, &manifest)); });
    EXPECT_THAT(log, HasSubstr("[Bundle] Extraction complete (2 entries)\n"));
    const fs::path unpacked = sandbox / manifest.bundleId / "mods/swamp/models/RAPTOR.CAR";
    EXPECT_EQ(krtest::readFile(unpacked), std::string(5000, 'r'));
    EXPECT_EQ(fs::status(unpacked).permissions() & fs::perms::owner_exec, fs::perms::none);

    PathResolver resolver(tree.base.string());
    const KRResourceId id = KRResourceId::fromBundle(manifest.bundleId, "mods/swamp/skin.png");
    EXPECT_EQ(krtest::readFile(id.resolve(resolver, KRResourceId::Origin::Remote)), "pixels");

    log = capturedLog([&] { KRResourceBundle::cleanupBundleContent(manifest.bundleId); });
    EXPECT_THAT(log, HasSubstr("[Bundle] Cleaned up bundle content: " + manifest.bundleId + " ("));
    EXPECT_FALSE(fs::exists(sandbox / manifest.bundleId));
}

TEST_F(KRResourceBundleTest, OnlyStoreServedFilesWriteNothing) {
    KRResourceManifest manifest = manifestOf({{"pub/a.png", "x"}});
    manifest.entries[0].storeServed = true;
    manifest.computeHash();
    EXPECT_EQ(capturedLog([&] { EXPECT_TRUE(KRResourceBundle::createFromManifest(manifest)); }), "");
    EXPECT_FALSE(fs::exists(cache));
}

TEST_F(KRResourceBundleTest, AnUnreadableFileFailsTheBundleInsteadOfFinalisingIt) {
    KRResourceManifest manifest = manifestOf({{"m/a.png", "a"}, {"m/b.png", "b"}});
    fs::remove(tree.mods / "m/b.png");
    const std::string log = capturedLog([&] { EXPECT_FALSE(KRResourceBundle::createFromManifest(manifest)); });
    EXPECT_THAT(log, HasSubstr("[Bundle] Warning: could not read "));
    EXPECT_FALSE(KRResourceBundle::exists(manifest.bundleId));
    EXPECT_FALSE(fs::exists(cache / (manifest.bundleId + ".zip.tmp")));
}

TEST_F(KRResourceBundleTest, GuestRefusesFilesThatDoNotMatchTheHostsManifest) {
    KRResourceManifest manifest = manifestOf({{"m/a.png", "good"}});
    const std::string id = manifest.bundleId;
    krtest::writeZip(cache / (id + ".zip"), {{"mods/m/a.png", "evil"}, {"mods/m/extra.png", "more"}});
    const std::string log = capturedLog([&] { EXPECT_FALSE(KRResourceBundle::extract(id, &manifest)); });
    EXPECT_THAT(log, HasSubstr("[Bundle] REJECTED mods/m/a.png from host: its content does not match the host's manifest\n"));
    EXPECT_THAT(log, HasSubstr("[Bundle] REJECTED mods/m/extra.png from host: the host's manifest does not send it\n"));
    // Neither file, nor a folder made for them, is left behind.
    EXPECT_FALSE(fs::exists(sandbox));
}

struct LimitCase {
    std::string label;
    std::vector<krtest::ZipMember> members;
    KRBundleUnpackLimits limits;
    std::string expectedLog;
    std::vector<std::string> leftInSandbox;   // every file and folder below the bundle's folder
};

TEST_F(KRResourceBundleTest, LimitsRefuseBundlesWithTooManyEntriesOrBytesLeavingNoPartOfTheRefusal) {
    const LimitCase cases[] = {
        {"too many entries",
         {{"mods/a/1.png", "1"}, {"mods/a/2.png", "2"}, {"mods/a/3.png", "3"}},
         {.maxEntries = 2},
         "[Bundle] REJECTED bundle from host: 3 entries, more than the 2 a bundle may hold\n",
         {}},
        {"too many bytes",
         {{"mods/a.png", std::string(6000, 'a')}, {"mods/b/c/x.png", std::string(6000, 'x')}, {"mods/d.png", "d"}},
         {.maxTotalBytes = 10000},
         "[Bundle] REJECTED bundle from host: it unpacks to more than 10000 bytes; mods/b/c/x.png not unpacked\n",
         {"mods", "mods/a.png"}},
        {"exactly the limits",
         {{"mods/a.png", std::string(6000, 'a')}, {"mods/b/x.png", std::string(4000, 'x')}},
         {.maxEntries = 2, .maxTotalBytes = 10000},
         "[Bundle] Extraction complete (2 entries)\n",
         {"mods", "mods/a.png", "mods/b", "mods/b/x.png"}},
    };
    int number = 0;
    for (const LimitCase& limitCase : cases) {
        const std::string id = "bundle_limit" + std::to_string(number++);
        krtest::writeZip(cache / (id + ".zip"), limitCase.members);
        bool result = false;
        const std::string log = capturedLog([&] { result = KRResourceBundle::extract(id, nullptr, limitCase.limits); });
        EXPECT_THAT(log, HasSubstr(limitCase.expectedLog)) << limitCase.label;
        EXPECT_EQ(result, limitCase.expectedLog.ends_with("complete (2 entries)\n")) << limitCase.label;
        EXPECT_EQ(entriesBelow(sandbox / id), limitCase.leftInSandbox) << limitCase.label;
    }
}

TEST_F(KRResourceBundleTest, EntriesLeadingOutOfTheBundlesFolderCreateNoFolderAnywhere) {
    // A link inside the sandbox that leads out of it, as a stale or planted folder would.
    const fs::path outside = tree.root() / "outside";
    fs::create_directories(outside);
    fs::create_directories(sandbox / "bundle_escape2/mods");
    fs::create_directory_symlink(outside, sandbox / "bundle_escape2/mods/link");
    const std::pair<std::string, std::string> entries[] = {
        {"../escaped/deep/x.png", "(path traversal)"},
        {(tree.root() / "escaped/deep/x.png").string(), "(absolute path)"},
        {"mods/link/deep/er/x.png", "(leads out of the sandbox)"},
        {"mods/a/../../../escaped/x.png", "(path traversal)"},
    };
    for (std::size_t i = 0; i < std::size(entries); ++i)
        krtest::writeZip(cache / ("bundle_escape" + std::to_string(i) + ".zip"), {{entries[i].first, "x"}});
    const std::vector<std::string> before = entriesBelow(tree.root());
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        bool result = true;
        const std::string log = capturedLog([&] { result = KRResourceBundle::extract("bundle_escape" + std::to_string(i)); });
        EXPECT_THAT(log, HasSubstr("[Bundle] REJECTED unsafe entry from host: " + entries[i].first + " " + entries[i].second))
            << entries[i].first;
        EXPECT_FALSE(result) << entries[i].first;
        EXPECT_EQ(entriesBelow(tree.root()), before) << entries[i].first;
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

struct HostileArchive {
    std::vector<krtest::ZipMember> members;
    std::string expectedLog;
};

TEST_F(KRResourceBundleTest, HostileInputsAreRefusedWithTheirReasonAndWriteNothingOutside) {
    // Text that another machine sends: refused before it names any file.
    PathResolver resolver(tree.base.string());
    const std::pair<std::string, std::string> hostileTexts[] = {
        {"mods/m/../../../escape.png", "it is not a path inside the game"},
        {"/etc/passwd", "it is not a path inside the game"},
        {"mods\\m\\..\\..\\..\\escape.png", "it is not a path inside the game"},
        {"bundle://../../x/a.png", "it is not a path inside the game"},
        {"mod:\\\\..\\a.png", "it is not a path inside the game"},
    };
    for (const auto& [text, reason] : hostileTexts) {
        std::string local;
        EXPECT_THAT(capturedLog([&] { local = KRResourceId::localFor(text, resolver); }), HasSubstr(reason)) << text;
        EXPECT_EQ(local, "") << text;
    }
    const std::string longId(65, 'b');
    EXPECT_THAT(capturedLog([&] { KRResourceBundle::getBundlePath(longId); }), HasSubstr("Refusing bundle id"));

    // Archives that a host sends.
    const HostileArchive archives[] = {
        {{{"mods/a/ok.png", "1"}, {"../evil.png", "2"}, {"mods/b/never.png", "3"}},
         "REJECTED unsafe entry from host: ../evil.png (path traversal)"},
        {{{"mods/a/../../../evil.png", "x"}}, "(path traversal)"},
        {{{"/tmp/evil.png", "x"}}, "REJECTED unsafe entry from host: /tmp/evil.png (absolute path)"},
        {{{"mods\\..\\..\\evil.png", "x"}}, "REJECTED unsafe entry from host: mods/../../evil.png (path traversal)"},
        {{{"mods/a/link.png", "/etc/passwd", S_IFLNK | 0777}}, "REJECTED unsafe entry from host: mods/a/link.png (symlink entry)"},
        {{{"mods/a/run.lua", "os.exit()"}}, "(disallowed file type .lua)"},
        {{{"mods/a/noext", "x"}}, "(disallowed file type (none))"},
        {{{"maps/a.png", "x"}}, "(outside mods/)"},
        {{{"mods/a/x.png", "x", S_IFREG | 06755}}, "Extraction complete (1 entries)"},
    };
    int number = 0;
    for (const HostileArchive& hostile : archives) {
        const std::string id = "bundle_hostile" + std::to_string(number++);
        krtest::writeZip(cache / (id + ".zip"), hostile.members);
        bool result = true;
        const std::string log = capturedLog([&] { result = KRResourceBundle::extract(id); });
        EXPECT_THAT(log, HasSubstr(hostile.expectedLog)) << id;
        EXPECT_EQ(result, hostile.expectedLog.starts_with("Extraction complete")) << id;
    }
    // The first archive kept its first entry, never looked at its third.
    EXPECT_TRUE(fs::exists(sandbox / "bundle_hostile0/mods/a/ok.png"));
    EXPECT_FALSE(fs::exists(sandbox / "bundle_hostile0/mods/b/never.png"));
    // Modes are never taken from the archive.
    const fs::perms mode = fs::status(sandbox / "bundle_hostile8/mods/a/x.png").permissions();
    EXPECT_EQ(mode & (fs::perms::set_uid | fs::perms::set_gid | fs::perms::owner_exec), fs::perms::none);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sandbox / "bundle_hostile4/mods/a/link.png")) ||
                !fs::exists(fs::symlink_status(sandbox / "bundle_hostile4/mods/a/link.png")));

    // Corrupt data: a flipped byte inside the compressed data, and a truncated archive.
    krtest::writeZip(cache / "bundle_corrupt.zip", {{"mods/a/data.png", std::string(4096, 'z') + "tail"}});
    std::string bytes = krtest::readFile(cache / "bundle_corrupt.zip");
    bytes[bytes.find("mods/a/data.png") + 20] ^= 0x55;
    krtest::writeFile(cache / "bundle_corrupt.zip", bytes);
    EXPECT_THAT(capturedLog([&] { EXPECT_FALSE(KRResourceBundle::extract("bundle_corrupt")); }),
                HasSubstr("[Bundle] Failed to extract mods/a/data.png\n"));
    EXPECT_FALSE(fs::exists(sandbox / "bundle_corrupt"));
    krtest::writeFile(cache / "bundle_truncated.zip", bytes.substr(0, bytes.size() / 2));
    EXPECT_THAT(capturedLog([&] { EXPECT_FALSE(KRResourceBundle::extract("bundle_truncated")); }),
                HasSubstr("; removed it from the cache\n"));
    EXPECT_FALSE(fs::exists(cache / "bundle_truncated.zip"));

    EXPECT_EQ(filesOutside({cache, sandbox}), std::vector<std::string>{});
}

TEST_F(KRResourceBundleTest, UnpacksBackslashNamesAsFolders) {
    krtest::writeZip(cache / "bundle_bs.zip", {{"mods\\swamp\\a.png", "a"}});
    capturedLog([&] { EXPECT_TRUE(KRResourceBundle::extract("bundle_bs")); });
    EXPECT_EQ(krtest::readFile(sandbox / "bundle_bs/mods/swamp/a.png"), "a");
}

TEST_F(KRResourceBundleTest, RefusesToWriteThroughALinkInTheSandbox) {
    const fs::path outside = tree.root() / "outside";
    fs::create_directories(outside);
    fs::create_directories(sandbox / "bundle_link/mods");
    fs::create_directory_symlink(outside, sandbox / "bundle_link/mods/a");
    krtest::writeZip(cache / "bundle_link.zip", {{"mods/a/x.png", "x"}});
    EXPECT_THAT(capturedLog([&] { EXPECT_FALSE(KRResourceBundle::extract("bundle_link")); }),
                HasSubstr("(leads out of the sandbox)"));
    EXPECT_TRUE(fs::is_empty(outside));
}

class KRResourceBundlePruneTest : public KRResourceBundleTest {
protected:
    void age(const std::string& name, int days) {
        krtest::writeFile(cache / name, "zip");
        fs::last_write_time(cache / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
    }
};

TEST_F(KRResourceBundlePruneTest, RemovesTemporaryOldAndOlderBuildBundles) {
    tree.write(sandbox, "bundle_x/mods/a.png");
    tree.write(sandbox, "bundle_y/mods/b.png");
    age("bundle_00000001.zip", 5);
    age("bundle_00000002.zip", 40);
    age("x.zip.tmp", 0);
    age("bundle_00000003.zip.tmp", 0);
    age("other.zip", 100);
    krtest::writeFile(cache / "cache_format", "2\n");
    std::string log = capturedLog([] { KRResourceBundle::pruneCache(30); });
    EXPECT_THAT(log, HasSubstr("[Bundle] Cleared 2 unpacked bundle(s) from the sandbox\n"));
    EXPECT_THAT(log, HasSubstr("[Bundle] Pruned old bundle: \"bundle_00000002.zip\"\n"));
    EXPECT_THAT(log, HasSubstr("[Bundle] Pruned 3 old bundle(s)\n"));
    EXPECT_TRUE(fs::exists(cache / "bundle_00000001.zip"));
    EXPECT_TRUE(fs::exists(cache / "other.zip"));
    EXPECT_FALSE(fs::exists(cache / "x.zip.tmp"));
    EXPECT_TRUE(fs::is_empty(sandbox));

    fs::remove(cache / "cache_format");
    log = capturedLog([] { KRResourceBundle::pruneCache(30); });
    EXPECT_EQ(log, "[Bundle] Removed bundle from an older build: \"bundle_00000001.zip\"\n"
                   "[Bundle] Pruned 1 old bundle(s)\n");
    EXPECT_EQ(krtest::readFile(cache / "cache_format"), "2\n");
    EXPECT_TRUE(fs::exists(cache / "other.zip"));
}

TEST_F(KRResourceBundlePruneTest, KeepsTheFourNewestBundles) {
    krtest::writeFile(cache / "cache_format", "2\n");
    for (int day = 1; day <= 6; ++day)
        age("bundle_0000000" + std::to_string(day) + ".zip", day);
    const std::string log = capturedLog([] { KRResourceBundle::pruneCache(30); });
    EXPECT_THAT(log, HasSubstr("Pruned surplus bundle: \"bundle_00000005.zip\""));
    EXPECT_THAT(log, HasSubstr("Pruned surplus bundle: \"bundle_00000006.zip\""));
    for (int day = 1; day <= 4; ++day)
        EXPECT_TRUE(fs::exists(cache / ("bundle_0000000" + std::to_string(day) + ".zip")));
}

} // namespace
