// Legacy maps for the map editor's tests, read from the fixture writer's bytes with an empty
// resource file.
#pragma once
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace krtest {

struct EditorMaps {
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();

    std::shared_ptr<V2MapFile> load(KRMapType type, const LegacyMapWriter& writer) const
    {
        const std::string bytes = writer.bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return std::make_shared<V2MapFile>(type, std::span<const std::uint8_t>(data, bytes.size()), "TERRAIN.MAP",
                                           resources, false);
    }
    std::shared_ptr<V2MapFile> load(const LegacyMapWriter& writer) const { return load(KRMapType::Small, writer); }
};

} // namespace krtest
