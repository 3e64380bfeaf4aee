// Bakes the classic object shadows into the light maps of two fixed maps, a small second-game
// one and a first-game one, loaded and post-processed once from seed patterns of
// fuzz_legacy_map and then emptied of objects. An input places objects and light on them and
// gives the two objects' shadow sizes (out of range included):
//   byte 0       bit 0: the first-game map, else the second-game one; bit 1: also derive the
//                shadow modulator (a pass over the whole map), for the time of day in bits 2-3
//   bytes 1-32   two objects' shadow length, strength, circle radius and circle strength (int32;
//                the radius is taken modulo kWidestCircle)
//   then         up to 8 cells of 6 bytes: column and row (uint16, wrapped into the map), the
//                object byte (0xFF none, 0xFE landing, else an object index) and the cell's light
// The bake clips every circle to the map, so a wider one only darkens more of it, at the cost of
// a pass over the whole map for each cell holding that object. After the bake the cells get back
// what they held: every input starts from the same maps.
#include "legacy_map_input.h"

#include <cstring>

namespace {

struct PlacedCell {
    std::size_t index;
    std::uint16_t object;
    std::uint8_t dusk, day, night;
};

constexpr std::size_t kCellBytes = 6;
constexpr std::size_t kMaxCells = 8;
// The circle radii an input can give: a circle spans at most 35 × 35 cells (clipped near an edge).
constexpr std::int32_t kWidestCircle = 2048;

std::unique_ptr<V2MapFile> fixedMap(const std::string& pattern)
{
    auto map = krfuzz::loadMap(reinterpret_cast<const std::uint8_t*>(pattern.data()), pattern.size());
    if (!map) {
        std::abort();
    }
    std::fill(map->objectMap.begin(), map->objectMap.end(), std::uint16_t{0xFFFF});
    return map;
}

V2MapFile& mapOf(bool firstGame)
{
    static const std::unique_ptr<V2MapFile> second = fixedMap(std::string("\x01\x10\x20\xFE\x80\x00\x7F", 7));
    static const std::unique_ptr<V2MapFile> first = fixedMap(std::string("\x00\x05\x30\xFF\x80", 5));
    return firstGame ? *first : *second;
}

std::int32_t int32At(const std::uint8_t* data)
{
    std::int32_t value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

void giveShadows(const std::uint8_t* data)
{
    std::vector<std::unique_ptr<KRWorldModel>> models;
    for (int model = 0; model < 2; ++model, data += 16) {
        KRWorldModel::ObjectInfo info;
        info.shadowLength = int32At(data);
        info.shadowStrength = int32At(data + 4);
        info.shadowCircleRadius = int32At(data + 8) % kWidestCircle;
        info.shadowCircleStrength = int32At(data + 12);
        models.push_back(std::make_unique<KRWorldModel>(info));
    }
    krfuzz::mapResources()->setWorldModels(std::move(models));
}

std::uint16_t objectOf(std::uint8_t value)
{
    return value == 0xFF ? 0xFFFF : value == 0xFE ? 0xFFFE : value;
}

// Writes the input's cells into the map's objects and light baselines; returns what they held.
std::vector<PlacedCell> placeCells(V2MapFile& map, const std::uint8_t* data, std::size_t size)
{
    const bool secondGame = !map.isV1();
    std::vector<PlacedCell> placed;
    for (; size >= kCellBytes && placed.size() < kMaxCells; data += kCellBytes, size -= kCellBytes) {
        const int column = (data[0] | data[1] << 8) % map.side;
        const int row = (data[2] | data[3] << 8) % map.side;
        const std::size_t index = static_cast<std::size_t>(column + row * map.side);
        placed.push_back({index, map.objectMap[index], secondGame ? map.baselineLightDusk[index] : std::uint8_t{0},
                          map.baselineLightDay[index], secondGame ? map.baselineLightNight[index] : std::uint8_t{0}});
        map.objectMap[index] = objectOf(data[4]);
        map.baselineLightDay[index] = data[5];
        if (secondGame) {
            map.baselineLightDusk[index] = static_cast<std::uint8_t>(data[5] / 2);
            map.baselineLightNight[index] = static_cast<std::uint8_t>(255 - data[5]);
        }
    }
    return placed;
}

void restoreCells(V2MapFile& map, const std::vector<PlacedCell>& placed)
{
    for (auto cell = placed.rbegin(); cell != placed.rend(); ++cell) {
        map.objectMap[cell->index] = cell->object;
        map.baselineLightDay[cell->index] = cell->day;
        if (!map.isV1()) {
            map.baselineLightDusk[cell->index] = cell->dusk;
            map.baselineLightNight[cell->index] = cell->night;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    mapOf(true);
    mapOf(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 33) {
        return 0;
    }
    V2MapFile& map = mapOf((data[0] & 1) != 0);
    giveShadows(data + 1);
    const std::vector<PlacedCell> placed = placeCells(map, data + 33, size - 33);
    map.applyClassicObjectShadows(*krfuzz::mapResources());
    if (data[0] & 2) {
        map.getClassicShadowModulator(data[0] >> 2 & 3);
    }
    map.clearClassicObjectShadows();
    restoreCells(map, placed);
    return 0;
}
