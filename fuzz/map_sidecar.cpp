// Applies arbitrary text as the sidecar of a map (terrain switches, splat rules, routes, tower,
// cave, weather) to a fresh configuration's map record, with a weather record (inputs of even
// length) or with weather particle layers (odd length). The reader finds the sidecar beside the
// map, so the text goes to a file in the scratch folder.
#include "fuzz_support.h"

#include "config/KRGameConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    krfuzz::writeScratch("FUZZ.json", data, size);
    static const KRGameConfiguration config;
    KRGameConfiguration::MapConfig map = config.map;
    KRGameConfiguration::WeatherConfig weather = config.weather;
    std::vector<WeatherParticleLayer> layers;
    const std::string mapPath = (krfuzz::scratchFolder() / "FUZZ.MAP").string();
    config.applyMapSidecar(mapPath, map, size % 2 == 0 ? &weather : nullptr, "[Fuzz]", nlohmann::json(), &layers);
    return 0;
}
