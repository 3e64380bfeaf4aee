#include "platform/KRCrashReporter.h"

#include "platform/KRAppLauncher.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

volatile sig_atomic_t KRCrashReporter::s_haveFault = 0;
uint64_t KRCrashReporter::s_faultAddr = 0;
int32_t KRCrashReporter::s_faultCode = 0;
uint64_t KRCrashReporter::s_faultPC = 0;
uint64_t KRCrashReporter::s_faultLR = 0;
uint64_t KRCrashReporter::s_faultFP = 0;
uint64_t KRCrashReporter::s_faultSP = 0;

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr uint64_t kNullPageEnd = 4095;
constexpr uint64_t kStackOverflowReach = 0x20000;
constexpr int kFallbackAttempts = 100;

// A fault this close to the stack pointer ran off the end of the stack. On x86-64 a new frame
// moves the stack pointer first and then writes into the frame, so the faulting address may lie
// just above the stack pointer as well as below it (a call's return address).
bool nearStackPointer(uint64_t address, uint64_t stackPointer)
{
    if (stackPointer == 0)
        return false;
    const uint64_t distance = address < stackPointer ? stackPointer - address : address - stackPointer;
    return distance < kStackOverflowReach;
}

// Room for the fatal-signal handler when the thread's own stack is exhausted.
alignas(16) char g_alternateStack[256 * 1024];

// What the program is and where it was loaded, taken once outside any signal handler.
char g_programPath[KRCrashReporter::kReportPathSize];
uint64_t g_loadAddress = 0;

// The main thread's registers, captured by the sampling handler on the main thread while the
// watchdog walks its stack. The handler holds the main thread until the walk is done.
enum SampleState : int { Idle, Requested, Captured, Unreadable };
std::atomic<int> g_sampleState{Idle};
uint64_t g_samplePC = 0, g_sampleFP = 0, g_sampleSP = 0;
constexpr int kSampleHoldMaxMs = 3000;
constexpr int kSampleWaitMaxMs = 1000;

int sampleSignal() { return SIGRTMIN + 2; }

void sleepMs(long ms)
{
    timespec delay{ms / 1000, (ms % 1000) * 1'000'000L};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

// Reads two 64-bit words of this process's memory through the kernel, so an implausible
// address fails cleanly instead of faulting.
bool readTwoWords(uint64_t address, uint64_t words[2])
{
    iovec local{words, 2 * sizeof(uint64_t)};
    iovec remote{reinterpret_cast<void*>(address), 2 * sizeof(uint64_t)};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(2 * sizeof(uint64_t));
}

void registersFromContext(void* context, uint64_t& pc, uint64_t& fp, uint64_t& sp)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
    pc = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    fp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RBP]);
    sp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
}

void sampleHandler(int, siginfo_t*, void* context)
{
    if (g_sampleState.load() != Requested)
        return;   // the watchdog gave up waiting
    int expected = Requested;
    if (!context) {
        g_sampleState.compare_exchange_strong(expected, Unreadable);
        return;
    }
    registersFromContext(context, g_samplePC, g_sampleFP, g_sampleSP);   // before the watchdog may read them
    if (!g_sampleState.compare_exchange_strong(expected, Captured))
        return;
    for (int waited = 0; waited < kSampleHoldMaxMs && g_sampleState.load() == Captured; ++waited)
        sleepMs(1);
}

void copyTruncated(char* into, size_t size, const char* text)
{
    size_t length = text ? strnlen(text, size - 1) : 0;
    if (length)
        std::memcpy(into, text, length);
    into[length] = '\0';
}

// Appends text to the NUL-terminated text in into, keeping what fits.
void appendTruncated(char* into, size_t size, const char* text)
{
    const size_t used = strnlen(into, size - 1);
    copyTruncated(into + used, size - used, text);
}

// The decimal digits of value, written at the end of digits.
const char* formatDecimal(char (&digits)[21], uint64_t value)
{
    int at = sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return digits + at;
}

void installMainThreadSampler()
{
    struct sigaction action {};
    action.sa_sigaction = sampleHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(sampleSignal(), &action, nullptr);
}

int recordMainImage(dl_phdr_info* info, size_t, void*)
{
    g_loadAddress = info->dlpi_addr;
    return 1;   // the first object is the program itself
}

void rememberProgramImage()
{
    copyTruncated(g_programPath, sizeof g_programPath, KRAppLauncher::getExecutablePath().c_str());
    dl_iterate_phdr(recordMainImage, nullptr);
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (Segmentation fault)";
    case SIGBUS: return "SIGBUS (Bus error)";
    case SIGFPE: return "SIGFPE (Floating point exception)";
    case SIGABRT: return "SIGABRT (Abort)";
    default: return "UNKNOWN";
    }
}

