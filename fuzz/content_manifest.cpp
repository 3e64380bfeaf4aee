// Loads arbitrary text as the manifest.json of a content provider into the process-wide
// registry, then asks it what the player has installed and which installed copy stands for
// each base-game path the manifest names. The registry finds manifests in the providers'
// folders, so the text goes to a file in the scratch folder (the base folder).
// A manifest may come from a mod, so every loaded provider is then installed (a mod.json in its
// mod folder) and refreshed, and no file may land outside the user data folder. That folder
// lies a few folders down in the scratch folder: a path climbing out of a mod folder still lands
// in the scratch folder, where the check finds it.
#include "fuzz_support.h"

#include "platform/KRPathUtilities.h"
#include "resources/KRCanonicalContent.h"
#include "resources/PathResolver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const std::filesystem::path& manifestPath()
{
    static const std::filesystem::path path = krfuzz::scratchFolder() / "canonical" / "fuzz" / "manifest.json";
    return path;
}

void installAndRefresh(const KRCanonicalContent& registry)
{
    for (const KRCanonicalContent::Provider& provider : registry.providers()) {
        std::error_code error;
        std::filesystem::create_directories(provider.modDir(), error);
        std::ofstream(provider.modDir() / "mod.json") << "{}";
    }
    registry.refreshInstalled(krfuzz::scratchFolder());
}

// Every file in the scratch folder is the manifest or lies in the user data folder, which holds
// no links.
void requireNothingOutsideUserData(const std::filesystem::path& userData)
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(krfuzz::scratchFolder(), error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        const bool inside = PathResolver::startsWith(entry->path(), userData);
        if ((inside && entry->is_symlink(typeError)) ||
            (!inside && entry->is_regular_file(typeError) && entry->path() != manifestPath())) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    setenv("XDG_DATA_HOME", (krfuzz::scratchFolder() / "sandbox" / "data").c_str(), 1);
    std::filesystem::create_directories(manifestPath().parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    krfuzz::writeScratch(manifestPath().lexically_relative(krfuzz::scratchFolder()), data, size);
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
    const std::filesystem::path userData = KRPathUtilities::getUserDataDirectory();
    installAndRefresh(registry);
    requireNothingOutsideUserData(userData);
    std::error_code error;
    std::filesystem::remove_all(userData / "mods", error);
    return 0;
}
