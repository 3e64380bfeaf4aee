#include "platform/KRCrashReporter.h"

#include "PlatformChild.h"
#include "support/ScopedEnvironment.h"
#include "support/StdRegex.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

namespace fs = std::filesystem;

// The report files of one kind ("crash_report_" or "stall_report_") in a folder.
std::vector<fs::path> reportsIn(const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The lines of a report section, from its heading to the next empty line.
std::vector<std::string> sectionLines(const std::string& report, const std::string& heading)
{
    std::vector<std::string> lines;
    size_t at = report.find(heading);
    if (at == std::string::npos)
        return lines;
    std::istringstream in(report.substr(at + heading.size()));
    for (std::string line; std::getline(in, line) && !line.empty();)
        lines.push_back(line);
    return lines;
}

krtest::ChildOptions crashChildOptions(std::optional<std::string> watchdogSeconds = std::nullopt)
{
    krtest::ChildOptions options;
    options.env["ASAN_OPTIONS"] = krtest::kCrashChildSanitizerOptions;
    options.env["KR_WATCHDOG_SECONDS"] = watchdogSeconds;
    options.timeout = std::chrono::seconds(60);
    return options;
}

TEST(CrashReporterChild, FatalSignalsLeaveAReportWithBreadcrumbsAndStack)
{
    struct Case {
        const char* mode;
        int exitCode;
        const char* reason;
        const char* faultNote;
    };
    const Case cases[] = {
        {"crash-null", 139, "Reason: SIGNAL: SIGSEGV (Segmentation fault)\n", "  (null dereference)\nSignal code: "},
        {"crash-overflow", 139, "Reason: SIGNAL: SIGSEGV (Segmentation fault)\n",
         "  (below the stack pointer -- stack overflow)\nSignal code: "},
        {"crash-abort", 134, "Reason: SIGNAL: SIGABRT (Abort)\n", "\nSignal code: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        krtest::TempDirectory folder;
        auto result = krtest::runPlatformChild({c.mode, folder.path().string()}, crashChildOptions());
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_TRUE(result.signaled);
        EXPECT_THAT(result.out, HasSubstr("[CrashReporter] Signal handlers installed (SIGSEGV, SIGABRT, SIGBUS, SIGFPE)\n"));

        auto reports = reportsIn(folder.path(), "crash_report_");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_THAT(result.err, HasSubstr("\n[CrashReporter] Crash report written to: " + reports[0].string() + "\n"));
        const std::string report = krtest::readFile(reports[0]);
        EXPECT_THAT(report, ::testing::StartsWith(std::string("=== Tarvok CRASH REPORT ===\n") + c.reason));
        EXPECT_THAT(report, HasSubstr(c.faultNote));
        EXPECT_TRUE(std::regex_search(report, std::regex("\nPC: 0x[0-9a-f]{16}  LR: 0x[0-9a-f]{16}  FP: 0x[0-9a-f]{16}"
                                                         "  SP: 0x[0-9a-f]{16}\nPID: [0-9]+\n")));
        EXPECT_THAT(report, HasSubstr("\n=== BREADCRUMBS (most recent last) ===\n"
                                      "  [1] MAP: Loading map AREA1.MAP\n"
                                      "  [2] GAME: Entering game loop\n"));
        auto symbols = sectionLines(report, "\n=== STACK TRACE ===\n");
        EXPECT_GE(symbols.size(), 3u);
        auto addresses = sectionLines(report, "\n--- Raw addresses (for addr2line) ---\n");
        EXPECT_EQ(addresses.size(), symbols.size());
        for (const auto& line : addresses)
            EXPECT_TRUE(std::regex_match(line, std::regex("  0x[0-9a-f]{16}"))) << line;
        EXPECT_THAT(report, HasSubstr("\nImage load address: 0x"));
        EXPECT_THAT(report, HasSubstr("\nSymbolize with:\n  addr2line -f -C -e \"" +
                                      fs::canonical(krtest::platformChildPath()).string() + "\""));
        EXPECT_THAT(report, ::testing::EndsWith("\n=== END CRASH REPORT ===\n"));
    }
}

TEST(CrashReporterChild, StallBelowTheLimitLeavesOneStallReportAndTheGameGoesOn)
{
    krtest::TempDirectory folder;
    auto result = krtest::runPlatformChild({"block", folder.path().string(), "5500"}, crashChildOptions("8"));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("main loop ended\n"));

    auto stalls = reportsIn(folder.path(), "stall_report_");
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_TRUE(reportsIn(folder.path(), "crash_report_").empty());
    EXPECT_EQ(countOf(result.out, "[CrashReporter] STALL: no heartbeat for "), 1) << result.out;
    EXPECT_THAT(result.out, HasSubstr(" ms; main thread stack written to " + stalls[0].string() + "\n"));

    const std::string report = krtest::readFile(stalls[0]);
    EXPECT_THAT(report, HasSubstr("Reason: STALL: main loop late (the game went on)\nPID: "));
    EXPECT_THAT(report, Not(HasSubstr("Fault address")));
    EXPECT_THAT(report, Not(HasSubstr("=== STACK TRACE ===")));
    auto frames = sectionLines(report, "\n=== MAIN THREAD STACK (frozen) ===\n");
    ASSERT_GE(frames.size(), 3u) << report;   // the interrupted instruction and at least two callers
    for (const auto& line : frames)
        EXPECT_TRUE(std::regex_match(line, std::regex("  0x[0-9a-f]{16}"))) << line;
    EXPECT_THAT(report, HasSubstr("\nImage load address: 0x"));
}

TEST(CrashReporterChild, LoopLaterThanTheLimitIsEndedWithAFreezeReport)
{
    krtest::TempDirectory folder;
    // A 2 s limit: the loop is ended as frozen before it is late enough (3 s) for a stall report.
    auto result = krtest::runPlatformChild({"block", folder.path().string(), "20000"}, crashChildOptions("2"));
    EXPECT_EQ(result.exitCode, 134) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("[CrashReporter] WATCHDOG: Main loop freeze detected! No heartbeat for "));
    EXPECT_THAT(result.out, Not(HasSubstr("main loop ended")));
    EXPECT_TRUE(reportsIn(folder.path(), "stall_report_").empty());

    auto reports = reportsIn(folder.path(), "crash_report_");
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = krtest::readFile(reports[0]);
    EXPECT_THAT(report, HasSubstr("Reason: WATCHDOG: Main loop freeze (no heartbeat)\nPID: "));
    EXPECT_THAT(report, HasSubstr("  [3] WATCHDOG: Main loop freeze detected\n"));
    EXPECT_THAT(report, Not(HasSubstr("SIGNAL:")));   // the abort that follows writes nothing
    EXPECT_GE(sectionLines(report, "\n=== MAIN THREAD STACK (frozen) ===\n").size(), 3u);
    EXPECT_EQ(countOf(result.err, "Crash report written to"), 1);
}

