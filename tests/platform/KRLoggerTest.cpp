#include "platform/KRLogger.h"

#include "support/ScopedEnvironment.h"
#include "support/StdRegex.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

std::string capturedStdout(const std::function<void()>& action)
{
    ::testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST(Logger, ChannelsWriteToTheirFilesAndReconfigureReplacesOnlyNamedOnes)
{
    krtest::TempDirectory folder;
    const auto path = [&](const char* name) { return (folder / name).string(); };
    KRLogger logger;
    KRLogDetail detail;
    detail.packets = true;
    logger.configure(path("console.txt"), path("errors.txt"), path("startup.txt"), path("net/network.txt"), detail);
    EXPECT_TRUE(logger.configured());
    EXPECT_TRUE(logger.detail().packets);
    EXPECT_FALSE(logger.detail().shots);

    logger.stream(KRLogChannel::Console) << "[Game] console " << 1 << '\n';
    logger.stream(KRLogChannel::Errors) << "[Network] refused" << std::endl;
    logger.stream(KRLogChannel::Startup) << "[Startup] up\n";
    logger.stream(KRLogChannel::Network) << "[Network] connected " << 2.5 << '\n';
    EXPECT_EQ(krtest::readFile(folder / "console.txt"), "[Game] console 1\n");
    EXPECT_EQ(krtest::readFile(folder / "errors.txt"), "[Network] refused\n");
    EXPECT_EQ(krtest::readFile(folder / "startup.txt"), "[Startup] up\n");
    EXPECT_EQ(krtest::readFile(folder / "net" / "network.txt"), "[Network] connected 2.5\n");

    logger.configure("", path("errors2.txt"), "", "", KRLogDetail{});
    logger.stream(KRLogChannel::Errors) << "second\n";
    logger.stream(KRLogChannel::Console) << "still here\n";
    EXPECT_EQ(krtest::readFile(folder / "errors.txt"), "[Network] refused\n");
    EXPECT_EQ(krtest::readFile(folder / "errors2.txt"), "second\n");
    EXPECT_EQ(krtest::readFile(folder / "console.txt"), "[Game] console 1\nstill here\n");
    EXPECT_FALSE(logger.detail().packets);

    // A second configuration appends to a file that already has lines.
    logger.configure("", "", path("startup.txt"), "", KRLogDetail{});
    logger.stream(KRLogChannel::Startup) << "[Startup] again\n";
    EXPECT_EQ(krtest::readFile(folder / "startup.txt"), "[Startup] up\n[Startup] again\n");
}

TEST(Logger, StatementsWithoutAnOpenFileGoToStandardOutput)
{
    krtest::TempDirectory folder;
    KRLogger logger;
    std::string out = capturedStdout([&] {
        logger.configure("", "", "", "", KRLogDetail{});
        logger.stream(KRLogChannel::Network) << "[Network] no file\n";
        logger.configure("", "/proc/no-such-folder/errors.txt", "", (folder / "network.txt").string(), KRLogDetail{});
        logger.stream(KRLogChannel::Errors) << "[Network] refusal\n";
        logger.shutdown();
        logger.stream(KRLogChannel::Network) << "[Network] after shutdown\n";
    });
    EXPECT_EQ(out, "[Network] no file\n"
                   "[Logger] Failed to open errors log: /proc/no-such-folder/errors.txt\n"
                   "[Network] refusal\n"
                   "[Network] after shutdown\n");
    EXPECT_FALSE(logger.configured());
    EXPECT_EQ(krtest::readFile(folder / "network.txt"), "");
}

TEST(Logger, StatementsFromManyThreadsNeverInterleave)
{
    krtest::TempDirectory folder;
    KRLogger logger;
    logger.configure("", "", "", (folder / "network.txt").string(), KRLogDetail{});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 200; ++i)
                logger.stream(KRLogChannel::Network) << "thread " << t << " line " << i << " end" << '\n';
        });
    for (auto& thread : threads)
        thread.join();
    logger.flush();

    std::istringstream in(krtest::readFile(folder / "network.txt"));
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        EXPECT_TRUE(std::regex_match(line, std::regex("thread [0-3] line [0-9]+ end"))) << line;
    EXPECT_EQ(lines, 800);
}

TEST(Logger, PathExpansionAndParentFolders)
{
    krtest::TempDirectory home;
    krtest::ScopedEnvironment env;
    env.set("HOME", home.path().string());
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"~/logs/net.txt", home.path().string() + "/logs/net.txt"},
        {"~", home.path().string()},
        {"~x/net.txt", home.path().string() + "x/net.txt"},   // no separator is inserted
        {"logs/~/net.txt", "logs/~/net.txt"},
        {"/var/log/net.txt", "/var/log/net.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRLogger::expandPath(c.path), c.expected) << c.path;

    KRLogger logger;
    logger.configure("", "", "", "~/x/y/net.txt", KRLogDetail{});
    logger.stream(KRLogChannel::Network) << "hello\n";
    EXPECT_TRUE(fs::is_directory(home / "x"));
    EXPECT_EQ(krtest::readFile(home / "x" / "y" / "net.txt"), "hello\n");

    EXPECT_TRUE(KRLogger::createParentDirectories((home / "a\\b/c.txt").string()));
    EXPECT_TRUE(fs::is_directory(home / "a\\b"));   // a backslash separates too
    EXPECT_TRUE(fs::is_directory(home / "a\\"));

    env.unset("HOME");
    EXPECT_EQ(KRLogger::expandPath("~/logs/net.txt"), "~/logs/net.txt");
}

TEST(Logger, PathWithoutSeparatorOpensInTheWorkingFolder)
{
    krtest::TempDirectory folder;
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    {
        KRLogger logger;
        logger.configure("", "", "", "net.txt", KRLogDetail{});
        logger.stream(KRLogChannel::Network) << "here\n";
    }
    fs::current_path(before);
    EXPECT_EQ(krtest::readFile(folder / "net.txt"), "here\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

} // namespace
