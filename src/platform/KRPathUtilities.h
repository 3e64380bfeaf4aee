// Where the player's own files live: the user data and cache folders (XDG), the log files,
// the terrain modification files, and the move into the installation folder at start-up.
// Nothing is cached and no folder is created, except the user "maps" folder and, for an
// account without any home folder, one private folder for the whole run.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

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
    // The map's name without extension, every byte but [A-Za-z0-9._-] replaced by '_', plus ".json".
    static std::string sanitizeMapFilename(const std::filesystem::path& mapFile);

    // Moves into the installation folder when the working directory has no config.json but the
    // program's folder has one. Returns what to report, empty when nothing changed.
    static std::string enterInstallDirectory(const std::filesystem::path& executablePath);

    // Whether both files exist and hold exactly the same bytes.
    static bool filesHaveSameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

private:
    static std::filesystem::path privateFallbackFolder();
};
