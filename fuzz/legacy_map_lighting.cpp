// Loads the legacy .MAP file an input describes (see legacy_map_input.h) and bakes the classic
// object shadows into its light maps, once with objects whose shadow sizes are out of range.
#include "legacy_map_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const std::unique_ptr<V2MapFile> map = krfuzz::loadMap(data, size);
        if (!map) {
            return 0;
        }
        map->applyClassicObjectShadows(*krfuzz::mapResources());
        map->getClassicShadowModulator(0);
    } catch (const std::exception&) {
    }
    return 0;
}
