#include "platform/KRSystemDialog.h"

#include "RecordingProgram.h"
#include "support/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace {

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(KRSystemDialog, RevealsAFolderByHandingItsPathToTheOpener)
{
    krtest::TempDirectory root;
    krtest::RecordingProgram opener(root);
    const fs::path folder = root / "hunter's \"mods\" $(x)";

    EXPECT_TRUE(KRSystemDialog::revealInFileManager(folder, opener.program().string()));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_THAT(opener.received(), ElementsAre(opener.program().string(), folder.string()));
}

TEST(KRSystemDialog, RevealFailsWhenTheOpenerFailsOrCannotStart)
{
    krtest::TempDirectory root;
    krtest::RecordingProgram failing(root, 3);
    EXPECT_FALSE(KRSystemDialog::revealInFileManager(root.path(), failing.program().string()));

    CaptureStdout();
    EXPECT_FALSE(KRSystemDialog::revealInFileManager(root.path(), (root / "no-such-opener").string()));
    EXPECT_EQ(GetCapturedStdout(), "[SystemDialog] Could not start " + (root / "no-such-opener").string() +
                                       ": No such file or directory\n");
}

TEST(KRSystemDialog, RevealOfAFolderThatCannotBeMadeSaysWhy)
{
    krtest::TempDirectory root;
    krtest::RecordingProgram opener(root);
    krtest::writeFile(root / "file", "");
    const fs::path folder = root / "file/sub \"x\"";

    CaptureStdout();
    EXPECT_FALSE(KRSystemDialog::revealInFileManager(folder, opener.program().string()));
    const std::string quotedPath = (root / "file/sub \\\"x\\\"").string();
    EXPECT_EQ(GetCapturedStdout(), "[SystemDialog] Cannot reveal \"" + quotedPath + "\": Not a directory\n");
    EXPECT_TRUE(opener.received().empty());
}

TEST(KRSystemDialog, ErrorDialogIsOneLine)
{
    CaptureStdout();
    KRSystemDialog::showErrorDialog("Tarvok", "config.json is broken");
    EXPECT_EQ(GetCapturedStdout(), "[Tarvok] config.json is broken\n");
}

// The only test in this program that reports shader failures: the player hears of the first one only.
TEST(KRSystemDialog, ShaderFailuresAreAllLoggedButShownOnce)
{
    krtest::TempDirectory data;
    krtest::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", data.path().string());
    const std::string longDetails = std::string(600, 'a') + std::string(1400, 'b');

    CaptureStdout();
    KRSystemDialog::reportShaderFailure("terrain.fs", longDetails);
    KRSystemDialog::reportShaderFailure("sky.vs", "Shader source not found, in this binary or on disk: sky.vs");
    const std::string printed = GetCapturedStdout();

    const fs::path startupLog = data / "Tarvok/startup_log.txt";
    const std::string logged = "FATAL: Shader failure: terrain.fs\n" + longDetails +
                               "\nFATAL: Shader failure: sky.vs\nShader source not found, in this binary or on disk: sky.vs\n";
    EXPECT_EQ(krtest::readFile(startupLog), logged);
    EXPECT_EQ(countOf(printed, "[Tarvok - Graphics Error] "), 1u);
    const std::string dialog = "[Tarvok - Graphics Error] A graphics shader failed to load:\n\nterrain.fs\n\n" +
                               std::string(600, 'a') + "\n\nThis usually means";
    EXPECT_NE(printed.find(dialog), std::string::npos) << printed;
    EXPECT_NE(printed.find("Please reinstall Tarvok into a clean folder.\n\nDetails were written to:\n" +
                           startupLog.string() + "\n"),
              std::string::npos);
    EXPECT_EQ(countOf(printed, "FATAL: Shader failure: "), 2u);
    EXPECT_EQ(countOf(printed, longDetails), 1u) << "whole details on standard output, cut in the dialog";
}