// Lets the signal take its default course now; ends the process if it survives that.
[[noreturn]] void dieOfSignal(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void writeImageSection(int fd)
{
    KRCrashReporter::writeString(fd, "\nImage load address: ");
    KRCrashReporter::writeHex(fd, g_loadAddress);
    KRCrashReporter::writeString(fd, "\nSymbolize with:\n  addr2line -f -C -e \"");
    KRCrashReporter::writeString(fd, g_programPath);
    KRCrashReporter::writeString(fd, "\" <address minus the load address>...\n");
}

// A fallback report file that only this user can read, never an existing file or a link.
int openPrivateFallback(char* path, size_t size)
{
    char digits[21];
    for (int attempt = 1; attempt <= kFallbackAttempts; ++attempt) {
        copyTruncated(path, size, "/tmp/valdrethon_crash_");
        appendTruncated(path, size, formatDecimal(digits, static_cast<uint64_t>(getpid())));
        appendTruncated(path, size, "_");
        appendTruncated(path, size, formatDecimal(digits, static_cast<uint64_t>(attempt)));
        appendTruncated(path, size, ".txt");
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

KRCrashReporter& KRCrashReporter::instance()
{
    static KRCrashReporter reporter;
    return reporter;
}

KRCrashReporter::KRCrashReporter()
{
    std::memset(m_breadcrumbs, 0, sizeof m_breadcrumbs);
}

KRCrashReporter::~KRCrashReporter()
{
    stopWatchdog();
}

void KRCrashReporter::setCrashReportDir(const std::string& folder)
{
    const int pid = static_cast<int>(getpid());
    std::snprintf(m_crashReportPath, sizeof m_crashReportPath, "%s/crash_report_%d.txt", folder.c_str(), pid);
    std::snprintf(m_stallReportPath, sizeof m_stallReportPath, "%s/stall_report_%d.txt", folder.c_str(), pid);
}

void KRCrashReporter::installSignalHandlers()
{
    rememberProgramImage();
    void* warmUp[1];
    backtrace(warmUp, 1);   // loads the unwinder now: loading it inside a handler could allocate

    stack_t alternate{};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof g_alternateStack;
    sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    action.sa_sigaction = signalHandler;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
    std::printf("[CrashReporter] Signal handlers installed (SIGSEGV, SIGABRT, SIGBUS, SIGFPE)\n");
}

double KRCrashReporter::watchdogSeconds(double requested)
{
    const char* value = std::getenv("KR_WATCHDOG_SECONDS");
    return value ? std::strtod(value, nullptr) : requested;
}

void KRCrashReporter::startWatchdog(double seconds)
{
    if (m_running.load(std::memory_order_acquire))
        return;
    seconds = watchdogSeconds(seconds);
    if (seconds <= 0.0) {
        std::printf("[CrashReporter] Watchdog off (KR_WATCHDOG_SECONDS)\n");
        return;
    }
    if (!g_programPath[0])
        rememberProgramImage();
    installMainThreadSampler();

    m_stallLimitSeconds = seconds;
    m_mainThread = pthread_self();
    m_haveMainThread = true;
    m_running.store(true, std::memory_order_release);
    try {
        m_watchdog = std::thread([this] { watchdogLoop(); });
    } catch (...) {
        m_running.store(false, std::memory_order_release);
        throw;   // the caller learns that the thread could not be started
    }
}

void KRCrashReporter::stopWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_running.store(false, std::memory_order_release);
    }
    m_wake.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

int64_t KRCrashReporter::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void KRCrashReporter::heartbeat()
{
    m_lastHeartbeatMs.store(nowMs(), std::memory_order_relaxed);
}

void KRCrashReporter::suspendWatchdog()
{
    m_suspended.store(true, std::memory_order_relaxed);
}

void KRCrashReporter::resumeWatchdog()
{
    m_suspended.store(false, std::memory_order_relaxed);
    heartbeat();
}

void KRCrashReporter::watchdogLoop()
{
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_wake.wait_for(lock, std::chrono::seconds(1),
                            [this] { return !m_running.load(std::memory_order_acquire); });
        }
        if (!m_running.load(std::memory_order_acquire))
            return;
        checkWatchdogOnce();
    }
}

KRCrashReporter::WatchdogAction KRCrashReporter::checkLateness(int64_t lateMs, int64_t limitMs, bool suspended,
                                                               bool& stallReported)
{
    if (suspended || lateMs <= kStallThresholdMs) {
        stallReported = false;
    } else if (!stallReported && lateMs <= limitMs) {
        stallReported = true;
        return WatchdogAction::StallReport;
    }
    if (!suspended && lateMs > limitMs)
        return WatchdogAction::Freeze;
    return WatchdogAction::None;
}