TEST(CrashReporter, ReportLayoutWithoutSignalOrStacks)
{
    krtest::TempDirectory folder;
    auto reporter = std::make_unique<KRCrashReporter>();
    reporter->setCrashReportDir(folder.path().string());
    reporter->leaveBreadcrumb("HUNT", "Applying hunt session config");
    reporter->leaveBreadcrumb(nullptr, "Rendering terrain");
    reporter->writeCrashReport("Unhandled exception: boom", false, false);
    reporter->writeReport(reporter->stallReportPath(), "STALL: main loop late (the game went on)", false, true);

    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(krtest::readFile(folder / ("crash_report_" + pid + ".txt")),
              "=== Tarvok CRASH REPORT ===\n"
              "Reason: Unhandled exception: boom\n"
              "PID: " + pid + "\n"
              "\n=== BREADCRUMBS (most recent last) ===\n"
              "  [1] HUNT: Applying hunt session config\n"
              "  [2] Rendering terrain\n"
              "\n=== END CRASH REPORT ===\n");
    // A watchdog that never started has no main thread to inspect.
    EXPECT_THAT(krtest::readFile(folder / ("stall_report_" + pid + ".txt")),
                HasSubstr("\n=== MAIN THREAD STACK (frozen) ===\n(main thread port unavailable)\n"
                          "\n=== END CRASH REPORT ===\n"));
}

