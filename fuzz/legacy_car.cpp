// Feeds arbitrary bytes to the legacy .CAR model reader, then asks the loaded model for its
// clips, sounds, skeleton and gait: a bad file is refused with an exception, never read past
// its end. The model's texture keeps its pixels but makes no GPU image (fuzz_texture_image
// covers that conversion).
#include "fuzz_support.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "world/core/KRGeometry.h"
#include "player/core/KRLocomotionRecipe.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    KRTexture::s_prepareImages = false;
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
