// The terrain modification file: one JSON document per map holding every change of the overlay.
// Version 5 is written; versions 1 to 5 are read, each section and optional key may be absent.
// Loading merges into what the overlay holds; saving goes through a temporary file and a rename.
#include "world/KRTerrainModificationSystem.h"

#include "legacy/assets/V2MapFile.h"
#include "platform/KRPathUtilities.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <stdexcept>

using nlohmann::json;

namespace {

constexpr int kFileVersion = 5;

// A whole number of the document: a fraction is cut toward zero; a number no 64-bit integer
// holds (or not a number) refuses the document rather than being converted.
std::int64_t integerOf(const json& value)
{
    if (!value.is_number_float()) return value.get<std::int64_t>();
    const double number = value.get<double>();
    if (!(std::abs(number) < 9.0e18)) throw std::out_of_range("a whole number is out of range");
    return static_cast<std::int64_t>(number);
}

// Integers narrower than 32 bits keep their low bits, as the stored fields do.
template <typename Narrow>
Narrow lowBits(const json& entry, const char* key, std::int64_t fallback)
{
    return static_cast<Narrow>(entry.contains(key) ? integerOf(entry.at(key)) : fallback);
}

// A number beyond the range of a float refuses the document.
float floatOr(const json& entry, const char* key, float fallback)
{
    if (!entry.contains(key)) return fallback;
    const double number = entry.at(key).get<double>();
    if (!(std::abs(number) <= std::numeric_limits<float>::max())) throw std::out_of_range("a number is out of range");
    return static_cast<float>(number);
}

template <typename Map, typename Write>
json cellEntries(const Map& entries, int mapWidth, Write write)
{
    json list = json::array();
    for (const auto& [index, entry] : entries) {
        json item;
        if (!write(entry, item)) continue;
        item["x"] = mapWidth > 0 ? index % mapWidth : 0;
        item["z"] = mapWidth > 0 ? index / mapWidth : 0;
        list.push_back(std::move(item));
    }
    return list;
}

} // namespace

json KRTerrainModificationSystem::toJson() const
{
    json document;
    document["version"] = kFileVersion;
    document["mapWidth"] = m_mapWidth;
    document["mapHeight"] = m_mapHeight;
    document["modifications"] = cellEntries(heightModifications, m_mapWidth, [](const HeightDelta& e, json& j) {
        j["delta"] = e.delta;
        j["original"] = e.original;
        return e.delta != 0;
    });
    document["textureModifications"] =
        cellEntries(textureModifications, m_mapWidth, [](const TextureDelta& e, json& j) {
            if (e.textureA >= 0) j["textureA"] = e.textureA;
            if (e.textureB >= 0) j["textureB"] = e.textureB;
            if (e.direction >= 0) j["direction"] = e.direction;
            return e.textureA >= 0 || e.textureB >= 0 || e.direction >= 0;
        });
    document["flagModifications"] = cellEntries(flagModifications, m_mapWidth, [](const FlagDelta& e, json& j) {
        if (e.noway != 0) j["noway"] = e.noway;
        if (e.object != 0) j["object"] = e.object;
        return e.noway != 0 || e.object != 0;
    });
    json slots = json::array();
    for (const TrophySlotData& slot : trophySlots) {
        json item{{"x", slot.x}, {"z", slot.z}, {"rotation", slot.rotation}};
        if (slot.offsetX != 0.0f) item["offsetX"] = slot.offsetX;
        if (slot.offsetZ != 0.0f) item["offsetZ"] = slot.offsetZ;
        slots.push_back(std::move(item));
    }
    document["trophySlots"] = std::move(slots);
    json bodies = json::array();
    for (const CustomWaterEntity& body : customWaterEntities) {
        bodies.push_back({{"name", body.name}, {"textureId", body.textureId}, {"waterLevel", body.waterLevel},
                          {"transparency", body.transparency}, {"fogR", body.fogR}, {"fogG", body.fogG},
                          {"fogB", body.fogB}});
    }
    document["customWaterEntities"] = std::move(bodies);
    document["waterModifications"] = cellEntries(waterModifications, m_mapWidth, [](const WaterDelta& e, json& j) {
        j["waterIndex"] = e.waterIndex;
        j["originalIndex"] = e.originalIndex;
        return e.waterIndex >= 0;
    });
    document["objectModifications"] =
        cellEntries(objectModifications, m_mapWidth, [](const ObjectDelta& e, json& j) {
            j["objectIndex"] = e.objectIndex;
            j["rotation"] = e.rotation;
            j["originalIndex"] = e.originalIndex;
            j["originalRotation"] = e.originalRotation;
            j["heightMode"] = static_cast<int>(e.heightMode);
            if (e.heightOffset != 0.0f) j["heightOffset"] = e.heightOffset;
            return true;
        });
    return document;
}

