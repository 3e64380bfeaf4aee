#include "platform/KRAppLauncher.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The argument vector of a program: its path, the arguments, then a null; the strings stay in texts.
std::vector<char*> argumentVector(std::vector<std::string>& texts)
{
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    return argv;
}

} // namespace

fs::path KRAppLauncher::getExecutablePath()
{
    char link[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof link) {
        return {};
    }
    link[length] = '\0';
    char resolved[PATH_MAX];
    if (realpath(link, resolved)) {
        return fs::path(resolved);
    }
    return fs::path(link);
}

int KRAppLauncher::spawnProgram(const fs::path& program, const std::vector<std::string>& arguments)
{
    std::printf("[AppLauncher] Using executable path: %s\n", program.c_str());
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argumentVector(texts);
    std::fflush(stdout);
    pid_t child = 0;
    const int error = posix_spawn(&child, texts.front().c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::printf("[AppLauncher] posix_spawn failed: %d\n", error);
        std::fflush(stdout);
        return 0;
    }
    std::printf("[AppLauncher] Spawned new instance with PID %d\n", static_cast<int>(child));
    std::fflush(stdout);
    return static_cast<int>(child);
}

int KRAppLauncher::launchAndGetHandle(const std::vector<std::string>& arguments)
{
    const fs::path executable = getExecutablePath();
    if (executable.empty()) {
        std::printf("[AppLauncher] Failed to get executable path\n");
        std::fflush(stdout);
        return 0;
    }
    std::printf("[AppLauncher] Launching new instance: %s\n", executable.c_str());
    return spawnProgram(executable, arguments);
}

bool KRAppLauncher::launchNewInstance(const std::vector<std::string>& arguments)
{
    return launchAndGetHandle(arguments) > 0;
}

void KRAppLauncher::relaunchAndExit(const std::vector<std::string>& arguments)
{
    if (launchAndGetHandle(arguments) > 0) {
        std::printf("[AppLauncher] New instance launched, exiting current process\n");
        std::fflush(stdout);
        std::exit(0);
    }
    std::printf("[AppLauncher] Failed to launch new instance\n");
    std::fflush(stdout);
}

void KRAppLauncher::replaceProcess(const fs::path& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argumentVector(texts);
    std::fflush(stdout);
    std::fflush(stderr);
    execv(texts.front().c_str(), argv.data());
    std::printf("[AppLauncher] execv failed: %s\n", std::strerror(errno));
    std::fflush(stdout);
}

void KRAppLauncher_activateApp() {}
