#include "platform/KRPathUtilities.h"

#include "FixtureHome.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using KRPathUtilitiesHome = krtest::FixtureHome;

// Restores the working directory after a test that changes it.
class KRPathUtilitiesInstall : public ::testing::Test {
protected:
    void SetUp() override { m_previous = fs::current_path(); }
    void TearDown() override { fs::current_path(m_previous); }

    krtest::TempDirectory m_root;
    fs::path m_previous;
};


TEST(KRPathUtilities, UserFolderPrefersTheCurrentNameAndFallsBackToTheFormerOne)
{
    struct Case {
        const char* name;
        bool current, formerFolder, formerFile;
        const char* expected;
    } cases[] = {
        {"neither", false, false, false, "Tarvok"},
        {"only the former folder", false, true, false, "ValdrethonKR"},
        {"both", true, true, false, "Tarvok"},
        {"the former name is a file", false, false, true, "Tarvok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        krtest::TempDirectory base;
        if (c.current) {
            fs::create_directory(base / "Tarvok");
        }
        if (c.formerFolder) {
            fs::create_directory(base / "ValdrethonKR");
        }
        if (c.formerFile) {
            krtest::writeFile(base / "ValdrethonKR", "x");
        }
        EXPECT_EQ(KRPathUtilities::userFolder(base.path()), base / c.expected);
    }
}

TEST_F(KRPathUtilitiesHome, FoldersFollowTheXdgDefaultsWithoutCreatingThem)
{
    EXPECT_EQ(KRPathUtilities::getUserDataDirectory(), dataBase() / "Tarvok");
    EXPECT_EQ(KRPathUtilities::getUserCacheDirectory(), cacheBase() / "Tarvok");
    EXPECT_EQ(KRPathUtilities::getConsoleLogPath(), dataBase() / "Tarvok/console.log");
    EXPECT_EQ(KRPathUtilities::getStartupLogPath(), dataBase() / "Tarvok/startup_log.txt");
    EXPECT_EQ(KRPathUtilities::getCrashLogPath(), dataBase() / "Tarvok/crash_log.txt");
    EXPECT_EQ(KRPathUtilities::getTerrainModDirectory(), dataBase() / "Tarvok/maps");
    EXPECT_FALSE(fs::exists(dataBase()));
    EXPECT_FALSE(fs::exists(cacheBase()));
}

TEST_F(KRPathUtilitiesHome, CacheFolderFollowsTheFormerNameOnItsOwn)
{
    fs::create_directories(cacheBase() / "ValdrethonKR");
    EXPECT_EQ(KRPathUtilities::getUserDataDirectory(), dataBase() / "Tarvok");
    EXPECT_EQ(KRPathUtilities::getUserCacheDirectory(), cacheBase() / "ValdrethonKR");
}

TEST_F(KRPathUtilitiesHome, XdgVariablesWinWhenAbsolute)
{
    krtest::TempDirectory elsewhere;
    m_environment.set("XDG_DATA_HOME", (elsewhere / "data").string());
    m_environment.set("XDG_CACHE_HOME", (elsewhere / "cache").string());
    EXPECT_EQ(KRPathUtilities::getUserDataDirectory(), elsewhere / "data/Tarvok");
    EXPECT_EQ(KRPathUtilities::getUserCacheDirectory(), elsewhere / "cache/Tarvok");

    m_environment.set("XDG_DATA_HOME", "relative/data");
    m_environment.set("XDG_CACHE_HOME", "");
    EXPECT_EQ(KRPathUtilities::getUserDataDirectory(), dataBase() / "Tarvok");
    EXPECT_EQ(KRPathUtilities::getUserCacheDirectory(), cacheBase() / "Tarvok");
}

TEST_F(KRPathUtilitiesHome, EmptyHomeGivesRelativeFolders)
{
    m_environment.set("HOME", "");
    EXPECT_EQ(KRPathUtilities::getUserDataDirectory(), fs::path(".local/share/Tarvok"));
    EXPECT_EQ(KRPathUtilities::getUserCacheDirectory(), fs::path(".cache/Tarvok"));
}

TEST(KRPathUtilities, PrivateRunDirectoryIsOnlyForThisUserAndStableForTheRun)
{
    krtest::TempDirectory tmp;
    krtest::ScopedEnvironment environment;
    environment.set("TMPDIR", tmp.path().string());
    fs::remove_all(KRPathUtilities::getPrivateRunDirectory()); // made by an earlier test, perhaps elsewhere

    const fs::path folder = KRPathUtilities::getPrivateRunDirectory();
    EXPECT_EQ(folder.parent_path(), tmp.path());
    EXPECT_EQ(folder.filename().string().rfind("Tarvok-", 0), 0u) << folder;
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(KRPathUtilities::getPrivateRunDirectory(), folder);

    fs::remove(folder);
    const fs::path remade = KRPathUtilities::getPrivateRunDirectory();
    EXPECT_TRUE(fs::is_directory(remade));
    fs::remove(remade);
}

// An account without any home folder (no HOME, no account record) gets a private folder, never
// a fixed shared one in /tmp. Needs root to become a user id that has no account record.
TEST(KRPathUtilities, AccountWithoutAHomeUsesAPrivateFolder)
{
    constexpr uid_t kUserWithoutRecord = 54321;
    if (geteuid() != 0 || getpwuid(kUserWithoutRecord)) {
        GTEST_SKIP() << "needs root and a user id without an account record";
    }
    krtest::TempDirectory tmp;
    fs::permissions(tmp.path(), fs::perms::all | fs::perms::sticky_bit);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            unsetenv(name);
        }
        setenv("TMPDIR", tmp.path().c_str(), 1);
        if (setgid(kUserWithoutRecord) != 0 || setuid(kUserWithoutRecord) != 0) {
            _exit(2);
        }
        const std::string answer = KRPathUtilities::getUserDataDirectory().string() + "\n" +
                                   KRPathUtilities::getUserCacheDirectory().string();
        _exit(write(pipeEnds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 3);
    }
    close(pipeEnds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const fs::path data = answer.substr(0, answer.find('\n'));
    EXPECT_EQ(fs::path(answer.substr(answer.find('\n') + 1)), data / "cache");
    EXPECT_EQ(data.parent_path(), tmp.path());
    EXPECT_EQ(data.filename().string().rfind("Tarvok-", 0), 0u) << data;
    struct stat info {};
    ASSERT_EQ(lstat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUserWithoutRecord);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(KRPathUtilities, SanitizesMapNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/maps/Big Lake #2.MAP", "Big_Lake__2.json"},
        {"AREA1.MAP", "AREA1.json"},
        {"dir/a-b_c.d.MAP", "a-b_c.d.json"},
        {"caf\xC3\xA9.map", "caf__.json"},
    };
    for (const auto& [map, expected] : cases) {
        EXPECT_EQ(KRPathUtilities::sanitizeMapFilename(map), expected) << map;
    }
}

TEST_F(KRPathUtilitiesHome, TerrainModPathLooksBesideTheMapThenInTheUserFolder)
{
    krtest::TempDirectory maps;
    const fs::path exact = maps / "exact/AREA1.MAP";
    krtest::writeFile(exact, "");
    krtest::writeFile(maps / "exact/AREA1.json", "{}");
    krtest::writeFile(maps / "exact/area1.JSON", "{}");
    const fs::path otherCase = maps / "case/AREA1.MAP";
    krtest::writeFile(otherCase, "");
    fs::create_directories(maps / "case/Area1.Json"); // a folder: never the answer
    krtest::writeFile(maps / "case/area1.json", "{}");
    const fs::path none = maps / "none/Big Lake.MAP";
    krtest::writeFile(none, "");

    EXPECT_EQ(KRPathUtilities::getTerrainModPath(none, "/configured/mods.json"), "/configured/mods.json");
    EXPECT_EQ(KRPathUtilities::getTerrainModPath(exact, ""), maps / "exact/AREA1.json");
    EXPECT_EQ(KRPathUtilities::getTerrainModPath(otherCase, ""), maps / "case/area1.json");
    EXPECT_FALSE(fs::exists(dataBase() / "Tarvok/maps"));
    EXPECT_EQ(KRPathUtilities::getTerrainModPath(none, ""), dataBase() / "Tarvok/maps/Big_Lake.json");
    EXPECT_TRUE(fs::is_directory(dataBase() / "Tarvok/maps"));
}

TEST_F(KRPathUtilitiesHome, FindingAnExistingTerrainModFileMakesNoFolder)
{
    krtest::TempDirectory maps;
    const fs::path beside = maps / "beside/AREA3.MAP";
    krtest::writeFile(maps / "beside/area3.json", "{}");
    const fs::path inUserFolder = maps / "user/Big Lake.MAP";
    const fs::path nowhere = maps / "none/AREA4.MAP";

    EXPECT_EQ(KRPathUtilities::findTerrainModFile(nowhere), fs::path());
    EXPECT_FALSE(fs::exists(dataBase() / "Tarvok/maps")) << "a session start must not make the user maps folder";
    EXPECT_EQ(KRPathUtilities::findTerrainModFile(beside), maps / "beside/area3.json");
    krtest::writeFile(dataBase() / "Tarvok/maps/Big_Lake.json", "{}");
    EXPECT_EQ(KRPathUtilities::findTerrainModFile(inUserFolder), dataBase() / "Tarvok/maps/Big_Lake.json");
}

TEST_F(KRPathUtilitiesHome, TerrainModPathStaysBesideTheMapWhenTheUserFolderCannotBeMade)
{
    krtest::writeFile(dataBase() / "Tarvok", "a file where the folder should be");
    krtest::TempDirectory maps;
    const fs::path map = maps / "AREA2.MAP";
    krtest::writeFile(map, "");
    EXPECT_EQ(KRPathUtilities::getTerrainModPath(map, ""), maps / "AREA2.json");
}

TEST_F(KRPathUtilitiesInstall, EntersTheProgramFolderOnlyWhenTheWorkingFolderHasNoConfig)
{
    const fs::path install = m_root / "install";
    const fs::path program = install / "tarvok";
    krtest::writeFile(install / "config.json", "{}");
    const fs::path elsewhere = m_root / "elsewhere";
    fs::create_directories(elsewhere);

    fs::current_path(elsewhere);
    EXPECT_EQ(KRPathUtilities::enterInstallDirectory(program),
              "started in " + elsewhere.string() + ", which has no config.json; working directory " + install.string());
    EXPECT_EQ(fs::current_path(), install);

    krtest::writeFile(elsewhere / "config.json", "{}");
    fs::current_path(elsewhere);
    EXPECT_EQ(KRPathUtilities::enterInstallDirectory(program), "");
    EXPECT_EQ(fs::current_path(), elsewhere);

    fs::current_path(m_root.path());
    EXPECT_EQ(KRPathUtilities::enterInstallDirectory(m_root / "bare/tarvok"), "");
    EXPECT_EQ(KRPathUtilities::enterInstallDirectory(""), "");
    EXPECT_EQ(fs::current_path(), m_root.path());
}

TEST(KRPathUtilities, ComparesFilesByteForByte)
{
    krtest::TempDirectory folder;
    krtest::writeFile(folder / "empty1", "");
    krtest::writeFile(folder / "empty2", "");
    krtest::writeFile(folder / "abc", "abc");
    krtest::writeFile(folder / "abc2", "abc");
    krtest::writeFile(folder / "abd", "abd");
    krtest::writeFile(folder / "abcd", "abcd");
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"empty1", "empty2", true}, {"abc", "abc2", true},  {"abc", "abd", false},
        {"abc", "abcd", false},     {"abc", "missing", false}, {"missing", "abc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRPathUtilities::filesHaveSameBytes(folder / c.a, folder / c.b), c.same) << c.a << " " << c.b;
    }
}

} // namespace
