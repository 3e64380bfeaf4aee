// Small maps for terrain tests: a second-game "Small" map (256 cells a side, heights 4 units a
// step) read from the fixture writer's bytes, with a recording device for what gets built.
#pragma once
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "support/RecordingDevice.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace krtest {

constexpr int kTerrainSide = 256;

struct TerrainMapFixture {
    RecordingDevice device;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();

    std::shared_ptr<V2MapFile> load(const LegacyMapWriter& writer)
    {
        const std::string bytes = writer.bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return std::make_shared<V2MapFile>(KRMapType::Small, std::span<const std::uint8_t>(data, bytes.size()),
                                           "TERRAIN.MAP", resources, false);
    }
    std::shared_ptr<V2MapFile> loadFlat() { return load(LegacyMapWriter(KRMapType::Small)); }
};

} // namespace krtest
