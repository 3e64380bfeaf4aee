// Construction and reading of the two .MAP layouts.
#include "legacy/assets/V2MapFile.h"

#include "legacy/KRByteCursor.h"
#include "legacy/KRFileBytes.h"
#include "legacy/KRLegacyLoadReport.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {

struct MapDimensions {
    int side;
    float heightScale;
};

MapDimensions dimensionsOf(KRMapType type)
{
    switch (type) {
    case KRMapType::V2: return {1024, 4.0f};
    case KRMapType::V1: return {512, 2.0f};
    case KRMapType::Mega: return {2048, 4.0f};
    case KRMapType::Mega2x: return {4096, 4.0f};
    case KRMapType::Small: return {256, 4.0f};
    case KRMapType::Medium: return {512, 4.0f};
    }
    return {0, 2.0f};
}

std::size_t cellsOf(KRMapType type)
{
    const auto side = static_cast<std::size_t>(dimensionsOf(type).side);
    return side * side;
}

std::size_t halfCellsOf(KRMapType type)
{
    const auto half = static_cast<std::size_t>(dimensionsOf(type).side / 2);
    return half * half;
}

std::uint16_t widenObjectByte(std::uint8_t value)
{
    if (value == 0xFF) {
        return 0xFFFF;
    }
    if (value == 0xFE) {
        return 0xFFFE;
    }
    return value;
}

void readBytes(KRByteCursor& cursor, std::vector<std::uint8_t>& grid, const char* what)
{
    const auto bytes = cursor.getBytes(grid.size(), what);
    std::copy(bytes.begin(), bytes.end(), grid.begin());
}

void readTextureGrid(KRByteCursor& cursor, std::vector<std::uint16_t>& grid, const char* what)
{
    if (cursor.getUint16Array(grid.data(), grid.size(), what)) {
        std::replace(grid.begin(), grid.end(), std::uint16_t{0xFFFF}, std::uint16_t{1});
    }
}

void readNarrowObjects(KRByteCursor& cursor, std::vector<std::uint16_t>& objects)
{
    const auto bytes = cursor.getBytes(objects.size(), "object grid");
    std::transform(bytes.begin(), bytes.end(), objects.begin(), widenObjectByte);
}

// An I/O failure naming the path and the system's reason when the file did not open.
void requireOpen(const KRFileBytes& file, const std::string& path)
{
    if (!file.isOpen()) {
        throw std::ios_base::failure("cannot open " + path + ": " + file.error());
    }
}

} // namespace

bool V2MapFile::s_postProcess = true;

int V2MapFile::sideForType(KRMapType type)
{
    return dimensionsOf(type).side;
}

std::size_t V2MapFile::narrowFileSize(KRMapType type)
{
    return 13 * cellsOf(type) + 2 * halfCellsOf(type);
}

std::size_t V2MapFile::wideFileSize(KRMapType type)
{
    return 14 * cellsOf(type) + 2 * halfCellsOf(type);
}

std::size_t V2MapFile::v1FileSize()
{
    return 8 * cellsOf(KRMapType::V1) + 2 * halfCellsOf(KRMapType::V1);
}

float V2MapFile::getHeightmapScale() const
{
    return dimensionsOf(mapType).heightScale;
}

V2MapFile::V2MapFile(KRMapType type, const std::string& requestedPath, std::weak_ptr<V2MapRscFile> resources,
                     bool wideObjectIndex)
    : mapType(type)
{
    const std::string path = KRLegacyLoadReport::findAndAnnounce(requestedPath);
    requireKnownType(path);
    allocateArrays();
    KRLegacyLoadReport::run([&] {
        KRFileBytes file(path);
        requireOpen(file, path);
        loadBytes(file.bytes(), path, resources, wideObjectIndex);
    });
}

V2MapFile::V2MapFile(KRMapType type, std::span<const std::uint8_t> bytes, const std::string& name,
                     std::weak_ptr<V2MapRscFile> resources, bool wideObjectIndex)
    : mapType(type)
{
    requireKnownType(name);
    allocateArrays();
    KRLegacyLoadReport::run([&] { loadBytes(bytes, name, resources, wideObjectIndex); });
}

V2MapFile::~V2MapFile() = default;

void V2MapFile::requireKnownType(const std::string& name) const
{
    if (sideForType(mapType) == 0) {
        throw std::runtime_error("Unknown map type " + std::to_string(static_cast<int>(mapType)) + " for " + name);
    }
}

