#include "platform/KRAppLauncher.h"

#include "RecordingProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace {

// The exit status of a started child, -1 when it did not exit normally.
int waitForExit(int pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

TEST(KRAppLauncher, FindsTheRunningProgram)
{
    const fs::path executable = KRAppLauncher::getExecutablePath();
    EXPECT_TRUE(executable.is_absolute()) << executable;
    EXPECT_EQ(executable.filename(), "tests_platform");
    EXPECT_EQ(executable, fs::canonical("/proc/self/exe"));
}

TEST(KRAppLauncher, PassesEachArgumentWholeWithoutAShell)
{
    krtest::TempDirectory folder;
    krtest::RecordingProgram recorder(folder);
    CaptureStdout();
    const int pid = KRAppLauncher::spawnProgram(recorder.program(),
                                                {"--config", "my hunts/a b.json", "it's $HOME; `true`", ""});
    const std::string printed = GetCapturedStdout();
    ASSERT_GT(pid, 0) << printed;
    EXPECT_EQ(waitForExit(pid), 0);
    EXPECT_THAT(recorder.received(), ElementsAre(recorder.program().string(), "--config", "my hunts/a b.json",
                                                 "it's $HOME; `true`", ""));
    EXPECT_EQ(printed, "[AppLauncher] Using executable path: " + recorder.program().string() +
                           "\n[AppLauncher] Spawned new instance with PID " + std::to_string(pid) + "\n");
}

TEST(KRAppLauncher, ReportsAProgramThatCannotStart)
{
    krtest::TempDirectory folder;
    CaptureStdout();
    EXPECT_EQ(KRAppLauncher::spawnProgram(folder / "missing", {}), 0);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[AppLauncher] posix_spawn failed: 2\n"));
}

TEST(KRAppLauncher, LaunchesANewInstanceOfTheRunningProgram)
{
    CaptureStdout();
    const int pid = KRAppLauncher::launchAndGetHandle({"--gtest_filter=No.SuchTest"});
    const std::string printed = GetCapturedStdout();
    ASSERT_GT(pid, 0) << printed;
    EXPECT_EQ(waitForExit(pid), 0);
    EXPECT_THAT(printed, HasSubstr("[AppLauncher] Launching new instance: " +
                                   KRAppLauncher::getExecutablePath().string() + "\n"));
}
