#include "platform/KRTerminationHandlers.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_terminationRequested = 0;

void krTerminationSignalHandler(int signal)
{
    if (g_terminationRequested)
        _exit(128 + signal);
    g_terminationRequested = 1;
}

} // namespace

void installTerminationHandlers()
{
    struct sigaction action {};
    action.sa_handler = krTerminationSignalHandler;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    std::printf("[Shutdown] Termination handlers installed (SIGINT, SIGTERM, SIGHUP)"
                " — GPU leak report will run on exit\n");
}

bool krTerminationRequested()
{
    return g_terminationRequested != 0;
}
