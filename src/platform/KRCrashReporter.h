// Leaves a plain-text report behind when the process dies of a fatal signal, when an exception
// escapes the game, and when the main loop stops beating (the stall watchdog).
// Everything that runs in a signal handler or while the main thread is held writes with raw
// file-descriptor writes of fixed buffers: no allocation, no locks, no formatted output.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <thread>

class KRCrashReporter {
public:
    static constexpr int kBreadcrumbSlots = 128;
    static constexpr int kReportPathSize = 512;
    static constexpr int64_t kStallThresholdMs = 3000;   // later than this is a stall

    // One note left at a milestone, printed in every report.
    struct Breadcrumb {
        char category[16];    // at most 15 characters kept
        char message[112];    // at most 111 characters kept
        int64_t sequence;     // the breadcrumb counter just after this entry was claimed (1 = first)
    };

    // What one watchdog check decided.
    enum class WatchdogAction { None, StallReport, Freeze };

    // The process's reporter, created on first use.
    static KRCrashReporter& instance();

    KRCrashReporter();
    ~KRCrashReporter();
    KRCrashReporter(const KRCrashReporter&) = delete;
    KRCrashReporter& operator=(const KRCrashReporter&) = delete;

    // Reports go to folder/crash_report_<pid>.txt and folder/stall_report_<pid>.txt.
    void setCrashReportDir(const std::string& folder);
    // Fatal-signal handlers for SIGSEGV, SIGBUS, SIGFPE and SIGABRT on an alternate signal stack.
    void installSignalHandlers();

    // Starts the watchdog thread with a limit in seconds ("KR_WATCHDOG_SECONDS" replaces it);
    // the calling thread becomes the watched main thread.
    void startWatchdog(double seconds);
    void stopWatchdog();
    bool watchdogRunning() const { return m_running.load(std::memory_order_acquire); }
    void heartbeat();
    void suspendWatchdog();
    void resumeWatchdog();

    // Leaves a breadcrumb on the process's reporter; either text may be null. Safe on any thread.
    static void breadcrumb(const char* category, const char* message);
    void leaveBreadcrumb(const char* category, const char* message);

    void writeCrashReport(const char* reason, bool withStackTrace, bool withMainThreadStack);
    // Writes one report to path (empty: a new private file under /tmp) and names it on standard error.
    void writeReport(const char* path, const char* reason, bool withStackTrace, bool withMainThreadStack);

    const char* crashReportPath() const { return m_crashReportPath; }
    const char* stallReportPath() const { return m_stallReportPath; }

    // The limit the watchdog uses for a requested one: "KR_WATCHDOG_SECONDS" read as a decimal
    // number when set (a text that is no number reads as 0); 0 or below turns the watchdog off.
    static double watchdogSeconds(double requested);
    // One watchdog check: late and limit in milliseconds; clears or sets stallReported.
    static WatchdogAction checkLateness(int64_t lateMs, int64_t limitMs, bool suspended, bool& stallReported);

    // Async-signal-safe writers.
    static void writeString(int fd, const char* text);
    static void writeUint(int fd, uint64_t value);   // decimal, no leading zeros
    static void writeHex(int fd, uint64_t value);    // "0x" and 16 lower-case digits

    // Written by the signal handler, read by the report writer.
    static volatile sig_atomic_t s_haveFault;
    static uint64_t s_faultAddr;
    static int32_t s_faultCode;
    static uint64_t s_faultPC, s_faultLR, s_faultFP, s_faultSP;

private:
    static void signalHandler(int signal, siginfo_t* info, void* context);
    static int openReport(const char* path, const char*& writtenPath);

    void dumpFaultDetail(int fd);
    void dumpBreadcrumbs(int fd);
    void dumpStackTrace(int fd);
    void dumpMainThreadStackTrace(int fd);
    void watchdogLoop();
    void checkWatchdogOnce();
    static int64_t nowMs();

    Breadcrumb m_breadcrumbs[kBreadcrumbSlots];
    std::atomic<int32_t> m_breadcrumbCount{0};
    std::thread m_watchdog;
    std::atomic<bool> m_running{false};
    std::atomic<int64_t> m_lastHeartbeatMs{0};   // 0: no heartbeat yet
    double m_stallLimitSeconds = 0.0;
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_watchdogFired{false};
    bool m_stallReported = false;
    char m_crashReportPath[kReportPathSize] = {};
    char m_stallReportPath[kReportPathSize] = {};
    pthread_t m_mainThread{};
    bool m_haveMainThread = false;
    std::mutex m_wakeMutex;                       // lets stopWatchdog end the one-second sleep at once
    std::condition_variable m_wake;
};
