// The outer handlers: the "Fatal error" line, the status 1 and the crash log's entries, oldest first.
#include "main/KRProgram.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRPathUtilities.h"
#include "support/ScopedEnvironment.h"
#include "support/StdRegex.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(FailureExits, EscapingExceptionsGiveStatusOneAndAppendTheCrashLogOldestFirst)
{
    krtest::TempDirectory home;
    krtest::ScopedEnvironment environment;
    environment.set("HOME", home.path().string());
    environment.set("XDG_DATA_HOME", (home / "data").string());
    KRCrashReporter::instance().setCrashReportDir(home.path().string());

    CaptureStdout();
    EXPECT_EQ(KRProgram::guarded([]() -> int { throw std::runtime_error("the map melted"); }), 1);
    EXPECT_EQ(KRProgram::guarded([]() -> int { throw 7; }), 1);
    EXPECT_EQ(KRProgram::guarded([] { return 0; }), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, ::testing::HasSubstr("Fatal error: the map melted\n"));
    EXPECT_THAT(out, ::testing::HasSubstr("Fatal error: Unknown exception\n"));

    const std::string log = krtest::readFile(KRPathUtilities::getCrashLogPath());
    const std::regex entries(R"(=== Crash at \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\n)"
                             R"(Exception: the map melted\n\n)"
                             R"(=== Crash at \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\n)"
                             R"(Exception: Unknown exception\n\n)");
    EXPECT_TRUE(std::regex_match(log, entries)) << log;
}

} // namespace
