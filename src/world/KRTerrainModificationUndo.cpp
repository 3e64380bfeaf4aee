// Undo and redo of the modification overlay: whole copies of the edit state. A restore writes
// the restored state into the map data (heights, textures, NOWAY flags, objects and water) and
// returns every cell that only the replaced state listed to what the map held before the edit,
// so the map never keeps an undone edit that a save would no longer record.
#include "world/KRTerrainModificationSystem.h"

#include "legacy/assets/V2MapFile.h"

#include <iostream>

namespace {

constexpr std::uint16_t kNoObjectOnCell = 65535;

template <typename Map>
bool listed(const Map& entries, std::int32_t index)
{
    return entries.find(index) != entries.end();
}

} // namespace

KRTerrainModificationSystem::UndoState KRTerrainModificationSystem::snapshot() const
{
    return {heightModifications, textureModifications, flagModifications, waterModifications,
            objectModifications, trophySlots, customWaterEntities};
}

// Every edit of an editing session follows a snapshot, so the map still holds its own values
// (and those of a loaded file) when the first one is taken.
void KRTerrainModificationSystem::rememberPristineMap()
{
    if (!m_map || !m_pristine.empty()) return;
    m_pristine.resize(static_cast<std::size_t>(m_mapWidth) * static_cast<std::size_t>(m_mapHeight));
    for (std::size_t index = 0; index < m_pristine.size(); ++index) {
        const int cell = static_cast<int>(index);
        m_pristine[index] = {static_cast<std::int16_t>(m_map->getTextureIDAt(cell)),
                             static_cast<std::int16_t>(m_map->getSecondaryTextureIDAt(cell)),
                             static_cast<std::int8_t>(m_map->getTextureDirectionAt(cell)), m_map->isNoWayAt(cell),
                             m_map->getObjectAt(cell)};
    }
}

void KRTerrainModificationSystem::pushUndoState()
{
    rememberPristineMap();
    undoStack.push_back(snapshot());
    redoStack.clear();
    while (undoStack.size() > maxUndoStates) undoStack.erase(undoStack.begin());
    std::cout << "[TerrainMod] Pushed undo state. Stack size: " << undoStack.size() << "\n";
}

bool KRTerrainModificationSystem::undo()
{
    if (undoStack.empty()) {
        std::cout << "[TerrainMod] Nothing to undo\n";
        return false;
    }
    UndoState state = std::move(undoStack.back());
    undoStack.pop_back();
    redoStack.push_back(snapshot());
    restore(std::move(state));
    std::cout << "[TerrainMod] Undo performed. Undo stack: " << undoStack.size()
              << ", Redo stack: " << redoStack.size() << "\n";
    return true;
}

bool KRTerrainModificationSystem::redo()
{
    if (redoStack.empty()) {
        std::cout << "[TerrainMod] Nothing to redo\n";
        return false;
    }
    UndoState state = std::move(redoStack.back());
    redoStack.pop_back();
    undoStack.push_back(snapshot());
    restore(std::move(state));
    std::cout << "[TerrainMod] Redo performed. Undo stack: " << undoStack.size()
              << ", Redo stack: " << redoStack.size() << "\n";
    return true;
}

void KRTerrainModificationSystem::restore(UndoState&& state)
{
    UndoState replaced{std::move(heightModifications), std::move(textureModifications),
                       std::move(flagModifications),   std::move(waterModifications),
                       std::move(objectModifications), std::move(trophySlots),
                       std::move(customWaterEntities)};
    heightModifications = std::move(state.heightModifications);
    textureModifications = std::move(state.textureModifications);
    flagModifications = std::move(state.flagModifications);
    waterModifications = std::move(state.waterModifications);
    objectModifications = std::move(state.objectModifications);
    trophySlots = std::move(state.trophySlots);
    customWaterEntities = std::move(state.customWaterEntities);
    markRestoredCells(replaced);
    if (m_map) {
        revertCellsOnlyIn(replaced);
        applyToMapData();
        reapplyFlagsAndWater();
        applyObjectModifications();
        m_map->rebuildLandings();
    }
    m_modified = true;
}