TEST(CrashReporter, BreadcrumbRingKeepsTheLast128InOrder)
{
    krtest::TempDirectory folder;
    auto reporter = std::make_unique<KRCrashReporter>();
    for (int i = 1; i <= 300; ++i) {
        const std::string message = "step " + std::to_string(i);
        reporter->leaveBreadcrumb(i == 299 ? std::string(40, 'C').c_str() : "FRAME",
                                  i == 300 ? nullptr : message.c_str());
    }
    const fs::path file = folder / "report.txt";
    reporter->writeReport(file.c_str(), "test", false, false);
    auto lines = sectionLines(krtest::readFile(file), "\n=== BREADCRUMBS (most recent last) ===\n");

    ASSERT_EQ(lines.size(), 127u);   // 173 to 300, but the last has no message and is not listed
    EXPECT_EQ(lines.front(), "  [173] FRAME: step 173");
    EXPECT_EQ(lines[125], "  [298] FRAME: step 298");
    EXPECT_EQ(lines.back(), "  [299] " + std::string(15, 'C') + ": step 299");
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_THAT(lines[i], ::testing::StartsWith("  [" + std::to_string(173 + i) + "] "));
}

TEST(CrashReporter, BreadcrumbMessageKeeps111Characters)
{
    auto reporter = std::make_unique<KRCrashReporter>();
    krtest::TempDirectory folder;
    reporter->leaveBreadcrumb("", std::string(200, 'm').c_str());
    const fs::path file = folder / "report.txt";
    reporter->writeReport(file.c_str(), "test", false, false);
    EXPECT_EQ(sectionLines(krtest::readFile(file), "(most recent last) ===\n"),
              std::vector<std::string>{"  [1] " + std::string(111, 'm')});
}

