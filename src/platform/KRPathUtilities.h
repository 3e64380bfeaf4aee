// Where the player's own files live: the user data and cache folders (XDG), the log files,
// the terrain modification files, and the move into the installation folder at start-up.
// Nothing is cached and no folder is created, except the user "maps" folder and, for an
// account without any home folder, one private folder for the whole run.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class KRPathUtilities {
public:
    static constexpr const char* kProductFolderName = "Tarvok";
    static constexpr const char* kFormerProductFolderName = "ValdrethonKR";

    // HOME when set (even to an empty text), else the account record's home folder, else none.
    static std::optional<std::filesystem::path> getHomeDirectory();
    // Where the product's data folder lives: $XDG_DATA_HOME when absolute, else home/.local/share.
    static std::optional<std::filesystem::path> getDataBaseDirectory();
    // Where the product's cache folder lives: $XDG_CACHE_HOME when absolute, else home/.cache.
    static std::optional<std::filesystem::path> getCacheBaseDirectory();

    // The product folder inside base: base/Tarvok, unless only the former folder exists.
    static std::filesystem::path userFolder(const std::filesystem::path& base);
    // The user data folder (not created). Without any home folder: a private folder made for this run.
    static std::filesystem::path getUserDataDirectory();
    // The user cache folder (not created). Without any home folder: the private folder / "cache".
    static std::filesystem::path getUserCacheDirectory();

    static std::filesystem::path getConsoleLogPath();      // user data folder / "console.log"
    static std::filesystem::path getStartupLogPath();      // user data folder / "startup_log.txt"
    static std::filesystem::path getCrashLogPath();        // user data folder / "crash_log.txt"
    static std::filesystem::path getTerrainModDirectory(); // user data folder / "maps"

    // The terrain modification file of a map: the configured file when given, else the one
    // beside the map (exact name, then any letter case), else one in the user maps folder.
    static std::filesystem::path getTerrainModPath(const std::filesystem::path& mapFile,
                                                   const std::filesystem::path& configuredFile);
    // The terrain modification file that exists for a map, looked for as getTerrainModPath does
    // but without making any folder; empty when there is none.
    static std::filesystem::path findTerrainModFile(const std::filesystem::path& mapFile);
    // The map's name without extension, every byte but [A-Za-z0-9._-] replaced by '_', plus ".json".
    static std::string sanitizeMapFilename(const std::filesystem::path& mapFile);

    // Moves into the installation folder when the working directory has no config.json but the
    // program's folder has one. Returns what to report, empty when nothing changed.
    static std::string enterInstallDirectory(const std::filesystem::path& executablePath);

    // Writes text to file + temporarySuffix and renames it over file: true only when every write,
    // the close and the rename succeeded; on any failure the file is unchanged.
    static bool replaceFileContent(const std::filesystem::path& file, const std::string& text,
                                   const std::string& temporarySuffix);
    // Whether both files exist and hold exactly the same bytes.
    static bool filesHaveSameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

    // Renames the former data and cache folders to the current name where only the former
    // exists, then rewrites saved paths (see rerootLegacySavedPaths). Returns the folders moved.
    static int migrateLegacyUserDirectories();
    // Rewrites, in the top-level .json files of the user data folder, absolute paths that point
    // into the former folder beside it so they point into the current one. Returns the files rewritten.
    static int rerootLegacySavedPaths();

    // A folder only this user can enter, made once per run with mkdtemp (again if it was
    // removed): the user folder of an account that has no home folder at all.
    static std::filesystem::path getPrivateRunDirectory();

    // Companion files of a model (sidecars) that the renderer applies over the legacy texture;
    // each a file path, empty for none.
    struct SidecarOverrides {
        std::string hd;             // high-definition replacement texture
        std::string normal;         // normal map
        std::string material;       // material map
        std::string height;         // height map
        std::string response;       // response map
        std::string responseConfig; // response settings (JSON)
        // Whether any of the sidecar paths is set.
        bool any() const;
        bool operator==(const SidecarOverrides&) const = default;
    };
    using SidecarResolver = std::function<std::filesystem::path(const std::string& configured)>;

    // Keeps the explicit paths and finds the others beside the model (name_suffix.dds/.png/.tga).
    static SidecarOverrides resolveSidecarPaths(const std::filesystem::path& modelPath,
                                                const SidecarOverrides& explicitPaths);
    // The "hdMaterials" object form: all six keys, empty texts included.
    static nlohmann::json sidecarPathsToJson(const SidecarOverrides& paths);
    // The explicit paths of a configuration entry's "hdMaterials" object, each non-empty text
    // turned into a path by resolve. A non-string value throws the JSON library's type error.
    template <class Resolver>
    static SidecarOverrides parseSidecarOverridesJson(const nlohmann::json& entry, Resolver&& resolve)
    {
        return parseSidecarOverrides(entry, SidecarResolver(std::forward<Resolver>(resolve)));
    }

private:
    // The map's terrain modification file in its own folder (exact name, then any letter case).
    static std::filesystem::path findTerrainModBesideMap(const std::filesystem::path& mapFile);
    static SidecarOverrides parseSidecarOverrides(const nlohmann::json& entry, const SidecarResolver& resolve);
};
