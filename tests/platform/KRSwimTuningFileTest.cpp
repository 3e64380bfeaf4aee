// Saving the swim tuning file: rounding, keeping other entries, replacing what is no object (with
// a backup), and failures that must neither claim success nor damage the previous file.
#include "platform/shell/KRSwimTuningFile.h"
#include "support/TempDirectory.h"

#include <csignal>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

nlohmann::json readJson(const std::filesystem::path& file) { return nlohmann::json::parse(krtest::readFile(file)); }

// Runs body in a forked child and returns the child's wait status; body's result is the exit code.
template <typename Body>
int inChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A file of many creatures, larger than a small write limit.
std::string manyCreatures()
{
    nlohmann::json document = nlohmann::json::object();
    for (int i = 0; i < 200; ++i) {
        document["creature_" + std::to_string(i)]["swimHeightOffset"] = i / 10.0;
    }
    return document.dump(2) + "\n";
}

} // namespace

TEST(KRSwimTuningFile, SavedOffsetsRoundHalvesAwayFromZeroToOneDecimal)
{
    struct Case {
        float offset;
        double stored;
    };
    const Case cases[] = {{3.14159f, 3.1}, {2.25f, 2.3}, {-2.25f, -2.3}, {4.5f, 4.5}, {-30.0f, -30.0}, {0.04f, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        krtest::TempDirectory folder;
        const KRSwimTuningFile file(folder / "user" / KRSwimTuningFile::kFileName);
        const KRSwimTuningFile::SaveResult result = file.save("raptor", c.offset);
        EXPECT_TRUE(result.saved);
        EXPECT_EQ(result.status, "Saved to " + file.path().string());
        const nlohmann::json saved = readJson(file.path());
        EXPECT_TRUE(saved["raptor"]["swimHeightOffset"].is_number_float());
        EXPECT_EQ(saved["raptor"]["swimHeightOffset"].get<double>(), c.stored);
    }
}

TEST(KRSwimTuningFile, KeepsOtherCreaturesAndKeysAndWritesTwoSpaceIndentation)
{
    krtest::TempDirectory folder;
    const KRSwimTuningFile file(folder / KRSwimTuningFile::kFileName);
    krtest::writeFile(file.path(), R"({"raptor": {"swimHeightOffset": 1.0, "note": "keep"}, "stego": {"swimHeightOffset": 2.0}})");
    ASSERT_TRUE(file.save("raptor", 4.5f).saved);
    EXPECT_EQ(krtest::readFile(file.path()), "{\n"
                                             "  \"raptor\": {\n"
                                             "    \"note\": \"keep\",\n"
                                             "    \"swimHeightOffset\": 4.5\n"
                                             "  },\n"
                                             "  \"stego\": {\n"
                                             "    \"swimHeightOffset\": 2.0\n"
                                             "  }\n"
                                             "}\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "swim_tuning.json.tmp"));
    EXPECT_FALSE(std::filesystem::exists(folder / "swim_tuning.json.bak"));
}

TEST(KRSwimTuningFile, WhatIsNoObjectIsReplacedAndKeptAsABackup)
{
    struct Case {
        const char* old;
    };
    const Case cases[] = {{"[1, 2, 3]"}, {"{\"raptor\": "}, {"42"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        krtest::TempDirectory folder;
        const KRSwimTuningFile file(folder / KRSwimTuningFile::kFileName);
        krtest::writeFile(file.path(), c.old);
        ASSERT_TRUE(file.save("raptor", 1.0f).saved);
        EXPECT_EQ(readJson(file.path()), nlohmann::json::parse(R"({"raptor": {"swimHeightOffset": 1.0}})"));
        EXPECT_EQ(krtest::readFile(folder / "swim_tuning.json.bak"), c.old);
    }
}

TEST(KRSwimTuningFile, AFolderThatCannotBeWrittenReportsCouldNotWrite)
{
    krtest::TempDirectory folder;
    const std::filesystem::path locked = folder / "locked";
    std::filesystem::create_directories(locked);
    const KRSwimTuningFile file(locked / KRSwimTuningFile::kFileName);
    krtest::writeFile(file.path(), "{}");
    chmod(folder.path().c_str(), 0755);
    chmod(locked.c_str(), 0555);
    // A child without the administrator's rights, so the folder's mode holds.
    const int status = inChild([&] {
        if (geteuid() == 0 && setuid(65534) != 0) {
            return 3;
        }
        const KRSwimTuningFile::SaveResult result = file.save("raptor", 1.0f);
        return !result.saved && result.status == "Could not write " + file.path().string() ? 0 : 1;
    });
    chmod(locked.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(krtest::readFile(file.path()), "{}");
}

TEST(KRSwimTuningFile, AFailedWriteIsNoSuccessAndLeavesTheFileWhole)
{
    krtest::TempDirectory folder;
    const KRSwimTuningFile file(folder / KRSwimTuningFile::kFileName);
    const std::string before = manyCreatures();
    krtest::writeFile(file.path(), before);
    struct Case {
        bool killed;   // the write limit kills the process rather than failing the write
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.killed);
        const int status = inChild([&] {
            std::signal(SIGXFSZ, c.killed ? SIG_DFL : SIG_IGN);
            const rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            const KRSwimTuningFile::SaveResult result = file.save("raptor", 1.0f);
            return !result.saved && result.status.starts_with("Could not write ") ? 0 : 1;
        });
        if (c.killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_EQ(krtest::readFile(file.path()), before);
    }
}
