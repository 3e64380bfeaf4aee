#include "platform/KRErrorReporter.h"

#include "FixtureHome.h"
#include "support/StdRegex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// An error reporter whose user data folder is the test's own.
class ErrorReporterFixture : public krtest::FixtureHome {
protected:
    void add(KRErrorSeverity severity, const std::string& category, const std::string& message,
             const std::string& details = "")
    {
        ::testing::internal::CaptureStdout();
        m_reporter.addError(severity, category, message, details);
        std::fflush(stdout);
        m_printed += ::testing::internal::GetCapturedStdout();
    }

    KRErrorReporter m_reporter;
    std::string m_printed;
};

TEST(ErrorEntry, FormatsSeverityCategoryMessageAndDetails)
{
    struct Case {
        KRErrorSeverity severity;
        const char* category;
        const char* details;
        const char* expected;
    };
    const Case cases[] = {
        {KRErrorSeverity::Error, "", "", "[ERROR] Failed to start"},
        {KRErrorSeverity::Info, "Audio", "", "[INFO] [Audio] Failed to start"},
        {KRErrorSeverity::Warning, "", "device busy", "[WARNING] Failed to start\n  Details: device busy"},
        {KRErrorSeverity::Fatal, "Terrain", "out of memory", "[FATAL] [Terrain] Failed to start\n  Details: out of memory"},
        {static_cast<KRErrorSeverity>(7), "", "", "[UNKNOWN] Failed to start"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRErrorEntry(c.severity, c.category, "Failed to start", c.details).format(), c.expected);
}

TEST(ErrorEntry, SeverityColours)
{
    struct Case {
        KRErrorSeverity severity;
        float red, green, blue;
    };
    const Case cases[] = {{KRErrorSeverity::Info, 0.7f, 0.7f, 0.7f},
                          {KRErrorSeverity::Warning, 1.0f, 1.0f, 0.3f},
                          {KRErrorSeverity::Error, 1.0f, 0.6f, 0.3f},
                          {KRErrorSeverity::Fatal, 1.0f, 0.3f, 0.3f},
                          {static_cast<KRErrorSeverity>(-1), 0.7f, 0.7f, 0.7f}};
    for (const Case& c : cases) {
        const KRErrorColor color = krSeverityColor(c.severity);
        EXPECT_FLOAT_EQ(color.red, c.red);
        EXPECT_FLOAT_EQ(color.green, c.green);
        EXPECT_FLOAT_EQ(color.blue, c.blue);
        EXPECT_FLOAT_EQ(color.alpha, 1.0f);
    }
}

TEST_F(ErrorReporterFixture, ErrorsArePrintedAtOnceAndKeptInOrder)
{
    add(KRErrorSeverity::Error, "Shadows", "Failed to initialize shadow manager");
    add(KRErrorSeverity::Fatal, "Map Loading", "Could not load map", "file is short");
    EXPECT_EQ(m_printed, "[ERROR] [Shadows] Failed to initialize shadow manager\n"
                         "[FATAL] [Map Loading] Could not load map\n  Details: file is short\n");
    auto entries = m_reporter.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].category, "Shadows");
    EXPECT_EQ(entries[1].details, "file is short");
    EXPECT_LE(entries[0].time, entries[1].time);
}

TEST_F(ErrorReporterFixture, SavingAppendsOneReportBlockPerSave)
{
    EXPECT_EQ(m_reporter.getDefaultLogPath(), (dataBase() / "Tarvok" / "error_log.txt").string());
    add(KRErrorSeverity::Warning, "", "Low memory");
    EXPECT_TRUE(m_reporter.saveToFile());
    add(KRErrorSeverity::Error, "Audio", "No device", "busy");
    EXPECT_TRUE(m_reporter.saveToFile(""));

    const std::string time = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}";
    const std::string expected = "\n=== Error Report: " + time + "\nTotal errors: 1\n\n"
                                 "\\[WARNING\\] Low memory\n"
                                 "=== End of Error Report ===\n"
                                 "\n=== Error Report: " + time + "\nTotal errors: 2\n\n"
                                 "\\[WARNING\\] Low memory\n"
                                 "\\[ERROR\\] \\[Audio\\] No device\n  Details: busy\n"
                                 "=== End of Error Report ===\n";
    const std::string log = krtest::readFile(m_reporter.getDefaultLogPath());
    EXPECT_TRUE(std::regex_match(log, std::regex(expected))) << log;

    const fs::path other = m_home / "elsewhere" / "errors.txt";
    EXPECT_TRUE(m_reporter.saveToFile(other.string()));
    EXPECT_THAT(krtest::readFile(other), HasSubstr("Total errors: 2\n"));
}

TEST_F(ErrorReporterFixture, SavingReportsFailureWhenAWriteOrTheCloseFails)
{
    add(KRErrorSeverity::Error, "", std::string(10000, 'x'));
    EXPECT_FALSE(m_reporter.saveToFile("/dev/full"));   // opens, but nothing can be written
    EXPECT_FALSE(m_reporter.saveToFile("/proc/no-such-folder/error_log.txt"));
}

TEST_F(ErrorReporterFixture, CrashLogIsReplacedAndCleared)
{
    const fs::path crashLog = m_reporter.getCrashLogPath();
    EXPECT_EQ(crashLog, dataBase() / "Tarvok" / "crash_log.txt");
    m_reporter.clearCrashLog();   // nothing there: nothing happens

    m_reporter.writeCrashLog();
    EXPECT_TRUE(std::regex_match(krtest::readFile(crashLog),
                                 std::regex("Tarvok Crash Report\n={26}\nTime: [A-Z][a-z]{2} .{20}\n"
                                            "Errors encountered:\n\n")));

    add(KRErrorSeverity::Fatal, "Terrain", "Failed to initialize terrain renderer", "no memory");
    add(KRErrorSeverity::Info, "", "note");
    m_reporter.writeCrashLog();
    EXPECT_THAT(krtest::readFile(crashLog),
                ::testing::EndsWith("Errors encountered:\n\n"
                                    "[FATAL] [Terrain] Failed to initialize terrain renderer\n  Details: no memory\n\n"
                                    "[INFO] note\n\n"));

    m_reporter.clearCrashLog();
    EXPECT_FALSE(fs::exists(crashLog));
}

TEST_F(ErrorReporterFixture, LogPathsNeverUseTheFormerFolderName)
{
    fs::create_directories(dataBase() / "ValdrethonKR");
    EXPECT_EQ(m_reporter.getDefaultLogPath(), (dataBase() / "Tarvok" / "error_log.txt").string());
    EXPECT_EQ(m_reporter.getCrashLogPath(), (dataBase() / "Tarvok" / "crash_log.txt").string());
}

} // namespace
