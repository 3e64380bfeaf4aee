// Translates between local paths and the portable paths written into files and sent to
// other players, over three trees: the game's base folder, the user data folder and its mods folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

class PathResolver {
public:
    // Fixes every root from the base folder (as given, e.g. "runtime/vkr/") and the user data folder.
    explicit PathResolver(std::string baseFolder);

    // Absolute, lexically normal path without a trailing separator; empty on failure. Resolves no links.
    static std::string lexicalRoot(const std::filesystem::path& path);
    // Absolute path with links resolved as far as it exists; nothing when the file system fails.
    static std::optional<std::filesystem::path> weaklyCanonical(const std::filesystem::path& path);
    // True when a status query finds an entry of any type there (a failing query counts as absent).
    static bool exists(const std::filesystem::path& path);

    // Local path -> path relative to the base folder, "mods/..." for the mods folder, relative to
    // the user data folder, or the weakly canonical absolute path when under none of them.
    std::string makePortable(const std::filesystem::path& localPath) const;
    std::string makePortable(const std::string& localPath) const;

    // True, with the portable form in `portableOut`, when the path lies under one of the roots
    // (first match wins: game, mods, user data). A path equal to a root is not under it.
    static bool underRoots(const std::filesystem::path& path, const std::filesystem::path& gameRoot,
                           const std::filesystem::path& modsRoot, const std::filesystem::path& userRoot,
                           std::string& portableOut);
    // Whether a relative path that a peer, an archive or a manifest names stays inside the folder
    // it is taken from: not empty, not absolute or drive-qualified, no ".." element (both slashes
    // separate elements) and no NUL character. False with the reason otherwise.
    static bool isSafeRelativeSubpath(const std::string& path, std::string& reason);
    // True when every path element of a non-empty root begins the path (/a/b begins /a/b/c, not /a/bc).
    static bool startsWith(const std::filesystem::path& path, const std::filesystem::path& root);
    // The path's elements after as many elements as the root has, as a relative path.
    static std::filesystem::path stripPrefix(const std::filesystem::path& path, const std::filesystem::path& root);

    // Portable path -> local path (user data folder for mods/, maps/, models/, audio/, images/ when
    // present there, else the base folder with the content-provider redirection).
    std::string resolve(const std::string& portablePath) const;

    std::string modsPath() const;            // user data / "mods"
    std::string bundleContentPath() const;   // user data / "bundle_content"
    const std::string& baseFolder() const { return base; }
    const std::string& userDataFolder() const { return userData; }

private:
    std::string base;            // the base folder exactly as given
    std::string baseLexical;     // lexical root of base
    std::string userLexical;     // lexical root of userData (empty without userData)
    std::string modsLexical;     // lexical root of userData/mods
    std::string baseCanonical;   // base made weakly canonical
    std::string userData;        // the per-user data folder
    std::string userCanonical;   // userData made weakly canonical
    std::string modsCanonical;   // userData/mods made weakly canonical
};
