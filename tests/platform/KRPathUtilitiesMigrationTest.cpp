#include "platform/KRPathUtilities.h"

#include "FixtureHome.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// Every '/' of text written as JSON writes a backslash separator (two backslash characters).
std::string withEscapedBackslashes(std::string text)
{
    std::string result;
    for (char c : text) {
        result += (c == '/') ? std::string("\\\\") : std::string(1, c);
    }
    return result;
}

// A home folder holding the user folders of an older version, with the XDG defaults in use.
class KRPathUtilitiesMigration : public krtest::FixtureHome {
protected:
    std::string formerDataText() const { return (dataBase() / "ValdrethonKR").string(); }

    std::pair<int, std::string> migrate()
    {
        CaptureStderr();
        int moved = KRPathUtilities::migrateLegacyUserDirectories();
        return {moved, GetCapturedStderr()};
    }
};


TEST_F(KRPathUtilitiesMigration, MovesTheFormerFoldersOnceAndThenChangesNothing)
{
    const std::string savedProfile = "{\"path\":\"" + formerDataText() + "/profiles/hunter.json\"}";
    krtest::writeFile(dataBase() / "ValdrethonKR/last_profile.json", savedProfile);
    krtest::writeFile(dataBase() / "ValdrethonKR/profiles/hunter.json", savedProfile);
    krtest::writeFile(dataBase() / "ValdrethonKR/notes.txt", savedProfile);
    krtest::writeFile(cacheBase() / "ValdrethonKR/shadows/AREA1.bin", "cache");

    auto [moved, messages] = migrate();
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(messages, "[Startup] Pointed saved paths in last_profile.json at the Tarvok folder\n");
    EXPECT_FALSE(fs::exists(dataBase() / "ValdrethonKR"));
    EXPECT_FALSE(fs::exists(cacheBase() / "ValdrethonKR"));
    EXPECT_EQ(krtest::readFile(cacheBase() / "Tarvok/shadows/AREA1.bin"), "cache");
    const std::string rerooted = "{\"path\":\"" + (dataBase() / "Tarvok").string() + "/profiles/hunter.json\"}";
    EXPECT_EQ(krtest::readFile(dataBase() / "Tarvok/last_profile.json"), rerooted);
    EXPECT_EQ(krtest::readFile(dataBase() / "Tarvok/profiles/hunter.json"), savedProfile) << "subfolders untouched";
    EXPECT_EQ(krtest::readFile(dataBase() / "Tarvok/notes.txt"), savedProfile) << "only .json files";
    EXPECT_EQ(KRPathUtilities::getUserDataDirectory(), dataBase() / "Tarvok");

    const auto before = fs::last_write_time(dataBase() / "Tarvok/last_profile.json");
    auto [movedAgain, messagesAgain] = migrate();
    EXPECT_EQ(movedAgain, 0);
    EXPECT_EQ(messagesAgain, "");
    EXPECT_EQ(fs::last_write_time(dataBase() / "Tarvok/last_profile.json"), before);
    EXPECT_EQ(krtest::readFile(dataBase() / "Tarvok/last_profile.json"), rerooted);
}

TEST_F(KRPathUtilitiesMigration, NeverMergesIntoAnExistingCurrentFolder)
{
    krtest::writeFile(dataBase() / "ValdrethonKR/old.txt", "old");
    krtest::writeFile(dataBase() / "Tarvok/saved.json", "[\"" + formerDataText() + "/old.txt\"]");
    fs::create_directories(cacheBase());
    fs::create_symlink(m_home / "nowhere", cacheBase() / "Tarvok");
    fs::create_directories(cacheBase() / "ValdrethonKR");

    auto [moved, messages] = migrate();
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(krtest::readFile(dataBase() / "ValdrethonKR/old.txt"), "old");
    EXPECT_FALSE(fs::exists(dataBase() / "Tarvok/old.txt"));
    EXPECT_TRUE(fs::is_directory(cacheBase() / "ValdrethonKR")) << "a dangling link counts as present";
    EXPECT_EQ(krtest::readFile(dataBase() / "Tarvok/saved.json"),
              "[\"" + (dataBase() / "Tarvok").string() + "/old.txt\"]")
        << "saved paths are still rewritten";
    EXPECT_EQ(messages, "[Startup] Pointed saved paths in saved.json at the Tarvok folder\n");
}

TEST_F(KRPathUtilitiesMigration, RewritesOnlyPathsIntoTheFormerFolderBesideTheDataFolder)
{
    const std::string former = formerDataText();
    const std::string current = (dataBase() / "Tarvok").string();
    const std::string mixed = withEscapedBackslashes(dataBase().string()) + "/ValdrethonKR\\\\mods";
    struct Case {
        const char* name;
        std::string saved;
        std::string expected;
    } cases[] = {
        {"slashes", former + "/a.json", current + "/a.json"},
        {"escaped backslashes", withEscapedBackslashes(former + "/a.json"), withEscapedBackslashes(current + "/a.json")},
        {"mixed separators", mixed, withEscapedBackslashes(dataBase().string()) + "/Tarvok\\\\mods"},
        {"two paths", former + "/a|" + former + "/b", current + "/a|" + current + "/b"},
        {"name at the end", former, former},
        {"longer folder name", former + "2/a", former + "2/a"},
        {"another parent", "/home/someone/.local/share/ValdrethonKR/a", "/home/someone/.local/share/ValdrethonKR/a"},
        {"plain backslashes are not JSON escapes", dataBase().string() + "/ValdrethonKR\\a", dataBase().string() + "/ValdrethonKR\\a"},
    };
    fs::create_directories(dataBase() / "Tarvok");
    for (size_t index = 0; index < std::size(cases); ++index) {
        krtest::writeFile(dataBase() / "Tarvok" / ("case" + std::to_string(index) + ".json"),
                          "{\"p\":\"" + cases[index].saved + "\"}");
    }
    krtest::writeFile(dataBase() / "Tarvok/UPPER.JSON", former + "/a");

    CaptureStderr();
    EXPECT_EQ(KRPathUtilities::rerootLegacySavedPaths(), 4);
    GetCapturedStderr();
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        EXPECT_EQ(krtest::readFile(dataBase() / "Tarvok" / ("case" + std::to_string(index) + ".json")),
                  "{\"p\":\"" + cases[index].expected + "\"}");
    }
    EXPECT_EQ(krtest::readFile(dataBase() / "Tarvok/UPPER.JSON"), former + "/a");
    for (const auto& entry : fs::directory_iterator(dataBase() / "Tarvok")) {
        EXPECT_NE(entry.path().extension(), ".reroot") << entry.path();
    }
}

TEST_F(KRPathUtilitiesMigration, LeavesSavedPathsAloneWhileTheFormerFolderIsInUse)
{
    const std::string saved = formerDataText() + "/a";
    krtest::writeFile(dataBase() / "ValdrethonKR/saved.json", saved);
    EXPECT_EQ(KRPathUtilities::rerootLegacySavedPaths(), 0);
    EXPECT_EQ(krtest::readFile(dataBase() / "ValdrethonKR/saved.json"), saved);
}

} // namespace