void KRCrashReporter::checkWatchdogOnce()
{
    const int64_t last = m_lastHeartbeatMs.load(std::memory_order_relaxed);
    if (last == 0) {
        m_stallReported = false;
        return;
    }
    const int64_t late = nowMs() - last;
    const auto limit = static_cast<int64_t>(m_stallLimitSeconds * 1000.0);
    switch (checkLateness(late, limit, m_suspended.load(std::memory_order_relaxed), m_stallReported)) {
    case WatchdogAction::None:
        break;
    case WatchdogAction::StallReport:
        writeReport(m_stallReportPath, "STALL: main loop late (the game went on)", false, true);
        writeString(STDOUT_FILENO, "[CrashReporter] STALL: no heartbeat for ");
        writeUint(STDOUT_FILENO, static_cast<uint64_t>(late));
        writeString(STDOUT_FILENO, " ms; main thread stack written to ");
        writeString(STDOUT_FILENO, m_stallReportPath[0] ? m_stallReportPath : "a file under /tmp");
        writeString(STDOUT_FILENO, "\n");
        break;
    case WatchdogAction::Freeze:
        writeString(STDOUT_FILENO, "[CrashReporter] WATCHDOG: Main loop freeze detected! No heartbeat for ");
        writeUint(STDOUT_FILENO, static_cast<uint64_t>(late));
        writeString(STDOUT_FILENO, "ms\n");
        leaveBreadcrumb("WATCHDOG", "Main loop freeze detected");
        writeCrashReport("WATCHDOG: Main loop freeze (no heartbeat)", false, true);
        m_watchdogFired.store(true);
        std::abort();
    }
}

void KRCrashReporter::breadcrumb(const char* category, const char* message)
{
    instance().leaveBreadcrumb(category, message);
}

void KRCrashReporter::leaveBreadcrumb(const char* category, const char* message)
{
    const int32_t claimed = m_breadcrumbCount.fetch_add(1);
    Breadcrumb& entry = m_breadcrumbs[static_cast<uint32_t>(claimed) % kBreadcrumbSlots];
    copyTruncated(entry.category, sizeof entry.category, category);
    copyTruncated(entry.message, sizeof entry.message, message);
    entry.sequence = m_breadcrumbCount.load();
}

void KRCrashReporter::writeCrashReport(const char* reason, bool withStackTrace, bool withMainThreadStack)
{
    writeReport(m_crashReportPath, reason, withStackTrace, withMainThreadStack);
}

int KRCrashReporter::openReport(const char* path, const char*& writtenPath)
{
    static char fallbackPath[kReportPathSize];
    if (path && path[0]) {
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            writtenPath = path;
            return fd;
        }
    }
    writtenPath = fallbackPath;
    return openPrivateFallback(fallbackPath, sizeof fallbackPath);
}

void KRCrashReporter::writeReport(const char* path, const char* reason, bool withStackTrace, bool withMainThreadStack)
{
    const char* writtenPath = nullptr;
    const int fd = openReport(path, writtenPath);
    if (fd < 0)
        return;
    writeString(fd, "=== Tarvok CRASH REPORT ===\n");
    writeString(fd, "Reason: ");
    writeString(fd, reason);
    writeString(fd, "\n");
    dumpFaultDetail(fd);
    writeString(fd, "PID: ");
    writeUint(fd, static_cast<uint64_t>(getpid()));
    writeString(fd, "\n");
    dumpBreadcrumbs(fd);
    if (withStackTrace)
        dumpStackTrace(fd);
    else if (withMainThreadStack)
        dumpMainThreadStackTrace(fd);
    writeString(fd, "\n=== END CRASH REPORT ===\n");
    close(fd);
    writeString(STDERR_FILENO, "\n[CrashReporter] Crash report written to: ");
    writeString(STDERR_FILENO, writtenPath);
    writeString(STDERR_FILENO, "\n");
}

void KRCrashReporter::dumpFaultDetail(int fd)
{
    if (!s_haveFault)
        return;
    writeString(fd, "Fault address: ");
    writeHex(fd, s_faultAddr);
    if (s_faultAddr <= kNullPageEnd)
        writeString(fd, "  (null dereference)");
    else if (nearStackPointer(s_faultAddr, s_faultSP))
        writeString(fd, "  (below the stack pointer -- stack overflow)");
    writeString(fd, "\nSignal code: ");
    writeUint(fd, static_cast<uint64_t>(static_cast<uint32_t>(s_faultCode)));
    writeString(fd, "\nPC: ");
    writeHex(fd, s_faultPC);
    writeString(fd, "  LR: ");
    writeHex(fd, s_faultLR);
    writeString(fd, "  FP: ");
    writeHex(fd, s_faultFP);
    writeString(fd, "  SP: ");
    writeHex(fd, s_faultSP);
    writeString(fd, "\n");
}

