#include "platform/KRPathUtilities.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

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

std::string readWholeFile(std::ifstream& in)
{
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool isProductFolderName(const fs::path& name)
{
    return name == KRPathUtilities::kProductFolderName || name == KRPathUtilities::kFormerProductFolderName;
}

// Moves parent/ValdrethonKR to parent/Tarvok when only the former exists; true when moved.
bool moveFormerFolder(const fs::path& parent)
{
    const fs::path former = parent / KRPathUtilities::kFormerProductFolderName;
    const fs::path current = parent / KRPathUtilities::kProductFolderName;
    std::error_code error;
    if (!isFolder(former) || fs::exists(fs::symlink_status(current, error))) {
        return false;
    }
    fs::rename(former, current, error);
    if (error) {
        std::fprintf(stderr, "[Startup] Could not rename %s to %s: %s\n", former.c_str(), current.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

// Length of the path separator at text[at] as JSON text holds it: a slash, or a backslash
// escaped as two backslashes; 0 when there is none.
size_t separatorLength(std::string_view text, size_t at)
{
    if (at < text.size() && text[at] == '/') {
        return 1;
    }
    if (at + 1 < text.size() && text[at] == '\\' && text[at + 1] == '\\') {
        return 2;
    }
    return 0;
}

// Length of "<parent><sep>" at text[at] when the former folder name follows it together with one
// more separator; 0 when there is no such path. Separators of parent match either form.
size_t formerFolderPrefixLength(std::string_view text, size_t at, std::string_view parent)
{
    size_t position = at;
    for (char c : parent) {
        if (c == '/' || c == '\\') {
            const size_t length = separatorLength(text, position);
            if (length == 0) {
                return 0;
            }
            position += length;
        } else if (position < text.size() && text[position] == c) {
            ++position;
        } else {
            return 0;
        }
    }
    const size_t length = separatorLength(text, position);
    const std::string_view former = KRPathUtilities::kFormerProductFolderName;
    if (length == 0 || text.substr(position + length, former.size()) != former ||
        separatorLength(text, position + length + former.size()) == 0) {
        return 0;
    }
    return position + length - at;
}

// The JSON text with every "<parent>/ValdrethonKR/" turned into "<parent>/Tarvok/", each
// separator kept as written.
std::string rerootText(std::string_view text, std::string_view parent)
{
    const std::string_view former = KRPathUtilities::kFormerProductFolderName;
    std::string result;
    result.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t prefix = formerFolderPrefixLength(text, at, parent);
        if (prefix == 0) {
            result += text[at++];
            continue;
        }
        result.append(text.substr(at, prefix));
        result += KRPathUtilities::kProductFolderName;
        at += prefix + former.size();
    }
    return result;
}

// Rewrites one saved JSON file; true when it changed.
bool rerootFile(const fs::path& file, const std::string& parent)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string text = readWholeFile(in);
    in.close();
    const std::string rewritten = rerootText(text, parent);
    if (rewritten == text || !KRPathUtilities::replaceFileContent(file, rewritten, ".reroot")) {
        return false;
    }
    std::fprintf(stderr, "[Startup] Pointed saved paths in %s at the %s folder\n", file.filename().c_str(),
                 KRPathUtilities::kProductFolderName);
    return true;
}

// The first of folder / (stem + suffix + extension) that exists, for the given extensions; empty when none.
std::string findCompanion(const fs::path& folder, const std::string& stem, const std::string& suffix,
                          std::initializer_list<const char*> extensions)
{
    for (const char* extension : extensions) {
        fs::path candidate = folder / (stem + suffix + extension);
        if (entryExists(candidate)) {
            return candidate.string();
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

// Private and unique, so that an account without a home folder never shares a fixed folder
// in /tmp with other users, who could read its logs or plant links there.
fs::path KRPathUtilities::getPrivateRunDirectory()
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
    return getPrivateRunDirectory();
}

fs::path KRPathUtilities::getUserCacheDirectory()
{
    if (auto base = getCacheBaseDirectory()) {
        return userFolder(*base);
    }
    return getPrivateRunDirectory() / "cache";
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
    const fs::path besideMap = mapFile.parent_path() / (mapFile.stem().string() + ".json");
    fs::path found = findTerrainModBesideMap(mapFile);
    if (!found.empty()) {
        return found;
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

fs::path KRPathUtilities::findTerrainModBesideMap(const fs::path& mapFile)
{
    const std::string stem = mapFile.stem().string();
    fs::path besideMap = mapFile.parent_path() / (stem + ".json");
    if (entryExists(besideMap)) {
        return besideMap;
    }
    return findJsonIgnoringCase(mapFile.parent_path(), stem);
}

fs::path KRPathUtilities::findTerrainModFile(const fs::path& mapFile)
{
    fs::path found = findTerrainModBesideMap(mapFile);
    if (!found.empty()) {
        return found;
    }
    fs::path inUserMaps = getTerrainModDirectory() / sanitizeMapFilename(mapFile);
    return entryExists(inUserMaps) ? inUserMaps : fs::path();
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

bool KRPathUtilities::replaceFileContent(const fs::path& file, const std::string& text,
                                         const std::string& temporarySuffix)
{
    fs::path temporary = file;
    temporary += temporarySuffix;
    std::error_code error;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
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
    return readWholeFile(inA) == readWholeFile(inB);
}

int KRPathUtilities::migrateLegacyUserDirectories()
{
    int moved = 0;
    std::set<fs::path> handledParents;
    for (auto currentFolder : {&getUserDataDirectory, &getUserCacheDirectory}) {
        const fs::path folder = currentFolder();
        if (!isProductFolderName(folder.filename())) {
            continue;
        }
        const fs::path parent = folder.parent_path();
        if (handledParents.insert(parent).second && moveFormerFolder(parent)) {
            ++moved;
        }
    }
    rerootLegacySavedPaths();
    return moved;
}

int KRPathUtilities::rerootLegacySavedPaths()
{
    const fs::path dataFolder = getUserDataDirectory();
    // Without a parent folder every ".../ValdrethonKR/..." would match, not only the user's own.
    if (dataFolder.filename() != kProductFolderName || !dataFolder.has_parent_path()) {
        return 0;
    }
    const std::string parent = dataFolder.parent_path().string();
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entries(dataFolder, error); !error && entries != fs::directory_iterator();
         entries.increment(error)) {
        std::error_code kindError;
        if (entries->is_regular_file(kindError) && entries->path().extension() == ".json") {
            files.push_back(entries->path());
        }
    }
    int rewritten = 0;
    for (const fs::path& file : files) {
        if (rerootFile(file, parent)) {
            ++rewritten;
        }
    }
    return rewritten;
}

KRPathUtilities::SidecarOverrides KRPathUtilities::resolveSidecarPaths(const fs::path& modelPath,
                                                                       const SidecarOverrides& explicitPaths)
{
    const fs::path folder = modelPath.parent_path();
    const std::string stem = modelPath.stem().string();
    const std::initializer_list<const char*> imageExtensions = {".dds", ".png", ".tga"};
    SidecarOverrides resolved = explicitPaths;
    const std::pair<std::string SidecarOverrides::*, const char*> images[] = {
        {&SidecarOverrides::hd, "_hd"},           {&SidecarOverrides::normal, "_normal"},
        {&SidecarOverrides::material, "_material"}, {&SidecarOverrides::height, "_height"},
        {&SidecarOverrides::response, "_response"},
    };
    for (const auto& [field, suffix] : images) {
        if ((resolved.*field).empty()) {
            resolved.*field = findCompanion(folder, stem, suffix, imageExtensions);
        }
    }
    if (resolved.responseConfig.empty()) {
        resolved.responseConfig = findCompanion(folder, stem, "_response", {".json"});
    }
    return resolved;
}

nlohmann::json KRPathUtilities::sidecarPathsToJson(const SidecarOverrides& paths)
{
    return nlohmann::json{{"hd", paths.hd},           {"normal", paths.normal},     {"material", paths.material},
                          {"height", paths.height}, {"response", paths.response}, {"responseConfig", paths.responseConfig}};
}

KRPathUtilities::SidecarOverrides KRPathUtilities::parseSidecarOverrides(const nlohmann::json& entry,
                                                                         const SidecarResolver& resolve)
{
    SidecarOverrides overrides;
    if (!entry.is_object()) {
        return overrides;
    }
    auto materials = entry.find("hdMaterials");
    if (materials == entry.end() || !materials->is_object()) {
        return overrides;
    }
    const std::pair<const char*, std::string SidecarOverrides::*> keys[] = {
        {"hd", &SidecarOverrides::hd},           {"normal", &SidecarOverrides::normal},
        {"material", &SidecarOverrides::material}, {"height", &SidecarOverrides::height},
        {"response", &SidecarOverrides::response}, {"responseConfig", &SidecarOverrides::responseConfig},
    };
    for (const auto& [key, field] : keys) {
        const std::string configured = materials->value(key, std::string());
        if (!configured.empty()) {
            overrides.*field = resolve(configured).string();
        }
    }
    return overrides;
}

bool KRPathUtilities::SidecarOverrides::any() const
{
    return !(hd.empty() && normal.empty() && material.empty() && height.empty() && response.empty() &&
             responseConfig.empty());
}
