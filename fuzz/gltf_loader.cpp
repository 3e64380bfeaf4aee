// Feeds arbitrary bytes to the glTF loader, read once as a binary .glb file and once as .gltf
// JSON text.
#include "fuzz_support.h"

#include "world/KRGLTFLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KRGLTFLoader loader;
    for (const char* name : {"fuzz.glb", "fuzz.gltf"}) {
        loader.load(krfuzz::writeScratch(name, data, size), 1.0f);
    }
    return 0;
}
