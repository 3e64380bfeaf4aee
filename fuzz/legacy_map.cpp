// Reads the legacy .MAP file an input describes (see legacy_map_input.h) from memory, then asks
// the height, water, fog, sound and landing queries at positions taken from the input. Short
// files are refused with an exception; any grid content answers queries. The grids stay as
// read: post-processing and the object shadow bake, whose cost grows with the map rather than
// the input, are fuzz_legacy_map_lighting's.
#include "legacy_map_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    V2MapFile::s_postProcess = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const V2MapRscFile* rsc = krfuzz::mapResources().get();
    try {
        const std::unique_ptr<V2MapFile> map = krfuzz::loadMap(data, size);
        if (!map) {
            return 0;
        }
        for (int i = 0; i < 64; ++i) {
            const float x = static_cast<float>(data[1 + i % (size - 1)]) * 37.0f - 500.0f;
            const float z = static_cast<float>(data[1 + (i * 7) % (size - 1)]) * 41.0f - 500.0f;
            map->getInterpolatedGroundHeight(x, z);
            map->getExactFaceNormalAt(x, z);
            map->getWaterDepth(static_cast<int>(x / 16), static_cast<int>(z / 16), rsc);
            map->isPositionInDangerFog(rsc, {x, 50.0f, z});
            map->getAmbientAudioBlendWeights(static_cast<int>(x / 16), static_cast<int>(z / 16), 3);
        }
        map->raycastTerrain({10, 2000, 10}, {5000, -100, 4000}, 10000);
        map->getRandomLanding();
    } catch (const std::exception&) {
    }
    return 0;
}
