// The checks a guest makes of a host's manifest, and the texts the player sees about them.
#include "network/core/KRJoinFileCheck.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Entry = KRJoinFileCheck::Entry;
using StoreMod = KRJoinFileCheck::StoreMod;

struct JoinFileCheck : testing::Test {
    krtest::TempDirectory root;
    std::filesystem::path mods = root / "mods";
    std::filesystem::path data = root / "data";
    std::map<std::string, std::string> installed;   // mod folder name -> version

    KRJoinFileCheck::InstalledVersion versions()
    {
        return [this](const std::filesystem::path& folder) {
            const auto found = installed.find(folder.filename().string());
            return found == installed.end() ? std::string() : found->second;
        };
    }
    // The host's entry for a file written here with the same content.
    Entry same(const std::string& path, const std::filesystem::path& local, const std::string& bytes)
    {
        krtest::writeFile(local, bytes);
        return {path, bytes.size(), KRJoinFileCheck::contentCrc(local)};
    }
};

TEST_F(JoinFileCheck, StoreModsOfAnotherVersionOrMissingAreListedInOrder)
{
    installed["swamp"] = "1.0";
    const auto verdict = KRJoinFileCheck::check(
        {}, {{"swamp", "1.2"}, {"fern", "2.0"}, {"ok", "3.0"}}, mods, data,
        [&](const std::filesystem::path& folder) { return folder.filename() == "ok" ? "3.0" : versions()(folder); });
    EXPECT_THAT(verdict.storeShortfall, ElementsAre("swamp 1.2 (you have 1.0)", "fern 2.0 (not installed)"));
    EXPECT_FALSE(verdict.needsDownload);
}

TEST_F(JoinFileCheck, FilesAreComparedBySizeThenContentAndSortedIntoStoreLinesOrDownloads)
{
    installed["store"] = "1.0";
    std::vector<Entry> entries = {
        same("mods/own/a.png", mods / "own" / "a.png", "four"),
        same("maps/X.MAP", data / "maps" / "X.MAP", "map bytes"),
    };
    // Unchanged files and a size match without a checksum need nothing.
    krtest::writeFile(mods / "own" / "nocrc.txt", "abc");
    entries.push_back({"mods/own/nocrc.txt", 3, 0});
    testing::internal::CaptureStdout();
    KRJoinFileCheck::Verdict verdict = KRJoinFileCheck::check(entries, {{"store", "1.0"}}, mods, data, versions());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_THAT(verdict.storeShortfall, IsEmpty());
    EXPECT_FALSE(verdict.needsDownload);

    // Two changed files of one store mod give one line; a changed file of another mod needs a download.
    Entry first = same("mods/store/x.bin", mods / "store" / "x.bin", "xxxx");
    Entry second = same("mods/store/y.bin", mods / "store" / "y.bin", "yyyy");
    first.crc ^= 1;
    second.size = 99;
    Entry other = same("mods/own/b.bin", mods / "own" / "b.bin", "bbbb");
    other.crc ^= 1;
    testing::internal::CaptureStdout();
    verdict = KRJoinFileCheck::check({first, second, other, {"mods/loose.txt", 1, 0}}, {{"store", "1.0"}}, mods,
                                     data, versions());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(verdict.storeShortfall, ElementsAre("store (files differ from the store's copy)"));
    EXPECT_TRUE(verdict.needsDownload);
    EXPECT_THAT(log, testing::HasSubstr("[Download]   CHANGED: mods/store/x.bin (same size, other content)\n"));
    EXPECT_THAT(log, testing::HasSubstr("[Download]   SIZE MISMATCH: mods/store/y.bin (local=4, host=99)\n"));
    EXPECT_THAT(log, testing::HasSubstr("[Download]   MISSING: mods/loose.txt\n"));
}

