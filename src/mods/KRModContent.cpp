#include "mods/KRModContent.h"

namespace {

template <typename T>
void appendList(std::vector<T>& into, std::vector<T>&& from) {
    into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

template <typename Map>
void replaceEntries(Map& into, Map&& from) {
    for (auto& [key, value] : from)
        into.insert_or_assign(key, std::move(value));
}

void appendMetadata(KRModMapMetadata& into, KRModMapMetadata&& from) {
    replaceEntries(into.spawnGroups, std::move(from.spawnGroups));
    replaceEntries(into.prices, std::move(from.prices));
    replaceEntries(into.unlockRanks, std::move(from.unlockRanks));
    replaceEntries(into.lockedImages, std::move(from.lockedImages));
    into.hiddenMaps.merge(from.hiddenMaps);
    replaceEntries(into.menus, std::move(from.menus));
    appendList(into.missionMaps, std::move(from.missionMaps));
    replaceEntries(into.lockTexts, std::move(from.lockTexts));
    appendList(into.lockedMaps, std::move(from.lockedMaps));
    replaceEntries(into.menuOrders, std::move(from.menuOrders));
}

} // namespace

void KRModContent::append(KRModContent&& mod) {
    appendList(spawns, std::move(mod.spawns));
    appendList(spawnGroups, std::move(mod.spawnGroups));
    appendList(licenses, std::move(mod.licenses));
    appendList(missions, std::move(mod.missions));
    appendList(hostPresets, std::move(mod.hostPresets));
    appendList(modSettings, std::move(mod.modSettings));
    appendList(clientScripts, std::move(mod.clientScripts));
    appendList(materialOverrides, std::move(mod.materialOverrides));
    appendList(spawnPatches, std::move(mod.spawnPatches));
    appendList(weaponPatches, std::move(mod.weaponPatches));
    appendList(mapPatches, std::move(mod.mapPatches));
    declaredMapKeys.merge(mod.declaredMapKeys);
    appendList(spawnVariants, std::move(mod.spawnVariants));
    appendList(equipmentOverrides, std::move(mod.equipmentOverrides));
    replaceEntries(playerModels, std::move(mod.playerModels));
    if (mod.canonicalPlayerModel)
        canonicalPlayerModel = std::move(mod.canonicalPlayerModel);
    appendList(avatars, std::move(mod.avatars));
    replaceEntries(weapons, std::move(mod.weapons));
    appendList(mapFolders, std::move(mod.mapFolders));
    appendMetadata(metadata, std::move(mod.metadata));
    appendList(mapRoots, std::move(mod.mapRoots));
    appendList(advancementTracks, std::move(mod.advancementTracks));
    replaceEntries(startingCredits, std::move(mod.startingCredits));
    appendList(selectionOverrides, std::move(mod.selectionOverrides));
    appendList(selectionUIs, std::move(mod.selectionUIs));
    appendList(hunterSwimming, std::move(mod.hunterSwimming));
    appendList(hunterMovement, std::move(mod.hunterMovement));
    appendList(cinematics, std::move(mod.cinematics));
    appendList(hunterArchetypes, std::move(mod.hunterArchetypes));
    replaceEntries(mapHunters, std::move(mod.mapHunters));
    replaceEntries(mapWeather, std::move(mod.mapWeather));
    replaceEntries(mapHdTerrainTextures, std::move(mod.mapHdTerrainTextures));
    replaceEntries(mapStructures, std::move(mod.mapStructures));
    replaceEntries(mapTerrainModifications, std::move(mod.mapTerrainModifications));
    replaceEntries(mapDynamicGrass, std::move(mod.mapDynamicGrass));
    for (auto& [key, table] : mod.mapObjectOverrides) {
        for (auto& [index, override] : table)
            mapObjectOverrides[key][index].merge(override);
    }
}

bool KRModContent::nothingToMerge() const {
    return spawns.empty() && spawnGroups.empty() && licenses.empty() && missions.empty() && hostPresets.empty() &&
           materialOverrides.empty() && spawnPatches.empty() && spawnVariants.empty() && weaponPatches.empty() &&
           equipmentOverrides.empty() && advancementTracks.empty() && selectionOverrides.empty() &&
           selectionUIs.empty() && hunterSwimming.empty() && hunterMovement.empty() && cinematics.empty() &&
           modSettings.empty() && clientScripts.empty() && avatars.empty() && hunterArchetypes.empty() &&
           weapons.empty() && startingCredits.empty() && playerModels.empty();
}
