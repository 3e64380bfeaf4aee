// Loads arbitrary text as the manifest.json of a content provider into the process-wide
// registry, then asks it what the player has installed and which installed copy stands for
// each base-game path the manifest names. The registry finds manifests in the providers'
// folders, so the text goes to a file in the scratch folder.
#include "fuzz_support.h"

#include "resources/KRCanonicalContent.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    krfuzz::useScratchUserData();
    std::filesystem::create_directories(krfuzz::scratchFolder() / "canonical" / "fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    krfuzz::writeScratch("canonical/fuzz/manifest.json", data, size);
    KRCanonicalContent& registry = KRCanonicalContent::instance();
    if (!registry.load(krfuzz::scratchFolder())) {
        return 0;
    }
    registry.statuses();
    for (const KRCanonicalContent::Provider& provider : registry.providers()) {
        for (const KRCanonicalContent::FileEntry& file : provider.files) {
            for (const std::string& canonical : file.canonical) {
                registry.redirect(canonical);
                registry.providerFor("base://" + canonical);
                registry.resolveBaseAsset(krfuzz::scratchFolder(), canonical);
            }
            registry.canonicalFor(provider.modDir() / file.dest);
        }
    }
    return 0;
}
