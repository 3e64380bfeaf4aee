#include "network/core/KRJoinFileCheck.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

std::uint32_t KRJoinFileCheck::contentCrc(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return 0;
    std::vector<char> block(64 * 1024);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        const std::streamsize count = in.gcount();
        if (count > 0)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), uInt(count));
    }
    if (in.bad())
        return 0;
    return std::uint32_t(crc);
}

namespace {

constexpr const char* kModsPrefix = "mods/";

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

bool isStoreMod(const std::string& id, const std::vector<KRJoinFileCheck::StoreMod>& storeMods)
{
    return std::any_of(storeMods.begin(), storeMods.end(), [&](const auto& mod) { return mod.id == id; });
}

} // namespace

// A host names its files; a name that would lead out of the folder it is looked up in is never looked
// up, so a host cannot probe this machine's other files.
bool KRJoinFileCheck::staysInside(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\' || path.find('\0') != std::string::npos ||
        (path.size() > 1 && path[1] == ':'))
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

bool KRJoinFileCheck::asHostHasIt(const std::filesystem::path& local, const Entry& entry, bool verbose)
{
    if (!staysInside(entry.path)) {
        if (verbose)
            std::cout << "[Download]   REFUSED: " << entry.path << " (leads out of the game's folders)\n";
        return false;
    }
    std::error_code error;
    if (!std::filesystem::exists(local, error)) {
        if (verbose)
            std::cout << "[Download]   MISSING: " << entry.path << "\n";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(local, error);
    if (error || size != entry.size) {
        if (verbose)
            std::cout << "[Download]   SIZE MISMATCH: " << entry.path << " (local=" << (error ? 0 : size)
                      << ", host=" << entry.size << ")\n";
        return false;
    }
    if (entry.crc == 0 || contentCrc(local) == entry.crc)
        return true;
    if (verbose)
        std::cout << "[Download]   CHANGED: " << entry.path << " (same size, other content)\n";
    return false;
}

// The mod a "mods/<id>/..." path belongs to; empty for any other path, and for a file directly in "mods/".
std::string KRJoinFileCheck::modIdOf(const std::string& path)
{
    if (!startsWith(path, kModsPrefix))
        return {};
    const std::string rest = path.substr(std::string(kModsPrefix).size());
    const std::size_t slash = rest.find('/');
    return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

std::filesystem::path KRJoinFileCheck::localCopy(const std::string& path, const std::filesystem::path& modsFolder,
                                                 const std::filesystem::path& rootFolder)
{
    if (startsWith(path, kModsPrefix))
        return modsFolder / path.substr(std::string(kModsPrefix).size());
    return rootFolder / path;
}

KRJoinFileCheck::Verdict KRJoinFileCheck::check(const std::vector<Entry>& entries,
                                                const std::vector<StoreMod>& storeMods,
                                                const std::filesystem::path& modsFolder,
                                                const std::filesystem::path& rootFolder,
                                                const InstalledVersion& installedVersion)
{
    Verdict verdict;
    for (const StoreMod& mod : storeMods) {
        const std::string installed = installedVersion(modsFolder / mod.id);
        if (installed != mod.version)
            verdict.storeShortfall.push_back(mod.id + " " + mod.version +
                                             (installed.empty() ? " (not installed)" : " (you have " + installed + ")"));
    }
    for (const Entry& entry : entries) {
        if (asHostHasIt(localCopy(entry.path, modsFolder, rootFolder), entry, true))
            continue;
        const std::string modId = modIdOf(entry.path);
        if (modId.empty() || !isStoreMod(modId, storeMods)) {
            verdict.needsDownload = true;
            continue;
        }
        const std::string line = modId + " (files differ from the store's copy)";
        if (std::find(verdict.storeShortfall.begin(), verdict.storeShortfall.end(), line) == verdict.storeShortfall.end())
            verdict.storeShortfall.push_back(line);
    }
    return verdict;
}

std::map<std::string, KRJoinFileCheck::HostNeed> KRJoinFileCheck::hostNeeds(const std::vector<Entry>& entries,
                                                                             const std::vector<StoreMod>& storeMods,
                                                                             const std::filesystem::path& modsFolder)
{
    std::map<std::string, HostNeed> needs;
    for (const Entry& entry : entries) {
        const std::string modId = modIdOf(entry.path);
        if (modId.empty() || isStoreMod(modId, storeMods))
            continue;
        if (asHostHasIt(localCopy(entry.path, modsFolder, {}), entry, false))
            continue;
        HostNeed& need = needs[modId];
        ++need.files;
        need.bytes += entry.size;
    }
    return needs;
}

std::string KRJoinFileCheck::formatBytes(std::uint64_t bytes)
{
    constexpr std::uint64_t kMebibyte = 1048576;
    char text[64];
    if (bytes < kMebibyte)
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(kMebibyte));
    return text;
}

std::string KRJoinFileCheck::unservable(const std::vector<std::string>& modIds, bool mapMissing, bool hostSendsFiles,
                                        bool hasBundleAddress)
{
    if (hostSendsFiles)
        return {};
    const bool modsCount = !hasBundleAddress && !modIds.empty();
    if (!modsCount && !mapMissing)
        return {};
    std::string missing = modsCount ? joined(modIds) : std::string();
    if (mapMissing)
        missing += missing.empty() ? "the hunt's map" : " and the hunt's map";
    return std::string("This server does not send its files") +
           (hasBundleAddress ? "" : " and names nowhere to download them") + ", and you do not have " + missing +
           ". Install them yourself, or ask whoever runs the server to share them (multiplayer.serveFiles or "
           "multiplayer.bundleUrl).";
}

std::vector<std::string> KRJoinFileCheck::notFromStore(const std::vector<std::string>& paths,
                                                       const std::vector<StoreMod>& storeMods)
{
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        const bool fromStore = std::any_of(storeMods.begin(), storeMods.end(), [&](const StoreMod& mod) {
            return startsWith(path, "mod://" + mod.id + "/") || startsWith(path, kModsPrefix + mod.id + "/");
        });
        if (!fromStore)
            kept.push_back(path);
    }
    return kept;
}

std::string KRJoinFileCheck::storeShortfallMessage(const std::vector<std::string>& lines)
{
    return "This hunt uses mods the host does not send. Install or update them from the Mod Store: " + joined(lines);
}