bool KRTerrainModificationSystem::saveToJson(const std::string& path) const
{
    try {
        const json document = toJson();
        if (!KRPathUtilities::replaceFileContent(path, document.dump(2), ".tmp")) {
            std::cout << "[TerrainMod] Failed to open file for writing: " << path << "\n";
            return false;
        }
        std::cout << "[TerrainMod] Saved " << document["modifications"].size() << " height modifications, "
                  << document["textureModifications"].size() << " texture modifications, "
                  << document["flagModifications"].size() << " flag modifications, "
                  << document["trophySlots"].size() << " trophy slots, " << document["customWaterEntities"].size()
                  << " custom water entities, " << document["waterModifications"].size()
                  << " water tile modifications, and " << document["objectModifications"].size()
                  << " object modifications to " << path << "\n";
        return true;
    } catch (const std::exception& error) {
        std::cout << "[TerrainMod] Error saving to JSON: " << error.what() << "\n";
        return false;
    }
}

bool KRTerrainModificationSystem::loadFromJson(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cout << "[TerrainMod] Failed to open file for reading: " << path << "\n";
        return false;
    }
    json document;
    try {
        document = json::parse(in);
    } catch (const std::exception& error) {
        std::cout << "[TerrainMod] Error loading from JSON: " << error.what() << "\n";
        return false;
    }
    return loadFromJsonData(document, path);
}

bool KRTerrainModificationSystem::loadFor(const std::string& path, const json* patch)
{
    std::error_code error;
    bool result = std::filesystem::exists(path, error) && loadFromJson(path);
    if (patch) result = loadFromJsonData(*patch, "a mod's map patch") || result;
    return result;
}

bool KRTerrainModificationSystem::loadFromJsonData(const json& document, const std::string& sourceName)
{
    try {
        if (!document.is_object()) throw std::invalid_argument("the document is not a JSON object");
        const std::int64_t version = lowBits<std::int64_t>(document, "version", 0);
        if (version < 1 || version > kFileVersion) {
            std::cout << "[TerrainMod] Unsupported file version: " << version << "\n";
            return false;
        }
        const std::int64_t width = lowBits<std::int64_t>(document, "mapWidth", 0);
        const std::int64_t height = lowBits<std::int64_t>(document, "mapHeight", 0);
        if (width != m_mapWidth || height != m_mapHeight) {
            std::cout << "[TerrainMod] Warning: Map dimensions mismatch. File: " << width << "x" << height
                      << ", Current: " << m_mapWidth << "x" << m_mapHeight << "\n";
        }
        const auto section = [&document](const char* key, auto load) {
            if (!document.contains(key)) return 0;
            if (!document.at(key).is_array()) throw std::invalid_argument(std::string("\"") + key + "\" is not an array");
            return load(document.at(key));
        };
        const int heights = section("modifications", [this](const json& e) { return loadHeightSection(e); });
        const int textures = section("textureModifications", [this](const json& e) { return loadTextureSection(e); });
        const int flags = section("flagModifications", [this](const json& e) { return loadFlagSection(e); });
        const int slots = section("trophySlots", [this](const json& e) { return loadTrophySection(e); });
        const int bodies = section("customWaterEntities", [this](const json& e) { return loadCustomWaterSection(e); });
        const int water = section("waterModifications", [this](const json& e) { return loadWaterSection(e); });
        const int objects = section("objectModifications", [this](const json& e) { return loadObjectSection(e); });
        std::cout << "[TerrainMod] Loaded " << heights << " height modifications, " << textures
                  << " texture modifications, " << flags << " flag modifications, " << slots << " trophy slots, "
                  << bodies << " custom water entities, " << water << " water tile modifications, and " << objects
                  << " object modifications from " << sourceName << "\n";
        m_modified = false;
        return true;
    } catch (const std::exception& error) {
        std::cout << "[TerrainMod] Error loading from JSON: " << error.what() << "\n";
        return false;
    }
}

