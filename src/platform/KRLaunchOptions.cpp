#include "platform/KRLaunchOptions.h"

#include <cstdio>
#include <string_view>

namespace fs = std::filesystem;

namespace {

std::string currentDirectoryText()
{
    std::error_code error;
    fs::path current = fs::current_path(error);
    return error ? std::string() : current.string();
}

bool entryExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Sets the flag named by argument and appends its note; false when it names no flag.
bool applyFlag(KRLaunchOptions& options, std::string_view argument)
{
    if (argument == "--headless") {
        options.headless = true;
        options.notes.emplace_back("--headless: no display, no GPU, no audio; the log stays on stdout");
    } else if (argument == "--server") {
        options.server = true;
        options.notes.emplace_back("--server: hosting the hunt the config's \"server\" block declares, headless");
    } else if (argument == "--skip-menu") {
        options.skipMenu = true;
        options.notes.emplace_back("--skip-menu flag detected, bypassing menu");
    } else if (argument == "--windowed-menu") {
        options.windowedMenu = true;
        options.notes.emplace_back("--windowed-menu flag detected, menu stays windowed");
    } else {
        return false;
    }
    return true;
}

// The field and note prefix of an option that takes the next argument; null when it is none.
std::string* valueField(KRLaunchOptions& options, std::string_view argument, const char*& notePrefix)
{
    if (argument == "--renderer") {
        notePrefix = "--renderer flag: ";
        return &options.renderer;
    }
    if (argument == "--config") {
        notePrefix = "--config flag: ";
        return &options.configPath;
    }
    return nullptr;
}

// A server is headless and keeps the menu's session loop; a headless run draws with the null renderer.
void applyImpliedSettings(KRLaunchOptions& options)
{
    if (options.server) {
        options.headless = true;
        if (options.skipMenu) {
            options.notes.emplace_back("--skip-menu ignored: a server keeps the menu's session loop");
        }
        options.skipMenu = false;
    }
    if (options.headless) {
        if (!options.server) {
            options.skipMenu = true;
        }
        if (!options.renderer.empty() && options.renderer != "null") {
            options.notes.push_back("--renderer " + options.renderer +
                                    " ignored: a headless run draws with the null renderer");
        }
        options.renderer = "null";
    }
}

} // namespace

KRLaunchOptions KRLaunchOptions::parse(std::int32_t argc, const char* const* argv)
{
    KRLaunchOptions options;
    options.launchDirectory = currentDirectoryText();
    for (std::int32_t index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index] ? argv[index] : "";
        if (applyFlag(options, argument)) {
            continue;
        }
        const char* notePrefix = nullptr;
        std::string* field = valueField(options, argument, notePrefix);
        if (field && index + 1 < argc && argv[index + 1]) {
            *field = argv[++index];
            options.notes.push_back(notePrefix + *field);
        }
    }
    applyImpliedSettings(options);
    return options;
}

fs::path KRLaunchOptions::resolveConfigPath() const
{
    if (configPath.empty()) {
        return {};
    }
    fs::path path = configPath;
    if (!path.has_root_directory()) {
        std::vector<fs::path> candidates;
        if (!launchDirectory.empty()) {
            candidates = {fs::path(launchDirectory) / path, fs::path(launchDirectory) / "runtime" / path};
        }
        candidates.push_back(path);
        candidates.push_back(fs::path("runtime") / path);
        for (const fs::path& candidate : candidates) {
            if (entryExists(candidate)) {
                path = candidate;
                break;
            }
        }
    }
    if (entryExists(path)) {
        std::printf("[Startup] Using CLI config: %s\n", path.c_str());
        std::fflush(stdout);
        return path;
    }
    std::printf("[Startup] WARNING: --config path not found: %s\n", configPath.c_str());
    std::fflush(stdout);
    return {};
}
