// The on-disk side of content bundles: the host's cache of zip archives made from a session
// resource manifest, the guest's sandbox where an archive is unpacked entry by entry after
// every entry passed the safety check, and the pruning of both at start-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class KRResourceManifest;

// What one archive from a host may unpack to at most, so that a small compressed bundle cannot
// fill a guest's disk. The defaults leave room for the largest mod collections.
struct KRBundleUnpackLimits {
    std::uint64_t maxEntries = 50'000;
    std::uint64_t maxTotalBytes = std::uint64_t(4) << 30;   // 4 GiB written in all
};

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
    // An archive with more entries than the limits allow unpacks nothing; writing stops for good
    // when the bundle passes the limits' total. With the host's manifest, an entry that it does
    // not send is never written, writing an entry stops the moment the entry passes its size,
    // and every unpacked file must match its size and content CRC. A refused entry leaves
    // neither its file nor the folders made for it.
    static bool extract(const std::string& id, const KRResourceManifest* expected = nullptr,
                        const KRBundleUnpackLimits& limits = {});
    static void cleanupBundleContent(const std::string& id);
    static void pruneCache(int maxAgeDays);

    static constexpr int kCacheFormat = 2;
    // Entries are unpacked through a buffer of this size.
    static constexpr std::size_t kUnpackBlockBytes = 256 * 1024;
};
