// Unpacks arbitrary bytes as a cached content bundle into the guest's sandbox, checking every
// unpacked file against a host's manifest of two files (one sent in the bundle, one taken from
// the mod store): unsafe entries are refused, never written outside the sandbox. The reader
// opens the archive from the bundle cache, so the bytes go to a file in the scratch folder.
#include "fuzz_support.h"

#include "mods/KRResourceBundle.h"
#include "mods/KRResourceManifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <zlib.h>

namespace {

constexpr const char* kBundleId = "bundle_f0220000";

const KRResourceManifest& hostManifest()
{
    static const KRResourceManifest manifest = [] {
        KRResourceManifest made;
        const std::string sent = "sent";
        ManifestEntry bundled;
        bundled.path = "mods/pack/texture.png";
        bundled.size = sent.size();
        bundled.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(sent.data()), 4));
        bundled.modId = "pack";
        ManifestEntry fromStore = bundled;
        fromStore.path = "mods/pack/store.json";
        fromStore.storeServed = true;
        made.entries = {bundled, fromStore};
        made.bundleId = kBundleId;
        return made;
    }();
    return manifest;
}

// Every file in the user data folder is the archive or lies in the sandbox; the sandbox holds
// no links.
void requireNothingOutsideSandbox()
{
    const std::string sandbox = KRResourceBundle::getBundleContentPath(kBundleId).string() + "/";
    const std::filesystem::path archive = KRResourceBundle::getBundlePath(kBundleId);
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(archive.parent_path().parent_path(), error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        const bool inside = entry->path().string().starts_with(sandbox);
        if (entry->is_symlink(typeError) || (!inside && entry->is_regular_file(typeError) && entry->path() != archive)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    krfuzz::useScratchUserData();
    std::filesystem::create_directories(KRResourceBundle::getCacheDirectory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path archive = KRResourceBundle::getBundlePath(kBundleId);
    krfuzz::writeScratch(archive.lexically_relative(krfuzz::scratchFolder()), data, size);
    KRResourceBundle::extract(kBundleId, &hostManifest());
    requireNothingOutsideSandbox();
    KRResourceBundle::cleanupBundleContent(kBundleId);
    return 0;
}
