// The on-disk side of content bundles: the host's cache of zip archives made from a session
// resource manifest, the guest's sandbox where an archive is unpacked entry by entry after
// every entry passed the safety check, and the pruning of both at start-up.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

class KRResourceManifest;

class KRResourceBundle {
public:
    // 1 to 64 ASCII letters, digits, '_' or '-'.
    static bool isValidBundleId(const std::string& id);

    static std::filesystem::path getCacheDirectory();           // user data / "bundles"
    static std::filesystem::path getBundleContentDirectory();   // user data / "bundle_content"
    // cache / (id + ".zip"); empty (with a log line) for an id that breaks the rule.
    static std::filesystem::path getBundlePath(const std::string& id);
    // sandbox / id; empty (with a log line) for an id that breaks the rule.
    static std::filesystem::path getBundleContentPath(const std::string& id);
    static bool exists(const std::string& id);
    static std::uint64_t getBundleSize(const std::string& id);

    // Zips every travelling entry of the manifest under its bundle id; true when the archive
    // exists afterwards or nothing travels. Any file that cannot be read fails the bundle.
    static bool createFromManifest(const KRResourceManifest& manifest);
    // Unpacks a cached archive into its sandbox folder; true when every entry was unpacked.
    // With the host's manifest, every unpacked file must also match its entry's size and
    // content CRC; a file that does not is removed.
    static bool extract(const std::string& id, const KRResourceManifest* expected = nullptr);
    static void cleanupBundleContent(const std::string& id);
    static void pruneCache(int maxAgeDays);

    static constexpr int kCacheFormat = 2;
};