// Cell sections: entries outside the bound map are skipped and not counted; an entry without
// "x" or "z" fails the load.
namespace {

struct CellOfEntry {
    int x = 0, z = 0;
    bool inside = false;
};

CellOfEntry cellOf(const json& entry, int mapWidth, int mapHeight)
{
    const std::int64_t x = integerOf(entry.at("x"));
    const std::int64_t z = integerOf(entry.at("z"));
    const bool inside = x >= 0 && z >= 0 && x < mapWidth && z < mapHeight;
    return {inside ? static_cast<int>(x) : 0, inside ? static_cast<int>(z) : 0, inside};
}

} // namespace

int KRTerrainModificationSystem::loadHeightSection(const json& entries)
{
    int taken = 0;
    for (const json& entry : entries) {
        const CellOfEntry cell = cellOf(entry, m_mapWidth, m_mapHeight);
        const std::int64_t delta = integerOf(entry.at("delta"));
        const auto original = lowBits<std::uint8_t>(entry, "original", 0);
        if (!cell.inside) continue;
        const auto [stored, created] = heightModifications.try_emplace(cellIndex(cell.x, cell.z));
        if (created) stored->second.original = original;
        const std::int64_t sum = std::clamp<std::int64_t>(delta, -128, 127) + (created ? 0 : stored->second.delta);
        stored->second.delta = static_cast<std::int8_t>(std::clamp<std::int64_t>(sum, -128, 127));
        markChunkDirty(cell.x, cell.z);
        markAdjacentChunksDirty(cell.x, cell.z);
        ++taken;
    }
    return taken;
}

int KRTerrainModificationSystem::loadTextureSection(const json& entries)
{
    int taken = 0;
    for (const json& entry : entries) {
        const CellOfEntry cell = cellOf(entry, m_mapWidth, m_mapHeight);
        const auto textureA = lowBits<std::int16_t>(entry, "textureA", -1);
        const auto textureB = lowBits<std::int16_t>(entry, "textureB", -1);
        const std::int64_t direction = lowBits<std::int64_t>(entry, "direction", -1);
        if (!cell.inside) continue;
        TextureDelta& stored = textureModifications[cellIndex(cell.x, cell.z)];
        if (textureA >= 0) stored.textureA = textureA;
        if (textureB >= 0) stored.textureB = textureB;
        if (direction >= 0) stored.direction = static_cast<std::int8_t>(direction & 3);
        markChunkDirty(cell.x, cell.z);
        ++taken;
    }
    return taken;
}

int KRTerrainModificationSystem::loadFlagSection(const json& entries)
{
    int taken = 0;
    for (const json& entry : entries) {
        const CellOfEntry cell = cellOf(entry, m_mapWidth, m_mapHeight);
        const auto noway = lowBits<std::int8_t>(entry, "noway", 0);
        const auto object = lowBits<std::int32_t>(entry, "object", 0);
        if (!cell.inside) continue;
        flagModifications[cellIndex(cell.x, cell.z)] = {noway, object};
        if (noway != 0) m_map->setNoWayAt(cell.x, cell.z, noway > 0);
        if (object >= 1) m_map->setObjectAt(cell.x, cell.z, static_cast<std::uint16_t>(object - 1));
        if (object < 0) m_map->clearObjectAt(cell.x, cell.z);
        ++taken;
    }
    if (taken > 0) m_map->rebuildLandings();
    return taken;
}

