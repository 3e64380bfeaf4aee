// Small maps for terrain tests: a second-game "Small" map (256 cells a side, heights 4 units a
// step) read from the fixture writer's bytes, with a recording device for what gets built.
#pragma once
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace krtest {

constexpr int kTerrainSide = 256;

struct TerrainMapFixture {
    RecordingDevice device;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    TempDirectory folder;

    TerrainMapFixture() = default;
    ~TerrainMapFixture() { KRTexture::setDevice(nullptr); }
    TerrainMapFixture(const TerrainMapFixture&) = delete;
    TerrainMapFixture& operator=(const TerrainMapFixture&) = delete;

    // Replaces the empty resource file with one read from the writer's bytes (terrain textures,
    // skies, fog zones), its images made on the recording device.
    void loadResources(const LegacyRscWriter& writer)
    {
        KRTexture::setDevice(&device);
        const std::string bytes = writer.bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        resources = std::make_shared<V2MapRscFile>(device, KRMapType::Small, std::span<const std::uint8_t>(data, bytes.size()),
                                                   "AREA.RSC", folder.path().string());
    }

    // A runtime folder whose shaders/ holds stand-in sources of the water programs, read in place
    // of the built-in ones; the terrain's own programs come from the built-in sources.
    std::string runtimeWithWaterSources()
    {
        for (const char* source : {"water_surface_instanced.vs", "water_surface.fs", "water_edge.vs", "water_edge.fs",
                                   "ocean_water.vs", "ocean_water.fs", "ocean_floor.vs", "ocean_floor.fs",
                                   "water_editor_instanced.vs", "water_editor.fs", "water_map_instanced.vs",
                                   "water_map.fs"}) {
            writeFile(folder / "shaders" / source, "#version 410 core\n");
        }
        return folder.path().string();
    }

    // The writer's map type must be the one given.
    std::shared_ptr<V2MapFile> load(const LegacyMapWriter& writer, KRMapType type = KRMapType::Small)
    {
        const std::string bytes = writer.bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return std::make_shared<V2MapFile>(type, std::span<const std::uint8_t>(data, bytes.size()), "TERRAIN.MAP",
                                           resources, false);
    }
    std::shared_ptr<V2MapFile> loadFlat() { return load(LegacyMapWriter(KRMapType::Small)); }
};

} // namespace krtest
