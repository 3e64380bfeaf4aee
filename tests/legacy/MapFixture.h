// Loading maps written by the fixture writer, with a resource file the test can shape.
#pragma once
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "support/TempDirectory.h"

#include <memory>

namespace krtest {

constexpr int kSmallMap = static_cast<int>(KRMapType::Small);   // the second game's small map
constexpr int kSmallMapSide = 256;                               // its cells per side

struct MapFixture {
    TempDirectory folder;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();

    // type: a KRMapType or its number.
    template <typename MapType>
    std::unique_ptr<V2MapFile> load(const LegacyMapWriter& writer, MapType type, bool wideHint = false,
                                    const std::string& name = "AREA.MAP")
    {
        writer.writeTo(folder / name);
        return std::make_unique<V2MapFile>(static_cast<KRMapType>(type), (folder / name).string(), resources, wideHint);
    }
};

} // namespace krtest
