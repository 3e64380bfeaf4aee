#include "world/KRTerrainModificationSystem.h"

#include "legacy/assets/V2MapFile.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr int kNoObject = 65535;
constexpr int kMaxRaySamples = 500;

} // namespace

KRTerrainModificationSystem::~KRTerrainModificationSystem() = default;

void KRTerrainModificationSystem::bind(std::shared_ptr<V2MapFile> map, int chunkSize)
{
    m_map = std::move(map);
    m_chunkSize = chunkSize;
    m_pristine.clear();
    if (!m_map) return;
    m_mapWidth = m_map->getWidth();
    m_mapHeight = m_map->getHeight();
    m_tileLength = m_map->getTileLength();
    m_heightScale = m_map->getHeightmapScale();
}

void KRTerrainModificationSystem::bindRscFile(std::shared_ptr<V2MapRscFile> resources)
{
    m_rsc = std::move(resources);
    for (CustomWaterEntity& body : customWaterEntities) registerCustomWaterWithRsc(body);
}

bool KRTerrainModificationSystem::inside(int x, int z) const
{
    return m_map && x >= 0 && z >= 0 && x < m_mapWidth && z < m_mapHeight;
}

std::uint8_t KRTerrainModificationSystem::mapHeightUnits(float worldHeight) const
{
    const float units = std::clamp(worldHeight / m_heightScale, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(units);
}

std::uint8_t KRTerrainModificationSystem::terrainHeightUnits(int index) const
{
    return mapHeightUnits(m_map->getTerrainHeightAt(index));
}

std::uint8_t KRTerrainModificationSystem::currentHeight(int x, int z) const
{
    const int index = cellIndex(x, z);
    const auto entry = heightModifications.find(index);
    if (entry == heightModifications.end()) return mapHeightUnits(m_map->getHeightAt(index));
    return static_cast<std::uint8_t>(std::clamp(entry->second.original + entry->second.delta, 0, 255));
}

void KRTerrainModificationSystem::storeHeight(int x, int z, int original, int delta)
{
    HeightDelta& entry = heightModifications[cellIndex(x, z)];
    entry.original = static_cast<std::uint8_t>(original);
    entry.delta = static_cast<std::int8_t>(delta);
    markChunkDirty(x, z);
    markAdjacentChunksDirty(x, z);
    m_modified = true;
}

bool KRTerrainModificationSystem::modifyHeight(int x, int z, int steps)
{
    if (!inside(x, z)) return false;
    const auto entry = heightModifications.find(cellIndex(x, z));
    const int original = entry != heightModifications.end() ? entry->second.original : terrainHeightUnits(cellIndex(x, z));
    const int delta = entry != heightModifications.end() ? entry->second.delta : 0;
    const int sum = std::clamp(steps + delta, -128, 127);
    storeHeight(x, z, original, std::clamp(original + sum, 0, 255) - original);
    return true;
}

bool KRTerrainModificationSystem::setHeight(int x, int z, std::uint8_t height)
{
    if (!inside(x, z)) return false;
    const int original = getOriginalHeight(x, z);
    storeHeight(x, z, original, std::clamp(height - original, -128, 127));
    return true;
}

std::uint8_t KRTerrainModificationSystem::getModifiedHeight(int x, int z) const
{
    return inside(x, z) ? currentHeight(x, z) : 0;
}

std::uint8_t KRTerrainModificationSystem::getOriginalHeight(int x, int z) const
{
    if (!inside(x, z)) return 0;
    const auto entry = heightModifications.find(cellIndex(x, z));
    return entry != heightModifications.end() ? entry->second.original : terrainHeightUnits(cellIndex(x, z));
}

std::uint8_t KRTerrainModificationSystem::getOriginalHeightFromMap(int x, int z) const
{
    return inside(x, z) ? terrainHeightUnits(cellIndex(x, z)) : 0;
}

bool KRTerrainModificationSystem::isModified(int x, int z) const
{
    if (!inside(x, z)) return false;
    const auto entry = heightModifications.find(cellIndex(x, z));
    return entry != heightModifications.end() && entry->second.delta != 0;
}

float KRTerrainModificationSystem::getModifiedHeightAtWorld(float worldX, float worldZ) const
{
    if (!m_map) return 0.0f;
    const float half = m_tileLength / 2.0f;
    const float fx = (worldX - half) / m_tileLength;
    const float fz = (worldZ - half) / m_tileLength;
    const int x0 = std::clamp(static_cast<int>(std::floor(fx)), 0, m_mapWidth - 1);
    const int x1 = std::clamp(static_cast<int>(std::floor(fx)) + 1, 0, m_mapWidth - 1);
    const int z0 = std::clamp(static_cast<int>(std::floor(fz)), 0, m_mapHeight - 1);
    const int z1 = std::clamp(static_cast<int>(std::floor(fz)) + 1, 0, m_mapHeight - 1);
    const auto h = [this](int x, int z) { return static_cast<float>(getModifiedHeight(x, z)); };
    const float tx = std::clamp(fx - x0, 0.0f, 1.0f);
    const float tz = std::clamp(fz - z0, 0.0f, 1.0f);
    const float a = h(x0, z0) + (h(x1, z0) - h(x0, z0)) * tx;
    const float b = h(x0, z1) + (h(x1, z1) - h(x0, z1)) * tx;
    return (a + (b - a) * tz) * m_heightScale;
}

bool KRTerrainModificationSystem::raycastModifiedTerrain(const glm::vec3& origin, const glm::vec3& target,
                                                         float maxDistance, glm::vec3& hitOut) const
{
    if (!m_map) return false;
    const glm::vec3 dir = target - origin;
    const float length = glm::length(dir);
    if (length < 0.001f) return false;
    const float dist = std::min(length, maxDistance);
    const int steps = static_cast<int>(dist / (m_tileLength * 0.5f));
    if (steps < 0) return false;
    const int count = std::min(steps, kMaxRaySamples - 1) + 1;
    const glm::vec3 unit = glm::normalize(dir);
    const float extentX = m_tileLength * static_cast<float>(m_mapWidth);
    const float extentZ = m_tileLength * static_cast<float>(m_mapHeight);
    glm::vec3 prev = origin;
    float prevGround = getModifiedHeightAtWorld(origin.x, origin.z);
    for (int i = 1; i <= count; ++i) {
        const glm::vec3 p = origin + unit * (dist * static_cast<float>(i) / static_cast<float>(count));
        if (p.x < 0.0f || p.x >= extentX || p.z < 0.0f || p.z >= extentZ) continue;
        const float ground = getModifiedHeightAtWorld(p.x, p.z);
        if (ground < p.y) {
            prev = p;
            prevGround = ground;
            continue;
        }
        if (prev.y > prevGround) {
            const float above = prev.y - prevGround;
            const float f = std::clamp(above / (above + (ground - p.y)), 0.0f, 1.0f);
            const glm::vec3 at = prev + (p - prev) * f;
            hitOut = {at.x, getModifiedHeightAtWorld(at.x, at.z), at.z};
        } else {
            hitOut = {p.x, ground, p.z};
        }
        return true;
    }
    return false;
}

void KRTerrainModificationSystem::modifyTexture(int x, int z, int textureA, int textureB, int direction)
{
    if (!inside(x, z)) return;
    TextureDelta& entry = textureModifications[cellIndex(x, z)];
    if (textureA >= 0) entry.textureA = static_cast<std::int16_t>(textureA);
    if (textureB >= 0) entry.textureB = static_cast<std::int16_t>(textureB);
    if (direction >= 0) entry.direction = static_cast<std::int8_t>(direction & 3);
    markChunkDirty(x, z);
    m_modified = true;
}

void KRTerrainModificationSystem::modifyNowayFlag(int x, int z, bool set)
{
    if (!inside(x, z)) {
        std::cout << "[TerrainMod] modifyNowayFlag: bounds check failed for tile (" << x << ", " << z << ")\n";
        return;
    }
    flagModifications[cellIndex(x, z)].noway = set ? 1 : -1;
    m_map->setNoWayAt(x, z, set);
    std::cout << "[TerrainMod] modifyNowayFlag: " << (set ? "SET" : "CLEAR") << " NOWAY at tile (" << x << ", " << z
              << "), index=" << cellIndex(x, z) << "\n";
    m_modified = true;
}

void KRTerrainModificationSystem::modifyObject(int x, int z, int objectIndex)
{
    if (!inside(x, z)) return;
    FlagDelta& entry = flagModifications[cellIndex(x, z)];
    if (objectIndex < 0) {
        entry.object = -1;
        m_map->clearObjectAt(x, z);
    } else {
        entry.object = objectIndex + 1;
        m_map->setObjectAt(x, z, static_cast<std::uint16_t>(objectIndex));
    }
    if (objectIndex == spawnPointObject || objectIndex == -1) m_map->rebuildLandings();
    m_modified = true;
}

void KRTerrainModificationSystem::placeObject(int x, int z, int objectIndex, int rotation,
                                              ObjectHeightMode heightMode, float heightOffset)
{
    if (!inside(x, z)) return;
    const int index = cellIndex(x, z);
    const std::uint16_t before = m_map->getObjectAt(index);
    auto [entry, created] = objectModifications.try_emplace(index);
    if (created) entry->second.originalIndex = before == kNoObject ? -1 : before;
    ObjectDelta& delta = entry->second;
    delta.objectIndex = objectIndex < 0 ? -2 : objectIndex;
    delta.rotation = static_cast<std::int8_t>(rotation & 3);
    delta.heightMode = heightMode;
    delta.heightOffset = heightOffset;
    if (objectIndex < 0) {
        m_map->clearObjectAt(x, z);
    } else {
        m_map->setObjectAt(x, z, static_cast<std::uint16_t>(objectIndex));
    }
    rebuildLandingsAround(before, objectIndex);
    m_modified = true;
    std::cout << "[TerrainMod] Placed object " << objectIndex << " at tile (" << x << ", " << z
              << ") rotation=" << rotation << " heightMode=" << static_cast<int>(heightMode)
              << " heightOffset=" << heightOffset << "\n";
}

// A spawn point put down or taken away changes the map's landing list.
void KRTerrainModificationSystem::rebuildLandingsAround(std::uint16_t before, int after)
{
    if (before == spawnPointObject || after == spawnPointObject) m_map->rebuildLandings();
}

const KRTerrainModificationSystem::ObjectDelta* KRTerrainModificationSystem::getObjectDelta(int x, int z) const
{
    if (!inside(x, z)) return nullptr;
    const auto entry = objectModifications.find(cellIndex(x, z));
    return entry != objectModifications.end() ? &entry->second : nullptr;
}

void KRTerrainModificationSystem::modifyWater(int x, int z, int waterIndex)
{
    if (!inside(x, z)) return;
    const int index = cellIndex(x, z);
    auto [entry, created] = waterModifications.try_emplace(index);
    if (created) entry->second.originalIndex = m_map->getWaterAt(index);
    entry->second.waterIndex = static_cast<std::int16_t>(waterIndex & 0xFFFF);
    m_modified = true;
}

void KRTerrainModificationSystem::markChunkDirty(int x, int z)
{
    const ChunkKey chunk{x / m_chunkSize, z / m_chunkSize};
    m_dirtyChunks.insert(chunk);
    if (chunkDirtyListener) chunkDirtyListener(chunk.first, chunk.second);
}

void KRTerrainModificationSystem::markAdjacentChunksDirty(int x, int z)
{
    const int cx = x / m_chunkSize, cz = z / m_chunkSize;
    const int last = m_chunkSize - 1;
    const bool west = x % m_chunkSize == 0 && cx >= 1, east = x % m_chunkSize == last;
    const bool north = z % m_chunkSize == 0 && cz >= 1, south = z % m_chunkSize == last;
    const auto add = [this, cx, cz](bool when, int dx, int dz) {
        if (when) m_dirtyChunks.insert({cx + dx, cz + dz});
    };
    add(west, -1, 0);
    add(east, 1, 0);
    add(north, 0, -1);
    add(south, 0, 1);
    add(west && north, -1, -1);
    add(east && north, 1, -1);
    add(west && south, -1, 1);
    add(east && south, 1, 1);
}

std::set<KRTerrainModificationSystem::ChunkKey> KRTerrainModificationSystem::consumeDirtyChunks()
{
    return std::exchange(m_dirtyChunks, {});
}

void KRTerrainModificationSystem::applyToMapData()
{
    if (!m_map) {
        std::cout << "[TerrainMod] Cannot apply to map data: no map bound\n";
        return;
    }
    if (heightModifications.empty() && textureModifications.empty()) {
        std::cout << "[TerrainMod] No modifications to apply\n";
        return;
    }
    for (const auto& [index, entry] : heightModifications) {
        m_map->setRawHeightAt(index, static_cast<std::uint8_t>(std::clamp(entry.original + entry.delta, 0, 255)));
    }
    for (const auto& [index, entry] : textureModifications) {
        if (entry.textureA >= 0) m_map->setTextureIDAt(index, entry.textureA);
        if (entry.textureB >= 0) m_map->setSecondaryTextureIDAt(index, entry.textureB);
        if (entry.direction >= 0) m_map->setTextureDirectionAt(index, entry.direction);
    }
    if (!heightModifications.empty()) {
        std::cout << "[TerrainMod] Applied " << heightModifications.size() << " height modifications to map data\n";
    }
    if (!textureModifications.empty()) {
        std::cout << "[TerrainMod] Applied " << textureModifications.size() << " texture modifications to map data\n";
    }
}

void KRTerrainModificationSystem::applyObjectModifications()
{
    if (!m_map) {
        std::cout << "[TerrainMod] Cannot apply object modifications: no map bound\n";
        return;
    }
    if (objectModifications.empty()) return;
    for (const auto& [index, entry] : objectModifications) {
        const int x = index % m_mapWidth, z = index / m_mapWidth;
        if (entry.objectIndex == -2) m_map->clearObjectAt(x, z);
        if (entry.objectIndex >= 0) m_map->setObjectAt(x, z, static_cast<std::uint16_t>(entry.objectIndex));
    }
    std::cout << "[TerrainMod] Applied " << objectModifications.size() << " object modifications to map data\n";
}

void KRTerrainModificationSystem::clear()
{
    if (m_mapWidth > 0) {   // without a bound map no chunk can be named
        for (const auto& [index, entry] : heightModifications) {
            markChunkDirty(index % m_mapWidth, index / m_mapWidth);
            markAdjacentChunksDirty(index % m_mapWidth, index / m_mapWidth);
        }
        for (const auto& [index, entry] : textureModifications) markChunkDirty(index % m_mapWidth, index / m_mapWidth);
    }
    heightModifications.clear();
    textureModifications.clear();
    m_modified = false;
}
