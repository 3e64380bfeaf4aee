#include "platform/KRConsoleLog.h"

#include "PlatformChild.h"
#include "support/StdRegex.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

krtest::ChildResult runConsoleChild(int lines, std::map<std::string, std::optional<std::string>> env)
{
    krtest::ChildOptions options;
    options.env = std::move(env);
    return krtest::runPlatformChild({"console-log", std::to_string(lines)}, options);
}

TEST(ConsoleLog, TwoRunsKeepOnePreviousLogWithBannerAndEveryInterleavedLine)
{
    krtest::TempDirectory home;
    const fs::path log = home / "logs" / "run.txt";
    const fs::path previous = home / "logs" / "run.prev.log";

    auto first = runConsoleChild(300, {{"KR_CONSOLE_LOG", log.string()}, {"KR_LOG_UNBUFFERED", std::nullopt}});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "");   // everything went into the log
    const std::string firstLog = krtest::readFile(log);
    auto lines = linesOf(firstLog);
    ASSERT_EQ(lines.size(), 3u + 600u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("=== Tarvok session start \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ===")))
        << lines[0];
    EXPECT_EQ(lines[1], "Previous session log: " + previous.string());
    EXPECT_EQ(lines[2], "stdout line-buffered=1 unbuffered=0");
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(lines[3 + 2 * i], "out " + std::to_string(i));
        EXPECT_EQ(lines[4 + 2 * i], "err " + std::to_string(i));
    }

    auto second = runConsoleChild(1, {{"KR_CONSOLE_LOG", log.string()}});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    auto third = runConsoleChild(2, {{"KR_CONSOLE_LOG", log.string()}});
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_THAT(krtest::readFile(previous), ::testing::EndsWith("out 0\nerr 0\n"));   // the second run's log
    EXPECT_THAT(krtest::readFile(log), ::testing::EndsWith("out 0\nerr 0\nout 1\nerr 1\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "logs"), fs::directory_iterator()), 2);
}

TEST(ConsoleLog, EmptyOverrideUsesConsoleLogInTheUserDataFolder)
{
    krtest::TempDirectory home;
    auto result = runConsoleChild(1, {{"KR_CONSOLE_LOG", ""},
                                      {"HOME", home.path().string()},
                                      {"XDG_DATA_HOME", (home / "data").string()}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const fs::path log = home / "data" / "Tarvok" / "console.log";
    EXPECT_THAT(krtest::readFile(log), HasSubstr("\nPrevious session log: " +
                                                 (home / "data" / "Tarvok" / "console.prev.log").string() +
                                                 "\nstdout line-buffered=1 unbuffered=0\nout 0\nerr 0\n"));
}

TEST(ConsoleLog, UnbufferedSwitch)
{
    struct Case {
        std::optional<std::string> value;
        const char* mode;
    };
    const Case cases[] = {{std::nullopt, "line-buffered=1 unbuffered=0"},
                          {"", "line-buffered=1 unbuffered=0"},
                          {"0", "line-buffered=1 unbuffered=0"},
                          {"1", "line-buffered=0 unbuffered=1"},
                          {"yes", "line-buffered=0 unbuffered=1"}};
    for (const Case& c : cases) {
        krtest::TempDirectory home;
        const fs::path log = home / "console.log";
        auto result = runConsoleChild(0, {{"KR_CONSOLE_LOG", log.string()}, {"KR_LOG_UNBUFFERED", c.value}});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(krtest::readFile(log), HasSubstr(std::string("stdout ") + c.mode + "\n"))
            << (c.value ? *c.value : "unset");
    }
}

TEST(ConsoleLog, UnopenableLogLeavesOutputWhereItWas)
{
    auto result = runConsoleChild(1, {{"KR_CONSOLE_LOG", "/proc/no-such-folder/console.log"}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("out 0\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("session start")));
    EXPECT_EQ(result.err, "err 0\n");
}

TEST(ConsoleLog, PreviousLogNameReplacesTheExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/u/Tarvok/console.log", "/u/Tarvok/console.prev.log"},
        {"/u/run.txt", "/u/run.prev.log"},
        {"/u/run", "/u/run.prev.log"},
        {"/u/logs.d/run", "/u/logs.d/run.prev.log"},
        {"run.tar.txt", "run.tar.prev.log"},
    };
    for (const auto& [log, previous] : cases)
        EXPECT_EQ(KRConsoleLog::previousLogPath(log), fs::path(previous)) << log;
}

} // namespace