TEST_F(JoinFileCheck, HostNeedsCountOnlyMissingFilesOfModsOutsideTheStore)
{
    const Entry present = same("mods/own/a.png", mods / "own" / "a.png", "four");
    const std::vector<Entry> entries = {present,
                                        {"mods/own/b.png", 100, 0},
                                        {"mods/own/c.png", 50, 0},
                                        {"mods/other/d.png", 7, 0},
                                        {"mods/store/e.png", 9, 0},
                                        {"mods/loose.txt", 1, 0},
                                        {"maps/X.MAP", 5, 0}};
    const auto needs = KRJoinFileCheck::hostNeeds(entries, {{"store", "1"}}, mods);
    ASSERT_EQ(needs.size(), 2u);
    EXPECT_EQ(needs.at("other").files, 1u);
    EXPECT_EQ(needs.at("other").bytes, 7u);
    EXPECT_EQ(needs.at("own").files, 2u);
    EXPECT_EQ(needs.at("own").bytes, 150u);
    EXPECT_EQ(needs.begin()->first, "other");
}

TEST_F(JoinFileCheck, AHostsPathThatLeadsOutOfTheGamesFoldersIsNeverLookedUp)
{
    // A file outside the data folder that the host names exactly, size and checksum included.
    const Entry outside = same("../outside.txt", root / "outside.txt", "secret");
    for (const std::string& path : std::vector<std::string>{"../outside.txt", "mods/../../outside.txt", "maps/..\\..\\outside.txt",
                                   (root / "outside.txt").string(), "C:/outside.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(KRJoinFileCheck::staysInside(path));
        testing::internal::CaptureStdout();
        const auto verdict =
            KRJoinFileCheck::check({{path, outside.size, outside.crc}}, {}, mods, data, versions());
        EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("[Download]   REFUSED: " + path));
        EXPECT_TRUE(verdict.needsDownload);
    }
    EXPECT_TRUE(KRJoinFileCheck::staysInside("mods/own/a..b/c.png"));
    EXPECT_TRUE(KRJoinFileCheck::hostNeeds({{"mods/own/../../../outside.txt", 6, outside.crc}}, {}, mods).count("own"));
}

TEST(JoinFileCheckTexts, MessagesAndSizes)
{
    const std::string tail =
        ". Install them yourself, or ask whoever runs the server to share them (multiplayer.serveFiles or "
        "multiplayer.bundleUrl).";
    EXPECT_EQ(KRJoinFileCheck::unservable({"a", "b"}, true, true, false), "");
    EXPECT_EQ(KRJoinFileCheck::unservable({"a", "b"}, true, false, false),
              "This server does not send its files and names nowhere to download them, and you do not have a, b "
              "and the hunt's map" + tail);
    EXPECT_EQ(KRJoinFileCheck::unservable({"a"}, false, false, true), "");
    EXPECT_EQ(KRJoinFileCheck::unservable({"a"}, true, false, true),
              "This server does not send its files, and you do not have the hunt's map" + tail);
    EXPECT_EQ(KRJoinFileCheck::unservable({}, false, false, false), "");

    EXPECT_EQ(KRJoinFileCheck::storeShortfallMessage({}),
              "This hunt uses mods the host does not send. Install or update them from the Mod Store: ");
    EXPECT_EQ(KRJoinFileCheck::storeShortfallMessage({"a 1 (not installed)", "b"}),
              "This hunt uses mods the host does not send. Install or update them from the Mod Store: a 1 (not "
              "installed), b");

    EXPECT_THAT(KRJoinFileCheck::notFromStore({"mod://s/a", "mods/s/b", "mods/sx/c", "maps/X.MAP", "mods/s"},
                                              {{"s", "1"}}),
                ElementsAre("mods/sx/c", "maps/X.MAP", "mods/s"));

    const std::vector<std::pair<std::uint64_t, std::string>> sizes = {
        {0, "0 KB"}, {1023, "1 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(KRJoinFileCheck::formatBytes(bytes), text) << bytes;
}

} // namespace