void V2MapFile::allocateArrays()
{
    side = sideForType(mapType);
    halfSide = side / 2;
    cellCount = side * side;
    halfCellCount = halfSide * halfSide;
    std::cout << "[Map] Allocating arrays for " << side << "x" << side << " map (fog: " << halfSide << "x"
              << halfSide << ")" << std::endl;
    const auto cells = static_cast<std::size_t>(cellCount);
    heightMap.assign(cells, 0);
    objectMap.assign(cells, 0);
    waterMap.assign(cells, 0);
    objectHeightMap.assign(cells, 0);
    lightMapDay.assign(cells, 0);
    if (mapType == KRMapType::V1) {
        v1TextureMap.assign(cells, 0);
        v1SecondaryTextureMap.assign(cells, 0);
        v1FlagMap.assign(cells, 0);
    } else {
        textureMap.assign(cells, 0);
        secondaryTextureMap.assign(cells, 0);
        flagMap.assign(cells, 0);
        lightMapDusk.assign(cells, 0);
        lightMapNight.assign(cells, 0);
        placeGroundLevels.assign(cells, 0.0f);
        groundAngles.assign(cells, 0.0f);
        walkableFlags.assign(cells, 0);
    }
    fogMap.assign(static_cast<std::size_t>(halfCellCount), 0);
    ambientMap.assign(static_cast<std::size_t>(halfCellCount), 0);
}

void V2MapFile::loadBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                          const std::weak_ptr<V2MapRscFile>& resources, bool wideObjectIndex)
{
    if (mapType == KRMapType::V1) {
        load_v1(bytes, name);
    } else {
        load(bytes, name, wideObjectIndex);
    }
    if (s_postProcess) {
        postProcess(resources);
    }
}

void V2MapFile::load(std::span<const std::uint8_t> bytes, const std::string& name, bool wideObjectIndex)
{
    const std::size_t size = bytes.size();
    bool wide = wideObjectIndex;
    if (size == narrowFileSize(mapType) && wideObjectIndex) {
        std::cout << "[V2MapFile] " << name << " is a narrow object index (" << size
                  << " bytes); ignoring the wide hint" << std::endl;
        wide = false;
    } else if (size == wideFileSize(mapType) && !wideObjectIndex) {
        std::cout << "[V2MapFile] " << name << " is a wide object index (" << size << " bytes); reading it as one"
                  << std::endl;
        wide = true;
    }
    std::cout << "[V2MapFile] Loading " << name << " wideObjectIndex=" << (wide ? 1 : 0) << std::endl;
    KRByteCursor cursor(bytes, name);
    cursor.checkCount(1, wide ? wideFileSize(mapType) : narrowFileSize(mapType), "map grids");
    readV2Grids(cursor, wide);
    cursor.throwIfFailed();
}

void V2MapFile::readV2Grids(KRByteCursor& cursor, bool wideObjects)
{
    readBytes(cursor, heightMap, "height grid");
    readTextureGrid(cursor, textureMap, "texture grid");
    readTextureGrid(cursor, secondaryTextureMap, "secondary texture grid");
    if (wideObjects) {
        cursor.getUint16Array(objectMap.data(), objectMap.size(), "object grid");
    } else {
        readNarrowObjects(cursor, objectMap);
    }
    cursor.getUint16Array(flagMap.data(), flagMap.size(), "flag grid");
    readBytes(cursor, lightMapDusk, "dusk light map");
    readBytes(cursor, lightMapDay, "day light map");
    readBytes(cursor, lightMapNight, "night light map");
    readBytes(cursor, waterMap, "water grid");
    readBytes(cursor, objectHeightMap, "object height grid");
    readBytes(cursor, fogMap, "fog grid");
    readBytes(cursor, ambientMap, "ambient sound grid");
}

void V2MapFile::load_v1(std::span<const std::uint8_t> bytes, const std::string& name)
{
    KRByteCursor cursor(bytes, name);
    cursor.checkCount(1, v1FileSize(), "map grids");
    readV1Grids(cursor);
    cursor.throwIfFailed();
}

void V2MapFile::readV1Grids(KRByteCursor& cursor)
{
    readBytes(cursor, heightMap, "height grid");
    readBytes(cursor, v1TextureMap, "texture grid");
    readBytes(cursor, v1SecondaryTextureMap, "secondary texture grid");
    readNarrowObjects(cursor, objectMap);
    readBytes(cursor, v1FlagMap, "flag grid");
    readBytes(cursor, lightMapDay, "light map");
    readBytes(cursor, waterMap, "water level grid");
    readBytes(cursor, objectHeightMap, "object height grid");
    readBytes(cursor, fogMap, "fog grid");
    readBytes(cursor, ambientMap, "ambient sound grid");
}