// Every cell either state lists in heights or textures, with the neighbouring chunks of cells on
// chunk borders.
void KRTerrainModificationSystem::markRestoredCells(const UndoState& replaced)
{
    if (m_mapWidth <= 0) return;
    std::set<std::int32_t> cells;
    const auto collect = [&cells](const auto& entries) {
        for (const auto& entry : entries) cells.insert(entry.first);
    };
    collect(heightModifications);
    collect(replaced.heightModifications);
    collect(textureModifications);
    collect(replaced.textureModifications);
    for (std::int32_t index : cells) {
        markChunkDirty(index % m_mapWidth, index / m_mapWidth);
        markAdjacentChunksDirty(index % m_mapWidth, index / m_mapWidth);
    }
}

void KRTerrainModificationSystem::revertCellsOnlyIn(const UndoState& replaced)
{
    for (const auto& [index, entry] : replaced.heightModifications) {
        if (!listed(heightModifications, index)) m_map->setRawHeightAt(index, entry.original);
    }
    for (const auto& [index, entry] : replaced.textureModifications) {
        if (listed(textureModifications, index) || !pristineAt(index)) continue;
        const PristineCell& pristine = *pristineAt(index);
        m_map->setTextureIDAt(index, pristine.textureA);
        m_map->setSecondaryTextureIDAt(index, pristine.textureB);
        m_map->setTextureDirectionAt(index, pristine.direction);
    }
    for (const auto& [index, entry] : replaced.waterModifications) {
        if (!listed(waterModifications, index) && entry.waterIndex >= 0) writeWaterIndex(index, entry.originalIndex);
    }
    for (const auto& [index, entry] : replaced.objectModifications) {
        if (listed(objectModifications, index)) continue;
        const int x = index % m_mapWidth, z = index / m_mapWidth;
        if (entry.originalIndex < 0) {
            m_map->clearObjectAt(x, z);
        } else {
            m_map->setObjectAt(x, z, static_cast<std::uint16_t>(entry.originalIndex));
        }
    }
    for (const auto& [index, entry] : replaced.flagModifications) {
        if (listed(flagModifications, index) || !pristineAt(index)) continue;
        const PristineCell& pristine = *pristineAt(index);
        const int x = index % m_mapWidth, z = index / m_mapWidth;
        if (entry.noway != 0) m_map->setNoWayAt(x, z, pristine.noway);
        if (entry.object == 0) continue;
        if (pristine.object == kNoObjectOnCell) {
            m_map->clearObjectAt(x, z);
        } else {
            m_map->setObjectAt(x, z, pristine.object);
        }
    }
}

const KRTerrainModificationSystem::PristineCell* KRTerrainModificationSystem::pristineAt(std::int32_t index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_pristine.size() ? &m_pristine[static_cast<std::size_t>(index)]
                                                                            : nullptr;
}

void KRTerrainModificationSystem::reapplyFlagsAndWater()
{
    for (const auto& [index, entry] : flagModifications) {
        const int x = index % m_mapWidth, z = index / m_mapWidth;
        if (entry.noway != 0) m_map->setNoWayAt(x, z, entry.noway > 0);
        if (entry.object >= 1) m_map->setObjectAt(x, z, static_cast<std::uint16_t>(entry.object - 1));
        if (entry.object < 0) m_map->clearObjectAt(x, z);
    }
    for (const auto& [index, entry] : waterModifications) {
        if (entry.waterIndex >= 0) writeWaterIndex(index, entry.waterIndex);
    }
}

// First-game maps keep their water in the resource file's areas: their cells take no index.
void KRTerrainModificationSystem::writeWaterIndex(int index, int waterIndex)
{
    if (!m_map->isV1()) m_map->setWaterIndexAt(index % m_mapWidth, index / m_mapWidth, waterIndex);
}