int KRTerrainModificationSystem::loadTrophySection(const json& entries)
{
    int taken = 0;
    for (const json& entry : entries) {
        trophySlots.push_back({static_cast<std::int32_t>(integerOf(entry.at("x"))),
                               static_cast<std::int32_t>(integerOf(entry.at("z"))),
                               floatOr(entry, "rotation", 0.0f), floatOr(entry, "offsetX", 0.0f),
                               floatOr(entry, "offsetZ", 0.0f)});
        ++taken;
    }
    return taken;
}

int KRTerrainModificationSystem::loadCustomWaterSection(const json& entries)
{
    int taken = 0;
    for (const json& entry : entries) {
        CustomWaterEntity body;
        body.name = entry.contains("name") ? entry.at("name").get<std::string>() : std::string();
        body.textureId = lowBits<std::int32_t>(entry, "textureId", 0);
        body.waterLevel = lowBits<std::int32_t>(entry, "waterLevel", 50);
        body.transparency = floatOr(entry, "transparency", 0.5f);
        body.fogR = lowBits<std::int32_t>(entry, "fogR", 0);
        body.fogG = lowBits<std::int32_t>(entry, "fogG", 50);
        body.fogB = lowBits<std::int32_t>(entry, "fogB", 100);
        customWaterEntities.push_back(std::move(body));
        ++taken;
    }
    for (CustomWaterEntity& body : customWaterEntities) registerCustomWaterWithRsc(body);
    return taken;
}

int KRTerrainModificationSystem::loadWaterSection(const json& entries)
{
    int taken = 0;
    for (const json& entry : entries) {
        const CellOfEntry cell = cellOf(entry, m_mapWidth, m_mapHeight);
        const auto waterIndex = lowBits<std::int16_t>(entry, "waterIndex", -1);
        const auto originalIndex = lowBits<std::int16_t>(entry, "originalIndex", 0);
        if (!cell.inside) continue;
        waterModifications[cellIndex(cell.x, cell.z)] = {waterIndex, originalIndex};
        ++taken;
    }
    return taken;
}

// Object entries may put down or take away spawn points after the flag section rebuilt the
// landings, so the landings are rebuilt again after them.
int KRTerrainModificationSystem::loadObjectSection(const json& entries)
{
    int taken = 0;
    for (const json& entry : entries) {
        const CellOfEntry cell = cellOf(entry, m_mapWidth, m_mapHeight);
        ObjectDelta read;
        read.objectIndex = lowBits<std::int32_t>(entry, "objectIndex", -1);
        read.rotation = lowBits<std::int8_t>(entry, "rotation", 0);
        read.originalIndex = lowBits<std::int32_t>(entry, "originalIndex", -1);
        read.originalRotation = lowBits<std::int8_t>(entry, "originalRotation", 0);
        read.heightMode = static_cast<ObjectHeightMode>(std::clamp<std::int64_t>(lowBits<std::int64_t>(entry, "heightMode", 0), 0, 2));
        read.heightOffset = floatOr(entry, "heightOffset", 0.0f);
        if (!cell.inside) continue;
        objectModifications[cellIndex(cell.x, cell.z)] = read;
        if (read.objectIndex == -2) m_map->clearObjectAt(cell.x, cell.z);
        if (read.objectIndex >= 0) m_map->setObjectAt(cell.x, cell.z, static_cast<std::uint16_t>(read.objectIndex));
        ++taken;
    }
    if (taken > 0) m_map->rebuildLandings();
    return taken;
}
