// Feeds arbitrary bytes to both readers of legacy .3DF prop files. The model's texture keeps
// its pixels but makes no GPU image (fuzz_texture_image covers that conversion).
#include "fuzz_support.h"

#include "legacy/KRTexture.h"
#include "legacy/V23DFFile.h"
#include "legacy/assets/V2CarFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "world/core/KRGeometry.h"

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
    const std::filesystem::path path = krfuzz::writeScratch("FUZZ.3DF", data, size);
    try {
        V2CarFile model(path.string());
        model.getSkeleton();
    } catch (const std::exception&) {
    }
    try {
        V23DFFile diagnostic(path.string());
    } catch (const std::exception&) {
    }
    return 0;
}
