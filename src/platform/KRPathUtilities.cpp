#include "platform/KRPathUtilities.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool entryExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::optional<fs::path> accountHomeDirectory()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd record{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return fs::path(found->pw_dir);
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are ignored,
// as XDG asks), else home / fallback.
std::optional<fs::path> xdgBaseDirectory(const char* variable, const char* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return fs::path(value);
    }
    auto home = KRPathUtilities::getHomeDirectory();
    if (!home) {
        return std::nullopt;
    }
    return *home / homeRelative;
}

// The first regular file in folder named stem.json in any letter case; empty when none.
fs::path findJsonIgnoringCase(const fs::path& folder, const std::string& stem)
{
    if (!isFolder(folder)) {
        return {};
    }
    const std::string wantedStem = lowerAscii(stem);
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        std::error_code kindError;
        if (!entry.is_regular_file(kindError)) {
            continue;
        }
        const fs::path& file = entry.path();
        if (lowerAscii(file.extension().string()) == ".json" &&
            lowerAscii(file.stem().string()) == wantedStem) {
            return file;
        }
    }
    return {};
}

} // namespace

std::optional<fs::path> KRPathUtilities::getHomeDirectory()
{
    if (const char* home = std::getenv("HOME")) {
        return fs::path(home);
    }
    return accountHomeDirectory();
}

std::optional<fs::path> KRPathUtilities::getDataBaseDirectory()
{
    return xdgBaseDirectory("XDG_DATA_HOME", ".local/share");
}

std::optional<fs::path> KRPathUtilities::getCacheBaseDirectory()
{
    return xdgBaseDirectory("XDG_CACHE_HOME", ".cache");
}

fs::path KRPathUtilities::userFolder(const fs::path& base)
{
    fs::path current = base / kProductFolderName;
    fs::path former = base / kFormerProductFolderName;
    if (!isFolder(current) && isFolder(former)) {
        return former;
    }
    return current;
}

// A folder only this user can enter, made once per run with mkdtemp (made again if removed),
// so that an account without a home folder never shares a fixed folder in /tmp with others.
fs::path KRPathUtilities::privateFallbackFolder()
{
    static std::mutex mutex;
    static fs::path folder;
    std::lock_guard lock(mutex);
    if (!folder.empty() && isFolder(folder)) {
        return folder;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/" + kProductFolderName + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        std::fprintf(stderr, "[Startup] No home folder, and no private folder could be made in %s; "
                             "user files go to the working directory\n", pattern.c_str());
        return fs::path(kProductFolderName);
    }
    folder = buffer.data();
    std::fprintf(stderr, "[Startup] No home folder: user files for this run go to the private folder %s\n",
                 folder.c_str());
    return folder;
}

fs::path KRPathUtilities::getUserDataDirectory()
{
    if (auto base = getDataBaseDirectory()) {
        return userFolder(*base);
    }
    return privateFallbackFolder();
}

fs::path KRPathUtilities::getUserCacheDirectory()
{
    if (auto base = getCacheBaseDirectory()) {
        return userFolder(*base);
    }
    return privateFallbackFolder() / "cache";
}

fs::path KRPathUtilities::getConsoleLogPath() { return getUserDataDirectory() / "console.log"; }
fs::path KRPathUtilities::getStartupLogPath() { return getUserDataDirectory() / "startup_log.txt"; }
fs::path KRPathUtilities::getCrashLogPath() { return getUserDataDirectory() / "crash_log.txt"; }
fs::path KRPathUtilities::getTerrainModDirectory() { return getUserDataDirectory() / "maps"; }

fs::path KRPathUtilities::getTerrainModPath(const fs::path& mapFile, const fs::path& configuredFile)
{
    if (!configuredFile.empty()) {
        return configuredFile;
    }
    const std::string stem = mapFile.stem().string();
    fs::path besideMap = mapFile.parent_path() / (stem + ".json");
    if (entryExists(besideMap)) {
        return besideMap;
    }
    fs::path anyCase = findJsonIgnoringCase(mapFile.parent_path(), stem);
    if (!anyCase.empty()) {
        return anyCase;
    }
    fs::path userMaps = getTerrainModDirectory();
    if (!entryExists(userMaps)) {
        std::error_code error;
        fs::create_directories(userMaps, error);
        if (error) {
            return besideMap;
        }
    }
    return userMaps / sanitizeMapFilename(mapFile);
}

std::string KRPathUtilities::sanitizeMapFilename(const fs::path& mapFile)
{
    std::string name = mapFile.stem().string();
    for (char& c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_';
        if (!keep) {
            c = '_';
        }
    }
    return name + ".json";
}

std::string KRPathUtilities::enterInstallDirectory(const fs::path& executablePath)
{
    if (executablePath.empty() || entryExists("config.json")) {
        return {};
    }
    const fs::path folder = executablePath.parent_path();
    if (folder.empty() || !entryExists(folder / "config.json")) {
        return {};
    }
    std::error_code error;
    const fs::path started = fs::current_path(error);
    if (error) {
        return {};
    }
    fs::current_path(folder, error);
    if (error) {
        return {};
    }
    return "started in " + started.string() + ", which has no config.json; working directory " + folder.string();
}

bool KRPathUtilities::filesHaveSameBytes(const fs::path& a, const fs::path& b)
{
    if (!entryExists(b)) {
        return false;
    }
    std::error_code error;
    auto sizeA = fs::file_size(a, error);
    if (error) {
        sizeA = static_cast<std::uintmax_t>(-1);
    }
    auto sizeB = fs::file_size(b, error);
    if (error) {
        sizeB = static_cast<std::uintmax_t>(-1);
    }
    if (sizeA != sizeB) {
        return false;
    }
    std::ifstream inA(a, std::ios::binary);
    std::ifstream inB(b, std::ios::binary);
    if (!inA || !inB) {
        return false;
    }
    std::string bytesA((std::istreambuf_iterator<char>(inA)), std::istreambuf_iterator<char>());
    std::string bytesB((std::istreambuf_iterator<char>(inB)), std::istreambuf_iterator<char>());
    return bytesA == bytesB;
}
