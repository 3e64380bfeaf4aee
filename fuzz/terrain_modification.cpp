// Reads arbitrary text as a terrain modification file (a map's own or a mod's map patch) into an
// edit overlay bound to a small map with two water bodies, then writes what was read into the
// map data. The map is read once; the cells the documents write stay written between inputs, as
// they would after several patches.
#include "legacy_map_input.h"

#include "world/KRTerrainModificationSystem.h"

#include <cstddef>
#include <cstdint>

namespace {

const std::shared_ptr<V2MapFile>& editedMap()
{
    static const std::shared_ptr<V2MapFile> map = [] {
        const std::uint8_t description[] = {0x01, 0x05, 0x20, 0x00, 0x11};
        return std::shared_ptr<V2MapFile>(krfuzz::loadMap(description, sizeof description));
    }();
    return map;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    V2MapFile::s_postProcess = false;
    editedMap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nlohmann::json document = krfuzz::parseJson(data, size);
    if (document.is_discarded()) {
        return 0;
    }
    KRTerrainModificationSystem overlay;
    overlay.bind(editedMap(), 32);
    if (overlay.loadFromJsonData(document, "FUZZ.json")) {
        overlay.applyToMapData();
    }
    return 0;
}