TEST(CrashReporter, FallbackReportIsPrivateAndNeverFollowsALink)
{
    krtest::TempDirectory folder;
    const fs::path planted = "/tmp/valdrethon_crash_" + std::to_string(getpid()) + "_1.txt";
    const fs::path victim = folder / "victim.txt";
    krtest::writeFile(victim, "keep me");
    fs::remove(planted);
    fs::create_symlink(victim, planted);

    KRCrashReporter reporter;   // no report folder set
    ::testing::internal::CaptureStderr();
    reporter.writeCrashReport("fallback", false, false);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(krtest::readFile(victim), "keep me");
    const std::string prefix = "[CrashReporter] Crash report written to: ";
    ASSERT_THAT(err, HasSubstr(prefix));
    const fs::path written = err.substr(err.find(prefix) + prefix.size(), err.find('\n', err.find(prefix)) -
                                                                               err.find(prefix) - prefix.size());
    EXPECT_NE(written, planted);
    EXPECT_THAT(krtest::readFile(written), HasSubstr("Reason: fallback\n"));
    struct stat info {};
    ASSERT_EQ(lstat(written.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    fs::remove(planted);
    fs::remove(written);
}

TEST(CrashReporter, UnwritableReportFolderFallsBackToAPrivateFile)
{
    KRCrashReporter reporter;
    reporter.setCrashReportDir("/nonexistent-folder/for/reports");
    ::testing::internal::CaptureStderr();
    reporter.writeCrashReport("folder gone", false, false);
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(err, match, std::regex("written to: (/tmp/valdrethon_crash_[0-9]+_[0-9]+\\.txt)\n")))
        << err;
    EXPECT_THAT(krtest::readFile(match[1].str()), HasSubstr("Reason: folder gone\n"));
    fs::remove(match[1].str());
}

TEST(CrashReporter, WatchdogLimitFromTheEnvironment)
{
    struct Case {
        const char* value;   // null: unset
        double expected;
    };
    const Case cases[] = {{nullptr, 45.0}, {"90", 90.0}, {"0", 0.0}, {"-5", -5.0}, {"soon", 0.0}, {"2.5", 2.5}};
    for (const Case& c : cases) {
        krtest::ScopedEnvironment env;
        if (c.value)
            env.set("KR_WATCHDOG_SECONDS", c.value);
        else
            env.unset("KR_WATCHDOG_SECONDS");
        EXPECT_DOUBLE_EQ(KRCrashReporter::watchdogSeconds(45.0), c.expected) << (c.value ? c.value : "unset");
    }
}

TEST(CrashReporter, WatchdogTurnedOffStartsNoThread)
{
    for (const char* value : {"0", "-1", "never"}) {
        krtest::ScopedEnvironment env;
        env.set("KR_WATCHDOG_SECONDS", value);
        KRCrashReporter reporter;
        ::testing::internal::CaptureStdout();
        reporter.startWatchdog(45.0);
        reporter.heartbeat();
        std::fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[CrashReporter] Watchdog off (KR_WATCHDOG_SECONDS)\n");
        EXPECT_FALSE(reporter.watchdogRunning()) << value;
    }
}

TEST(CrashReporter, WatchdogChecksGiveOneStallReportPerStall)
{
    using Action = KRCrashReporter::WatchdogAction;
    struct Check {
        int64_t lateMs;
        bool suspended;
        Action expected;
    };
    struct Case {
        const char* name;
        int64_t limitMs;
        std::vector<Check> checks;   // in order, sharing the stall-reported state
    };
    const Case cases[] = {
        {"stall under a 45 s limit, then another after heartbeats resumed", 45000,
         {{1000, false, Action::None}, {3000, false, Action::None}, {3001, false, Action::StallReport},
          {10000, false, Action::None}, {2000, false, Action::None}, {5000, false, Action::StallReport}}},
        {"a late loop past the limit is frozen", 45000,
         {{10000, false, Action::StallReport}, {45000, false, Action::None}, {45001, false, Action::Freeze}}},
        {"a suspended watchdog never reports", 45000,
         {{50000, true, Action::None}, {5000, true, Action::None}, {5000, false, Action::StallReport}}},
        {"a limit under 3 s freezes without a stall report", 2000, {{2500, false, Action::Freeze}}},
    };
    for (const Case& c : cases) {
        bool stallReported = false;
        for (size_t i = 0; i < c.checks.size(); ++i) {
            const Check& check = c.checks[i];
            EXPECT_EQ(KRCrashReporter::checkLateness(check.lateMs, c.limitMs, check.suspended, stallReported),
                      check.expected)
                << c.name << ", check " << i;
        }
    }
}

TEST(CrashReporter, SignalSafeNumberWriters)
{
    krtest::TempDirectory folder;
    const fs::path file = folder / "numbers.txt";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (uint64_t value : {uint64_t{0}, uint64_t{7}, uint64_t{4096}, ~uint64_t{0}}) {
        KRCrashReporter::writeUint(fd, value);
        KRCrashReporter::writeString(fd, " ");
        KRCrashReporter::writeHex(fd, value);
        KRCrashReporter::writeString(fd, "\n");
    }
    KRCrashReporter::writeString(fd, nullptr);
    close(fd);
    EXPECT_EQ(krtest::readFile(file), "0 0x0000000000000000\n"
                                      "7 0x0000000000000007\n"
                                      "4096 0x0000000000001000\n"
                                      "18446744073709551615 0xffffffffffffffff\n");
}

} // namespace
