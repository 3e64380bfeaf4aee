#include "platform/KRGameHelpers.h"

#include "platform/KRPathUtilities.h"
#include "FixtureHome.h"
#include "support/StdRegex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A user data folder of the test's own.
class GameHelpersFixture : public krtest::FixtureHome {
protected:
    std::string startupLog() { return krtest::readFile(KRPathUtilities::getStartupLogPath()); }
};

TEST_F(GameHelpersFixture, StartupLinesGoToStandardOutputAndTheStartupLog)
{
    ::testing::internal::CaptureStdout();
    KRGameHelpers::logStartup("[Startup] first");
    KRGameHelpers::logStartup("[Startup] second");
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Startup] first\n[Startup] second\n");
    EXPECT_EQ(KRPathUtilities::getStartupLogPath(), dataBase() / "Tarvok" / "startup_log.txt");
    EXPECT_EQ(startupLog(), "[Startup] first\n[Startup] second\n");
}

TEST_F(GameHelpersFixture, LoadPhaseIsReportedOnce)
{
    ::testing::internal::CaptureStdout();
    {
        KRGameHelpers::LoadPhaseTimer timer("map file read + postprocess");
        timer.report();
        timer.report();
    }   // the destructor does not report again
    { KRGameHelpers::LoadPhaseTimer timer("physics world + static prop index"); }
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, std::regex("\\[LoadTime\\] map file read \\+ postprocess: [0-9]+\\.[0-9] ms\n"
                                                 "\\[LoadTime\\] physics world \\+ static prop index: [0-9]+\\.[0-9] ms\n")))
        << out;
    EXPECT_EQ(startupLog(), out);
}

} // namespace
