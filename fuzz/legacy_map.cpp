// Builds a legacy .MAP file from the input (a layout byte, then bytes repeated to fill the
// grids, cut short when the layout byte asks) and loads, queries and lights it. Short files
// are refused with an exception; any grid content post-processes and answers queries.
#include "fuzz_support.h"

#include "legacy/V2MapFile.h"
#include "legacy/V2MapRscFile.h"
#include "world/KRWorldModel.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::shared_ptr<V2MapRscFile> resources()
{
    auto rsc = std::make_shared<V2MapRscFile>();
    rsc->setFogZones({RscFogZone{0, 40.0f, 1, 1, 0}, RscFogZone{0, 300.0f, 0, 1, 0}});
    rsc->setWaterBodies({KRWaterEntity{0, 60, 1, 0}, KRWaterEntity{1, 200, 1, 0}});
    KRWorldModel::ObjectInfo info;
    info.shadowLength = 0x7FFFFFFF;
    info.shadowStrength = -7;
    info.shadowCircleRadius = 0x40000000;
    info.shadowCircleStrength = 0x7FFFFFFF;
    std::vector<std::unique_ptr<KRWorldModel>> models;
    models.push_back(std::make_unique<KRWorldModel>(info));
    info.shadowLength = 600;
    info.shadowStrength = 20;
    info.shadowCircleRadius = 300;
    info.shadowCircleStrength = 9;
    models.push_back(std::make_unique<KRWorldModel>(info));
    rsc->setWorldModels(std::move(models));
    return rsc;
}

// The file the input describes: the bytes after the layout byte repeated to the length.
std::string mapBytes(const std::uint8_t* pattern, std::size_t patternSize, std::size_t length)
{
    std::string bytes(reinterpret_cast<const char*>(pattern), patternSize);
    bytes.reserve(length);
    while (bytes.size() < length) {
        bytes.append(bytes, 0, std::min(bytes.size(), length - bytes.size()));
    }
    bytes.resize(length);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint8_t layout = data[0];
    const KRMapType type = (layout & 0x0F) == 0 ? KRMapType::V1 : KRMapType::Small;
    const bool wide = (layout & 0x10) != 0;
    std::size_t length = type == KRMapType::V1 ? V2MapFile::v1FileSize()
                         : wide              ? V2MapFile::wideFileSize(type)
                                             : V2MapFile::narrowFileSize(type);
    if (layout & 0x20) {
        length = length * data[1] / 256;   // a short file
    }
    const std::string file = mapBytes(data + 1, size - 1, length);
    const std::filesystem::path path =
        krfuzz::writeScratch("FUZZ.MAP", reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    static const std::shared_ptr<V2MapRscFile> rsc = resources();
    try {
        V2MapFile map(type, path.string(), rsc, (layout & 0x40) != 0);
        map.borderWaterLevel = 30.0f;
        for (int i = 0; i < 64; ++i) {
            const float x = static_cast<float>(data[1 + i % (size - 1)]) * 37.0f - 500.0f;
            const float z = static_cast<float>(data[1 + (i * 7) % (size - 1)]) * 41.0f - 500.0f;
            map.getInterpolatedGroundHeight(x, z);
            map.getExactFaceNormalAt(x, z);
            map.getWaterDepth(static_cast<int>(x / 16), static_cast<int>(z / 16), rsc.get());
            map.isPositionInDangerFog(rsc.get(), {x, 50.0f, z});
            map.getAmbientAudioBlendWeights(static_cast<int>(x / 16), static_cast<int>(z / 16), 3);
        }
        map.raycastTerrain({10, 2000, 10}, {5000, -100, 4000}, 10000);
        map.applyClassicObjectShadows(*rsc);
        map.getClassicShadowModulator(0);
        map.rebuildLandings();
        map.getRandomLanding();
    } catch (const std::exception&) {
    }
    return 0;
}
