// Trophy slots and the editor's custom water bodies. Bodies are registered in the resource
// file's water list so that cells can name them by water index like the map's own bodies.
#include "world/KRTerrainModificationSystem.h"

#include "legacy/assets/V2MapRscFile.h"

#include <algorithm>
#include <iostream>

void KRTerrainModificationSystem::addTrophySlot(const TrophySlotData& slot)
{
    const auto same = std::find_if(trophySlots.begin(), trophySlots.end(),
                                   [&slot](const TrophySlotData& s) { return s.x == slot.x && s.z == slot.z; });
    if (same != trophySlots.end()) {
        *same = slot;
        std::cout << "[TerrainMod] Updated trophy slot at ";
    } else {
        trophySlots.push_back(slot);
        std::cout << "[TerrainMod] Added trophy slot at ";
    }
    std::cout << slot.x << "," << slot.z << " rotation=" << slot.rotation << "\n";
    m_modified = true;
}

void KRTerrainModificationSystem::removeTrophySlot(int x, int z)
{
    const auto removed = std::erase_if(trophySlots, [x, z](const TrophySlotData& s) { return s.x == x && s.z == z; });
    if (removed == 0) return;
    m_modified = true;
    std::cout << "[TerrainMod] Removed trophy slot at " << x << "," << z << "\n";
}

bool KRTerrainModificationSystem::hasTrophySlotAt(int x, int z) const
{
    return getTrophySlotAt(x, z).has_value();
}

std::optional<KRTerrainModificationSystem::TrophySlotData> KRTerrainModificationSystem::getTrophySlotAt(int x,
                                                                                                        int z) const
{
    for (const TrophySlotData& slot : trophySlots) {
        if (slot.x == x && slot.z == z) return slot;
    }
    return std::nullopt;
}

int KRTerrainModificationSystem::addCustomWaterEntity(const CustomWaterEntity& body)
{
    const int index = static_cast<int>(customWaterEntities.size());
    CustomWaterEntity& added = customWaterEntities.emplace_back(body);
    if (added.name.empty()) added.name = "Water " + std::to_string(index);
    registerCustomWaterWithRsc(added);
    m_modified = true;
    std::cout << "[TerrainMod] Added custom water entity [" << index << "]: " << added.name
              << " (RSC index: " << added.rscIndex << ")\n";
    return index;
}

// An update keeps the body's resource record: the record is matched on texture and level, which
// cells already painted with the body refer to by index.
void KRTerrainModificationSystem::updateCustomWaterEntity(int index, const CustomWaterEntity& body)
{
    if (index < 0 || index >= static_cast<int>(customWaterEntities.size())) {
        std::cout << "[TerrainMod] Invalid custom water entity index: " << index << "\n";
        return;
    }
    CustomWaterEntity& stored = customWaterEntities[static_cast<std::size_t>(index)];
    const std::int32_t rscIndex = stored.rscIndex;
    stored = body;
    stored.rscIndex = rscIndex;
    m_modified = true;
    std::cout << "[TerrainMod] Updated custom water entity [" << index << "]\n";
}

// The body's resource record stays in the resource file's list.
void KRTerrainModificationSystem::removeCustomWaterEntity(int index)
{
    if (index < 0 || index >= static_cast<int>(customWaterEntities.size())) {
        std::cout << "[TerrainMod] Invalid custom water entity index for removal: " << index << "\n";
        return;
    }
    customWaterEntities.erase(customWaterEntities.begin() + index);
    m_modified = true;
    std::cout << "[TerrainMod] Removed custom water entity [" << index << "]\n";
}

std::optional<KRTerrainModificationSystem::CustomWaterEntity>
KRTerrainModificationSystem::getCustomWaterEntity(int index) const
{
    if (index < 0 || index >= static_cast<int>(customWaterEntities.size())) return std::nullopt;
    return customWaterEntities[static_cast<std::size_t>(index)];
}

void KRTerrainModificationSystem::registerCustomWaterWithRsc(CustomWaterEntity& body)
{
    if (!m_rsc) return;
    const KRWaterEntity record{body.textureId, body.waterLevel, body.transparency,
                               body.fogR + body.fogG * 256 + body.fogB * 65536};
    const int existing = m_rsc->findMatchingWater(record);
    if (existing >= 0) {
        body.rscIndex = existing;
        std::cout << "[TerrainMod] Custom water '" << body.name << "' matches existing RSC water index " << existing
                  << "\n";
        return;
    }
    m_rsc->registerDynamicWater(record);
    body.rscIndex = m_rsc->findMatchingWater(record);
    std::cout << "[TerrainMod] Registered custom water '" << body.name << "' with RSC at index " << body.rscIndex
              << "\n";
}
