// Feeds arbitrary bytes to the legacy .CAR model reader, then asks the loaded model for its
// clips, sounds, skeleton and gait: a bad file is refused with an exception, never read past
// its end. The texture bytes are bounds-checked but build no texture (a fixed 256 × 256 image
// whatever the input; fuzz_texture_image covers that conversion). The reader finds sidecars
// beside the model, so it reads the bytes from a file in the scratch folder.
#include "fuzz_support.h"

#include "legacy/assets/V2CarFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "world/core/KRGeometry.h"
#include "player/core/KRLocomotionRecipe.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    V2CarFile::s_buildTextures = false;
    static KRRhiNullDevice device{KRRhiDeviceDesc{}}; // models build their buffers on it
    KRGeometry::setShaderDevice(&device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = krfuzz::writeScratch("FUZZ.CAR", data, size);
    try {
        V2CarFile model(path.string());
        model.findAnimation("urn:index:0");
        model.getAnimationNames();
        model.getSoundNames();
        model.getSkeleton();
        model.getGaitTable();
        KRLocomotionRecipe recipe;
        recipe.enabled = true;
        recipe.idle = "IDLE";
        model.ensureLocomotionClips(recipe);
    } catch (const std::exception&) {
    }
    return 0;
}
