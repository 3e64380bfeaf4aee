// Loads arbitrary text as a mod's mod.json, the way the mod scan does (an exception refuses the
// mod), and merges a loaded mod into a fresh configuration. The loader reads the file from the
// mod's folder, so the text goes to a file in the scratch folder.
#include "fuzz_support.h"

#include "config/KRGameConfiguration.h"
#include "mods/KRModLoader.h"

#include <cstddef>
#include <cstdint>

namespace {

const std::filesystem::path& modFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made = KRModLoader::getModsDirectory() / "FuzzMod";
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    krfuzz::useScratchUserData();
    modFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    krfuzz::writeScratch(modFolder() / "mod.json", data, size);
    KRModLoader loader;
    loader.basePath = krfuzz::scratchFolder().string();
    try {
        if (!loader.loadMod(modFolder()).loaded) {
            return 0;
        }
    } catch (const std::exception&) {
        return 0;
    }
    loader.applyMapOverrides();
    KRGameConfiguration config;
    loader.mergeIntoConfig(config);
    return 0;
}
