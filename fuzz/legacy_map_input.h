// Shared by the map fuzz targets: the .MAP file an input describes (a layout byte, then bytes
// repeated to fill the grids, cut short when the layout byte asks), read from memory, and the
// small resource set the map is queried and lit with.
#pragma once
#include "fuzz_support.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace krfuzz {

// Two fog zones, two water bodies and two objects, one of them with shadows out of range.
inline const std::shared_ptr<V2MapRscFile>& mapResources()
{
    static const std::shared_ptr<V2MapRscFile> rsc = [] {
        auto made = std::make_shared<V2MapRscFile>();
        made->setFogZones({RscFogZone{0, 40.0f, 1, 1, 0}, RscFogZone{0, 300.0f, 0, 1, 0}});
        made->setWaterBodies({KRWaterEntity{0, 60, 1, 0}, KRWaterEntity{1, 200, 1, 0}});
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
        made->setWorldModels(std::move(models));
        return made;
    }();
    return rsc;
}

// Loads the map the input describes (layout byte: low nibble 0 the first game's layout, else a
// small second-game map; 0x10 a wide object grid; 0x20 a file cut to data[1] / 256 of its
// length; 0x40 the wide hint). Null for an input too short to describe one; a refused file
// throws as the reader does.
inline std::unique_ptr<V2MapFile> loadMap(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return nullptr;
    }
    const std::uint8_t layout = data[0];
    const KRMapType type = (layout & 0x0F) == 0 ? KRMapType::V1 : KRMapType::Small;
    const bool wide = (layout & 0x10) != 0;
    std::size_t length = type == KRMapType::V1 ? V2MapFile::v1FileSize()
                         : wide              ? V2MapFile::wideFileSize(type)
                                             : V2MapFile::narrowFileSize(type);
    if (layout & 0x20) {
        length = length * data[1] / 256;
    }
    // Kept between inputs: under AddressSanitizer every fresh block this large is new memory,
    // and its first touch costs a page fault per 4 KiB.
    static std::string bytes;
    bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    while (bytes.size() < length) {
        bytes.append(bytes, 0, std::min(bytes.size(), length - bytes.size()));
    }
    bytes.resize(length);
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto map = std::make_unique<V2MapFile>(type, file, "FUZZ.MAP", mapResources(), (layout & 0x40) != 0);
    map->borderWaterLevel = 30.0f;
    return map;
}

} // namespace krfuzz
