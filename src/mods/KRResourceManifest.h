// The mod files a hosted session's guests need: collected from the configuration in force,
// kept only when they are asset files inside the user's mods folder, split into those guests
// take from the mod store and those that travel in a content bundle, whose id it derives.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "mods/PublishedMod.h"

class PathResolver;
class KRGameConfiguration;
struct ConfigSpawn;

struct ManifestEntry {
    std::string path;           // "mods/" + path below the mods folder, '/'-separated
    std::string absolutePath;   // weakly canonical absolute path on this machine
    std::uint64_t size = 0;     // bytes when collected
    std::uint32_t crc = 0;      // CRC-32 of the content; 0 until fingerprinted
    std::string modId;          // folder name of the mod that holds it
    bool storeServed = false;   // guests take it from the mod store instead of the bundle
};

// A mod that guests take from the mod store.
struct RequiredStoreMod {
    std::string modId;
    std::string version;    // the store's version
};

class KRResourceManifest {
public:
    // Safety of a relative path a peer or an archive names (PathResolver::isSafeRelativeSubpath, an
    // asset type, under "mods/"); false with the reason otherwise.
    static bool isSafeRelativeAssetPath(const std::string& path, std::string& reason);
    static bool isSafeBundleEntry(const std::string& path, std::string& reason);
    // One of the 16 asset file types (".car", ".png", ".json", ...), compared in lower case.
    static bool isBundleAssetExtension(const std::string& extension);

    // Collects, deduplicates, classifies and names the files of a session.
    static KRResourceManifest build(const KRGameConfiguration& config, const std::string& baseFolder,
                                    const std::vector<PublishedMod>& publishedMods,
                                    const std::vector<ConfigSpawn>* spawns = nullptr,
                                    const nlohmann::json* extraJson = nullptr);
    // The deduplicated mod files one spawn entry needs (no store classification, no id).
    static std::vector<ManifestEntry> spawnModFiles(const ConfigSpawn& spawn, const std::string& baseFolder);
    // The "version" (else "Version") string of a mod folder's mod.json; empty when unreadable.
    static std::string installedModVersion(const std::filesystem::path& modFolder);

    // Stamps the content CRC of every travelling entry and recomputes the bundle id.
    void fingerprintContents();
    // (path, reason) of every entry that must not be sent.
    std::vector<std::pair<std::string, std::string>> unsafeEntries() const;
    std::uint64_t totalSize() const;
    std::uint64_t bundledSize() const;
    bool hasBundledEntries() const;
    std::vector<ManifestEntry> bundledEntries() const;

    // Collection steps.
    void collectPaths(const KRGameConfiguration& config, const PathResolver& resolver, const std::string& baseFolder,
                      const std::vector<ConfigSpawn>& spawns, const nlohmann::json& extraJson);
    void addSpawn(const ConfigSpawn& spawn, const PathResolver& resolver, const std::string& baseFolder);
    // Resolves a configuration path text, then adds the file.
    void addPath(const std::string& configPath, const PathResolver& resolver, const std::string& baseFolder);
    // Adds one local file when it is an asset file of a mod (logs refusals).
    void addPath(const std::filesystem::path& file, const std::string& baseFolder);
    void addPathsFromJson(const nlohmann::json& value, const std::string& baseFolder);
    void addResponseConfig(const std::string& path, const PathResolver& resolver, const std::string& baseFolder);
    bool isModFile(const std::filesystem::path& file, const std::string& baseFolder) const;
    void deduplicate();
    void classifyStoreServed(const std::vector<PublishedMod>& publishedMods);
    void computeHash();

    std::vector<ManifestEntry> entries;         // sorted by path after a build, one per path
    std::vector<RequiredStoreMod> storeMods;    // sorted by modId, one per mod
    std::string bundleId;                       // "bundle_" + 8 hex digits; empty when nothing travels
    std::filesystem::path modsDirectory;        // the mods folder at the time of the build

private:
    void logSummary() const;
};
