// What a guest checks about the files a host's hunt needs before joining it: which store mods the
// player must install or update, whether anything must come from the host, and the texts the player
// sees about it. Stateless.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "network/core/NetworkCallbacks.h"

class KRJoinFileCheck {
public:
    using Entry = Network::NetworkCallbacks::ManifestEntry;
    using StoreMod = Network::NetworkCallbacks::ManifestStoreMod;
    // The version of the mod installed in a folder; empty when none is.
    using InstalledVersion = std::function<std::string(const std::filesystem::path& modFolder)>;

    struct Verdict {
        std::vector<std::string> storeShortfall;   // one line per store mod to install or update
        bool needsDownload = false;                // a host file is missing or different
    };
    struct HostNeed {
        std::uint32_t files = 0;
        std::uint64_t bytes = 0;
    };

    // CRC-32 (zlib conventions, initial value 0) of a whole file, read in blocks of 64 KiB;
    // 0 when it cannot be opened or a read fails.
    static std::uint32_t contentCrc(const std::filesystem::path& file);

    // Compares the host's manifest with the mods folder ("mods/<id>/..." entries) and the root
    // folder (every other entry), logging each file that is not the host's.
    static Verdict check(const std::vector<Entry>& entries, const std::vector<StoreMod>& storeMods,
                         const std::filesystem::path& modsFolder, const std::filesystem::path& rootFolder,
                         const InstalledVersion& installedVersion);
    // Per mod that the store does not serve, the files this guest lacks and their size.
    static std::map<std::string, HostNeed> hostNeeds(const std::vector<Entry>& entries,
                                                     const std::vector<StoreMod>& storeMods,
                                                     const std::filesystem::path& modsFolder);
    // "12 KB" below a mebibyte, else "1.5 MB".
    static std::string formatBytes(std::uint64_t bytes);
    // Why the join cannot get its files from this host; empty when it can.
    static std::string unservable(const std::vector<std::string>& modIds, bool mapMissing, bool hostSendsFiles,
                                  bool hasBundleAddress);
    // The paths that lie in no store mod's folder.
    static std::vector<std::string> notFromStore(const std::vector<std::string>& paths,
                                                 const std::vector<StoreMod>& storeMods);
    static std::string storeShortfallMessage(const std::vector<std::string>& lines);
    // Whether a manifest path stays inside the folder it is looked up in: relative, no "..".
    static bool staysInside(const std::string& path);

private:
    static bool asHostHasIt(const std::filesystem::path& local, const Entry& entry, bool verbose);
    static std::string modIdOf(const std::string& path);
    static std::filesystem::path localCopy(const std::string& path, const std::filesystem::path& modsFolder,
                                           const std::filesystem::path& rootFolder);
};