void KRCrashReporter::dumpBreadcrumbs(int fd)
{
    writeString(fd, "\n=== BREADCRUMBS (most recent last) ===\n");
    const int32_t count = m_breadcrumbCount.load();
    const int32_t shown = count < kBreadcrumbSlots ? count : kBreadcrumbSlots;
    for (int32_t i = 0; i < shown; ++i) {
        const int32_t slot = count <= kBreadcrumbSlots ? i : (count + i) % kBreadcrumbSlots;
        const Breadcrumb& entry = m_breadcrumbs[slot];
        if (!entry.message[0])
            continue;
        writeString(fd, "  [");
        writeUint(fd, static_cast<uint64_t>(entry.sequence));
        writeString(fd, "] ");
        if (entry.category[0]) {
            writeString(fd, entry.category);
            writeString(fd, ": ");
        }
        writeString(fd, entry.message);
        writeString(fd, "\n");
    }
}

void KRCrashReporter::dumpStackTrace(int fd)
{
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    writeString(fd, "\n=== STACK TRACE ===\n");
    backtrace_symbols_fd(frames, count, fd);
    writeString(fd, "\n--- Raw addresses (for addr2line) ---\n");
    for (int i = 0; i < count; ++i) {
        writeString(fd, "  ");
        writeHex(fd, reinterpret_cast<uint64_t>(frames[i]));
        writeString(fd, "\n");
    }
    writeImageSection(fd);
}

void KRCrashReporter::dumpMainThreadStackTrace(int fd)
{
    writeString(fd, "\n=== MAIN THREAD STACK (frozen) ===\n");
    if (!m_haveMainThread) {
        writeString(fd, "(main thread port unavailable)\n");
        return;
    }
    g_sampleState.store(Requested);
    int waited = 0;
    if (pthread_kill(m_mainThread, sampleSignal()) == 0) {
        while (g_sampleState.load() == Requested && waited < kSampleWaitMaxMs) {
            sleepMs(1);
            ++waited;
        }
    }
    int state = Requested;
    if (g_sampleState.compare_exchange_strong(state, Idle)) {
        writeString(fd, "(could not suspend main thread)\n");
        return;
    }
    if (state == Unreadable) {
        writeString(fd, "(could not read main thread state)\n");
        g_sampleState.store(Idle);
        return;
    }

    writeString(fd, "  ");
    writeHex(fd, g_samplePC);
    writeString(fd, "\n");
    uint64_t framePointer = g_sampleFP;
    uint64_t previous = 0;
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        if (framePointer <= previous || framePointer % 8 != 0)
            break;
        uint64_t words[2];   // saved frame pointer, return address
        if (!readTwoWords(framePointer, words) || words[1] == 0)
            break;
        writeString(fd, "  ");
        writeHex(fd, words[1]);
        writeString(fd, "\n");
        previous = framePointer;
        framePointer = words[0];
    }
    g_sampleState.store(Idle);   // lets the main thread go on
    writeImageSection(fd);
}

void KRCrashReporter::signalHandler(int signal, siginfo_t* info, void* context)
{
    if (info) {
        s_faultAddr = reinterpret_cast<uint64_t>(info->si_addr);
        s_faultCode = info->si_code;
    }
    if (context) {
        registersFromContext(context, s_faultPC, s_faultFP, s_faultSP);
        uint64_t words[2];
        s_faultLR = readTwoWords(s_faultFP, words) ? words[1] : 0;   // the return address of the frame
    }
    s_haveFault = 1;

    KRCrashReporter& reporter = instance();
    if (signal == SIGABRT && reporter.m_watchdogFired.load())
        dieOfSignal(signal);   // the watchdog has written its freeze report already

    char reason[128];
    copyTruncated(reason, sizeof reason, "SIGNAL: ");
    appendTruncated(reason, sizeof reason, signalName(signal));
    reporter.writeCrashReport(reason, true, false);
    dieOfSignal(signal);
}

void KRCrashReporter::writeString(int fd, const char* text)
{
    if (!text)
        return;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void KRCrashReporter::writeUint(int fd, uint64_t value)
{
    char digits[21];
    writeString(fd, formatDecimal(digits, value));
}

void KRCrashReporter::writeHex(int fd, uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[19];
    text[0] = '0';
    text[1] = 'x';
    for (int i = 0; i < 16; ++i)
        text[2 + i] = kDigits[(value >> (60 - 4 * i)) & 0xF];
    text[18] = '\0';
    writeString(fd, text);
}
