// The portable name of a game file: which tree it lives in (base folder, a mod, a content
// bundle) and where inside it, written as "base://path", "mod://ns/path" or "bundle://id/path".
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class PathResolver;

class KRResourceId {
public:
    enum class Scope : std::int32_t { Base = 0, Bundle = 1, Mod = 2 };
    // Where the text of an id came from: received from another machine, or made here.
    enum class Origin : std::int32_t { Remote = 0, Local = 1 };

    KRResourceId() = default;
    // Stores the path with every backslash made a forward slash; the namespace as given.
    KRResourceId(Scope scope, std::string ns, const std::string& path);

    static KRResourceId fromBase(const std::string& path);
    static KRResourceId fromBundle(const std::string& bundleId, const std::string& path);
    static KRResourceId fromMod(const std::string& ns, const std::string& path);
    static std::string normalizeSlashes(std::string text);

    // Reads id text; malformed bundle or mod text gives the empty id (and a log line).
    static KRResourceId parse(const std::string& text);
    // The id's text; empty for the empty id.
    std::string serialize() const;
    // True when the relative path cannot climb out of the folder it is joined to.
    static bool staysInside(const std::string& relativePath);

    // Names a local absolute path as an id; the empty id when it is outside every known tree.
    static KRResourceId fromAbsolutePath(const std::string& absolutePath, const PathResolver& resolver,
                                         const std::string& sessionBundleId);
    // The text to send to other players for a local path or id text.
    static std::string portableFor(const std::string& text, const PathResolver& resolver);
    // The local path for text received from another machine; empty when refused.
    static std::string localFor(const std::string& text, const PathResolver& resolver);

    // Local path with the safety rules of the origin; empty when refused.
    std::string resolve(const PathResolver& resolver, Origin origin) const;
    // Local path without any safety checks.
    std::string resolveIn(const PathResolver& resolver) const;
    // The resolved path, only when something exists there.
    std::optional<std::string> resolveChecked(const PathResolver& resolver, Origin origin) const;
    // A message naming this id (and where it was looked for).
    std::string describeMissing(const PathResolver& resolver) const;
    static std::string describeMissing(const std::string& text, const PathResolver& resolver);

    bool empty() const { return path.empty(); }
    bool operator==(const KRResourceId& other) const;
    bool operator<(const KRResourceId& other) const;

    Scope scope = Scope::Base;
    std::string ns;     // mod namespace or bundle id; empty for base ids
    std::string path;   // relative path inside the scope's tree, forward slashes

private:
    bool insideAllowedRoots(const PathResolver& resolver, const std::string& local) const;
};
