// The process-wide registry of content providers: the installed sets of legacy game data,
// each a mod folder, and which base-game asset paths their files stand for.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class KRCanonicalContent {
public:
    struct FileEntry {
        std::string src;                    // where the installer finds it in the legacy data
        std::string dest;                   // path inside the provider's mod folder
        std::uint64_t size = 0;             // expected size in bytes
        std::string sha256;                 // expected digest
        bool required = true;               // needed for the provider to be complete
        std::vector<std::string> canonical; // base-game paths it stands for
    };
    struct Sidecar {
        std::string from;   // relative to the base folder
        std::string to;     // relative to the provider's mod folder
    };
    struct Copy {
        std::string from;
        std::string to;
    };
    struct Provider {
        std::string modId;          // also the provider's mod folder name
        std::string name;
        std::string version;
        std::string description;
        bool required = true;
        std::vector<FileEntry> files;
        std::vector<Sidecar> sidecars;
        std::vector<Copy> copies;
        std::unordered_map<std::string, std::string> aliases;          // canonical key -> dest
        std::unordered_map<std::string, std::string> canonicalByDest;  // dest key -> chosen canonical path
        std::filesystem::path dir;  // folder that holds the manifest

        // The installed location: user data / "mods" / modId.
        std::filesystem::path modDir() const;
    };
    // What the player has installed of one provider.
    struct Status {
        std::string modId;
        std::string name;
        bool required = false;
        bool installed = false;             // modDir holds "mod.json"
        bool complete = false;              // nothing required is missing
        std::string installedVersion;       // "manifestVersion" of the installed "installed.json"
        std::vector<std::string> missing;   // dest of every absent required file
    };

    static KRCanonicalContent& instance();

    // Reads every canonical/<provider>/manifest.json under the base folder; true when any loaded.
    bool load(const std::filesystem::path& baseFolder);
    // Fills the provider from one manifest; false (with a log line) when it is refused. A manifest
    // may come from a mod: its modId must be one plain folder name, and an entry naming a path
    // that leaves its folder (absolute, "..", a NUL) is left out with a log line.
    bool loadManifest(const std::filesystem::path& manifestPath, Provider& provider);
    // Lower case, forward slashes, leading "./" removed: the lookup key of a path.
    static std::string normalizeKey(const std::string& path);

    const Provider* provider(const std::string& modId) const;
    bool isProvider(const std::string& modId) const;
    const std::vector<Provider>& providers() const { return m_providers; }
    const std::filesystem::path& root() const { return m_root; }

    // The installed copy that stands for a base-game path (the first existing, else the first candidate).
    std::optional<std::filesystem::path> redirect(const std::string& basePath) const;
    // The file under the base folder, else an installed provider's copy, else the base-folder path.
    std::string resolveBaseAsset(const std::filesystem::path& baseFolder, const std::string& basePath) const;
    // The modId of the provider that aliases the path ("base://" prefix allowed); empty when none.
    std::string providerFor(const std::string& basePath) const;
    bool isInsideProvider(const std::filesystem::path& localPath) const;
    // The base-game path that a file inside a provider's mod folder stands for.
    std::optional<std::string> canonicalFor(const std::filesystem::path& localPath) const;

    Status status(const Provider& provider) const;
    std::vector<Status> statuses() const;
    std::vector<Status> missingRequired() const;
    // Brings the game-supplied files of installed providers up to this build's; returns the files copied.
    int refreshInstalled(const std::filesystem::path& baseFolder) const;

private:
    KRCanonicalContent() = default;
    // Fills the provider from the manifest; false (with a log line) when its modId is missing or
    // names no folder of its own. Throws the JSON library's errors.
    bool readManifest(const std::filesystem::path& manifestPath, Provider& provider) const;
    const Provider* providerContaining(const std::filesystem::path& canonicalPath) const;
    bool refreshFile(const Provider& provider, const std::filesystem::path& source,
                     const std::filesystem::path& destination, const std::string& label) const;

    std::filesystem::path m_root;
    std::vector<Provider> m_providers;
};
