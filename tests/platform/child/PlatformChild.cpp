// A small program that the platform tests run as a child process, for behaviour that ends or
// redirects a whole process: crashes, the stall watchdog, the console log, termination signals.
//   platform_child crash-null <report folder>
//   platform_child crash-abort <report folder>
//   platform_child crash-overflow <report folder>
//   platform_child block <report folder> <milliseconds>   main loop blocked once, then beating again
//   platform_child console-log <lines>                     alternating standard output and error lines
//   platform_child terminate <signals>                     raises SIGTERM that many times, then closes
#include "platform/KRConsoleLog.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRTerminationHandlers.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <string>

namespace {

__attribute__((noinline, no_sanitize("undefined", "address"))) void writeThroughNull()
{
    volatile int* nothing = nullptr;
    *nothing = 1;
}

volatile bool g_keepRecursing = true;

__attribute__((noinline, no_sanitize("undefined", "address"))) int recurseForever(int depth)
{
    volatile char frame[64];
    frame[depth % 64] = static_cast<char>(depth);
    return g_keepRecursing ? recurseForever(depth + 1) + frame[0] : 0;
}

// Busy on the main thread without a heartbeat, as a stuck frame would be.
__attribute__((noinline)) void stuckFrame(long milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

void beatFor(KRCrashReporter& reporter, long milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        reporter.heartbeat();
        stuckFrame(10);
    }
}

KRCrashReporter& armReporter(const char* folder)
{
    KRConsoleLog::keepOnConsole();
    KRCrashReporter& reporter = KRCrashReporter::instance();
    reporter.setCrashReportDir(folder);
    reporter.installSignalHandlers();
    KRCrashReporter::breadcrumb("MAP", "Loading map AREA1.MAP");
    KRCrashReporter::breadcrumb("GAME", "Entering game loop");
    return reporter;
}

int runBlock(const char* folder, long blockMs)
{
    KRCrashReporter& reporter = armReporter(folder);
    reporter.startWatchdog(45.0);
    reporter.heartbeat();
    stuckFrame(blockMs);
    beatFor(reporter, 2500);   // long enough for the watchdog to see the loop beating again
    reporter.stopWatchdog();
    std::printf("main loop ended\n");
    return 0;
}

int runConsoleLog(int lines)
{
    KRConsoleLog::redirectToUserLog();
    std::printf("stdout line-buffered=%d unbuffered=%d\n", __flbf(stdout) != 0, __fbufsize(stdout) <= 1);
    for (int i = 0; i < lines; ++i) {
        std::printf("out %d\n", i);
        std::fprintf(stderr, "err %d\n", i);
    }
    return 0;
}

int runTerminate(int signals)
{
    KRConsoleLog::keepOnConsole();
    installTerminationHandlers();
    for (int i = 0; i < signals; ++i)
        std::raise(SIGTERM);
    while (!krTerminationRequested())
        stuckFrame(10);
    std::printf("[Shutdown] closing in order\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const char* argument = argc > 2 ? argv[2] : "";
    if (mode == "crash-null") {
        armReporter(argument);
        writeThroughNull();
    } else if (mode == "crash-abort") {
        armReporter(argument);
        std::abort();
    } else if (mode == "crash-overflow") {
        armReporter(argument);
        return recurseForever(0);
    } else if (mode == "block" && argc > 3) {
        return runBlock(argument, std::atol(argv[3]));
    } else if (mode == "console-log") {
        return runConsoleLog(std::atoi(argument));
    } else if (mode == "terminate") {
        return runTerminate(std::atoi(argument));
    }
    std::fprintf(stderr, "platform_child: unknown mode '%s'\n", mode.c_str());
    return 2;
}
