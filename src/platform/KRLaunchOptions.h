// The parsed command line of the game: six options matched exactly, and the notes that
// describe in plain sentences what was recognised or adjusted.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct KRLaunchOptions {
    bool skipMenu = false;          // do not create the main menu
    bool windowedMenu = false;      // keep the menu in a window
    bool headless = false;          // no display, no GPU, no audio; standard output stays on the console
    bool server = false;            // dedicated server run (always headless)
    std::string configPath;         // the --config value exactly as given; empty when absent
    std::string launchDirectory;    // the working directory when parsed; empty when it could not be read
    std::string renderer;           // the --renderer value; "null" for headless runs
    std::vector<std::string> notes; // what the options did, in the order it happened

    // Reads the arguments as the process received them; never fails (unknown arguments are ignored).
    static KRLaunchOptions parse(std::int32_t argc, const char* const* argv);

    // The --config file to load, looked for beside the launch folder and in the runtime folder
    // when relative; empty when none was given or it was not found. Prints one line when given.
    std::filesystem::path resolveConfigPath() const;
};
