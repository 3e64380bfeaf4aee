// Finds the running program and starts new instances of it, with an argument vector and
// never through a shell.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

class KRAppLauncher {
public:
    // The running program's file (from /proc/self/exe, links resolved); empty on failure.
    static std::filesystem::path getExecutablePath();

    // Starts a new instance of the running program with these arguments; its process id, 0 on failure.
    static int launchAndGetHandle(const std::vector<std::string>& arguments);
    // Whether launchAndGetHandle started an instance.
    static bool launchNewInstance(const std::vector<std::string>& arguments);
    // Starts a new instance and, when it is running, ends this process with status 0;
    // returns only when the start failed.
    static void relaunchAndExit(const std::vector<std::string>& arguments);

    // Starts program directly with program and then arguments as its argument vector, without
    // waiting for it; its process id, 0 on failure.
    static int spawnProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    // Replaces this process with program, given program and then arguments as its argument vector
    // (no shell); returns, with a line, only when that failed.
    static void replaceProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
};

// Brings the program's window to the front; window managers on Linux decide that themselves,
// so this does nothing here.
void KRAppLauncher_activateApp();
