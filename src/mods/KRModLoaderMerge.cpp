// Merging what the mods declare into a configuration freshly loaded from its base files.
#include "mods/KRModLoader.h"

#include "config/KRGameConfiguration.h"
#include "hud/core/KRPlayerProfile.h"
#include "resources/KRCanonicalContent.h"
#include "resources/KRPathText.h"

#include <iostream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using WeaponConfig = KRModLoader::WeaponConfig;

bool isProvider(const std::string& modFolder) {
    return KRCanonicalContent::instance().isProvider(modFolder);
}

std::string lastComponent(const std::string& path) {
    return fs::path(path).filename().string();
}

// Appends the records whose key the list does not hold yet; logs the skipped ones.
template <typename Record, typename Key>
void appendUnique(std::vector<Record>& into, const std::vector<Record>& from, Key key, const std::string& warning,
                  const std::set<std::string>& silent = {}) {
    for (const Record& record : from) {
        const std::string& id = key(record);
        if (std::any_of(into.begin(), into.end(), [&](const Record& r) { return key(r) == id; })) {
            if (!silent.count(id))
                std::cout << "[ModLoader] Warning: " << warning << " '" << id << "' already exists, skipping\n";
            continue;
        }
        into.push_back(record);
    }
}

std::int32_t nextHuntableIndex(const std::vector<ConfigSpawn>& spawns, std::int32_t floor) {
    std::int32_t next = floor;
    for (const ConfigSpawn& spawn : spawns)
        next = std::max(next, spawn.huntableIndex + 1);
    return next;
}

ConfigSpawn* findSpawn(std::vector<ConfigSpawn>& spawns, const std::string& spawnId) {
    auto found = std::find_if(spawns.begin(), spawns.end(), [&](const ConfigSpawn& s) { return s.spawnId == spawnId; });
    return found != spawns.end() ? &*found : nullptr;
}

// The first weapon with the id, in slot order.
std::pair<std::int32_t, std::size_t> findWeapon(const KRGameConfiguration::WeaponSlots& slots, const std::string& id,
                                                bool& found) {
    for (const auto& [slot, weapons] : slots) {
        for (std::size_t i = 0; i < weapons.size(); ++i) {
            if (weapons[i].weaponId == id) {
                found = true;
                return {slot, i};
            }
        }
    }
    found = false;
    return {0, 0};
}

void resolveSidecarsOf(ConfigSpawn& spawn, const KRPathUtilities::SidecarOverrides& given) {
    spawn.sidecars = KRPathUtilities::resolveSidecarPaths(spawn.file, given);
    spawn.json["hdMaterials"] = KRPathUtilities::sidecarPathsToJson(spawn.sidecars);
    spawn.sidecarModel = spawn.file;
}

} // namespace

void KRModLoader::mergeIntoConfig(KRGameConfiguration& config) const {
    mergeAddOns(config);
    if (content.nothingToMerge())
        return;
    std::cout << "[ModLoader] Merging mod content into config...\n";
    const bool networkClient = config.multiplayer.isClient();
    mergeCopiedLists(config);
    mergeProfilesAndAvatars(config);
    mergeEquipment(config);
    mergeNamedRecords(config, networkClient);
    mergeSpawns(config, networkClient);
    mergeArchetypes(config, networkClient);
    if (!networkClient) {
        applySpawnPatches(config);
        deriveSpawnVariants(config);
    }
    const std::vector<ConfigMaterialOverride> pending = applySpawnMaterials(config);
    reresolveMovedMaterials(config);
    mergeWeapons(config);
    applyWeaponPatches(config);
    applyWeaponMaterials(config, pending);
    shareRifleWorldModel(config);
}

void KRModLoader::mergeAddOns(KRGameConfiguration& config) const {
    config.addOnMods.clear();
    config.allModeOnlyAddOns.clear();
    for (const KRModInfo& mod : mods) {
        if (!mod.loaded || mod.ownLoadMode || mod.canonicalProvider)
            continue;
        const std::string name = lastComponent(mod.path);
        config.addOnMods.insert(name);
        if (mod.allModeOnly)
            config.allModeOnlyAddOns.insert(name);
    }
    auto logSet = [](const char* text, const std::set<std::string>& names) {
        if (names.empty())
            return;
        std::cout << text;
        for (const std::string& name : names)
            std::cout << ' ' << name;
        std::cout << '\n';
    };
    logSet("[ModLoader] Add-on mods (no load mode of their own; apply to the selection they name):", config.addOnMods);
    logSet("[ModLoader] (All)-only add-ons (in neither classic game; unlocked in (All) from the start):",
           config.allModeOnlyAddOns);
}

void KRModLoader::mergeCopiedLists(KRGameConfiguration& config) const {
    config.modSelectionUI = content.selectionUIs;
    config.hunterSwimmingRules = content.hunterSwimming;
    config.hunterMovementRules = content.hunterMovement;
    config.openingCinematics = content.cinematics;
    config.modSettings = content.modSettings;
    config.clientScripts = content.clientScripts;
    config.selectionOverrides = content.selectionOverrides;
    if (!config.selectionOverrides.empty())
        std::cout << "[ModLoader] Merged " << config.selectionOverrides.size() << " selection override(s)\n";
    if (!content.advancementTracks.empty()) {
        for (const KRAdvancementTrack& track : content.advancementTracks) {
            auto same = std::find_if(config.advancementTracks.begin(), config.advancementTracks.end(),
                                     [&](const KRAdvancementTrack& t) { return t.source == track.source; });
            if (same != config.advancementTracks.end())
                *same = track;
            else
                config.advancementTracks.push_back(track);
            KRPlayerProfile::setModStartingScore(track.source, track.startingScore);
            for (const std::string& group : track.groups)
                KRPlayerProfile::setModStartingScore(group, track.startingScore);
        }
        std::cout << "[ModLoader] Merged " << content.advancementTracks.size() << " advancement track(s)\n";
    }
    for (const auto& [modFolder, credits] : content.startingCredits)
        KRPlayerProfile::setModStartingScore(modFolder, credits);
}

void KRModLoader::mergeProfilesAndAvatars(KRGameConfiguration& config) const {
    if (!content.playerModels.empty()) {
        config.setContentPlayerModels(content.playerModels, content.canonicalPlayerModel.value_or(""));
        for (const auto& [modFolder, model] : content.playerModels)
            std::cout << "[ModLoader] Player avatar model while playing " << modFolder << ": " << model << '\n';
        std::cout << "[ModLoader] Player avatar model for canonical play: " << config.playerModelFor("") << '\n';
    }
    config.setContentAvatars(content.avatars);
    if (!content.avatars.empty())
        std::cout << "[ModLoader] " << content.avatars.size() << " online avatar(s) declared\n";
}

void KRModLoader::mergeEquipment(KRGameConfiguration& config) const {
    config.equipmentOverrides = content.equipmentOverrides;
    for (ConfigEquipmentOverride& override : config.equipmentOverrides) {
        auto mod = std::find_if(mods.begin(), mods.end(),
                                [&](const KRModInfo& m) { return lastComponent(m.path) == override.modFolder; });
        override.ownLoadMode = mod != mods.end() && mod->ownLoadMode && !mod->canonicalProvider;
    }
    if (!config.equipmentOverrides.empty())
        std::cout << "[ModLoader] Merged " << config.equipmentOverrides.size() << " equipment override(s)\n";
    config.applyEquipmentOverridesForMode(config.contentLoadMode, config.playerProfile.selectedMods, "");
}

void KRModLoader::mergeNamedRecords(KRGameConfiguration& config, bool networkClient) const {
    if (!content.spawnGroups.empty()) {
        appendUnique(config.spawnGroups, content.spawnGroups, [](const SpawnGroup& g) -> const std::string& { return g.name; },
                     "Spawn group", {"v1", "v2"});
        std::cout << "[ModLoader] Merged " << content.spawnGroups.size() << " spawn group(s)\n";
    }
    if (!content.licenses.empty()) {
        appendUnique(config.licenses, content.licenses, [](const ConfigLicense& l) -> const std::string& { return l.id; },
                     "License");
        std::cout << "[ModLoader] Merged " << content.licenses.size() << " license(s)\n";
    }
    if (networkClient)
        return;
    if (!content.missions.empty()) {
        appendUnique(config.missions, content.missions, [](const ConfigMission& m) -> const std::string& { return m.id; },
                     "Mission");
        std::cout << "[ModLoader] Merged " << content.missions.size() << " mission(s)\n";
    }
    appendUnique(config.hostPresets, content.hostPresets,
                 [](const KRHostSessionPreset& p) -> const std::string& { return p.id; }, "Host preset");
}

void KRModLoader::mergeSpawns(KRGameConfiguration& config, bool networkClient) const {
    if (content.spawns.empty())
        return;
    if (networkClient) {
        std::cout << "[ModLoader] Skipped " << content.spawns.size() << " spawn(s) (network client)\n";
        return;
    }
    std::int32_t nextIndex = nextHuntableIndex(config.spawns, std::int32_t(config.spawns.size()));
    int replaced = 0;
    for (ConfigSpawn spawn : content.spawns) {
        if (isProvider(spawn.modFolder)) {
            auto base = std::find_if(config.spawns.begin(), config.spawns.end(), [&](const ConfigSpawn& s) {
                return s.spawnId == spawn.spawnId && (s.modFolder.empty() || s.modFolder == spawn.modFolder);
            });
            if (base != config.spawns.end()) {
                spawn.huntableIndex = base->huntableIndex;
                *base = std::move(spawn);
                ++replaced;
                continue;
            }
        }
        if (spawn.huntable && spawn.huntableIndex >= 0)
            spawn.huntableIndex = nextIndex++;
        config.spawns.push_back(std::move(spawn));
    }
    std::cout << "[ModLoader] Merged " << content.spawns.size() << " spawn(s)";
    if (replaced > 0)
        std::cout << " (" << replaced << " replaced base-config copies)";
    std::cout << '\n';
}

void KRModLoader::mergeArchetypes(KRGameConfiguration& config, bool networkClient) const {
    if (content.hunterArchetypes.empty())
        return;
    if (networkClient) {
        std::cout << "[ModLoader] Skipped " << content.hunterArchetypes.size() << " hunter archetype(s) (network client)\n";
        return;
    }
    KRHunterConfig::mergeArchetypes(config.hunterArchetypes, content.hunterArchetypes);
    std::cout << "[ModLoader] Merged " << content.hunterArchetypes.size() << " hunter archetype(s); "
              << config.hunterArchetypes.size() << " total\n";
}

void KRModLoader::applySpawnPatches(KRGameConfiguration& config) const {
    if (content.spawnPatches.empty())
        return;
    int applied = 0;
    for (const ConfigSpawnOverride& patch : content.spawnPatches) {
        ConfigSpawn* spawn = findSpawn(config.spawns, patch.target);
        if (!spawn) {
            std::cout << "[ModLoader] Warning: override target '" << patch.target << "' (from " << krQuoted(patch.modPath)
                      << ") not found \xe2\x80\x94 no spawn has that spawnId\n";
            continue;
        }
        json patched = spawn->json;
        patched.merge_patch(patch.patch);
        try {
            const fs::path folder = spawn->modFolder.empty() ? fs::path(config.basePath) : fs::path(spawn->modFolder);
            ConfigSpawn result = parseModSpawn(patched, folder, std::max(spawn->modIndex, 0));
            result.spawnId = spawn->spawnId;
            result.huntableIndex = spawn->huntableIndex;
            result.modFolder = spawn->modFolder;
            result.modIndex = spawn->modIndex;
            *spawn = std::move(result);
            ++applied;
            std::cout << "[ModLoader] Spawn '" << patch.target << "' patched by " << lastComponent(patch.modPath) << '\n';
        } catch (const std::exception& failure) {
            std::cout << "[ModLoader] Warning: override of '" << patch.target << "' from " << krQuoted(patch.modPath)
                      << " failed to parse: " << failure.what() << '\n';
        }
    }
    std::cout << "[ModLoader] Applied " << applied << " spawn override(s)\n";
}

void KRModLoader::deriveSpawnVariants(KRGameConfiguration& config) const {
    if (content.spawnVariants.empty())
        return;
    std::int32_t nextIndex = nextHuntableIndex(config.spawns, 0);
    int derived = 0;
    for (const ConfigSpawnVariant& variant : content.spawnVariants) {
        const ConfigSpawn* base = findSpawn(config.spawns, variant.base);
        if (!base) {
            std::cout << "[ModLoader] Warning: variant base '" << variant.base << "' (from " << krQuoted(variant.modPath)
                      << ") not found - no spawn has that spawnId\n";
            continue;
        }
        json patched = base->json;
        patched.merge_patch(variant.patch);
        if (variant.patch.is_object() && variant.patch.contains("file") && !variant.patch.contains("hdMaterials"))
            patched.erase("hdMaterials");
        try {
            ConfigSpawn spawn = parseModSpawn(patched, variant.modPath, variant.index);
            if (spawn.spawnId == variant.base) {
                std::cout << "[ModLoader] Warning: variant of '" << variant.base << "' from " << krQuoted(variant.modPath)
                          << " resolves to the same id - give it its own attachAI.args.name\n";
                continue;
            }
            if (spawn.huntable && spawn.huntableIndex >= 0)
                spawn.huntableIndex = nextIndex++;
            spawn.json["basedOn"] = variant.base;
            std::cout << "[ModLoader] Spawn '" << spawn.spawnId << "' derived from '" << variant.base << "'\n";
            config.spawns.push_back(std::move(spawn));
            ++derived;
        } catch (const std::exception& failure) {
            std::cout << "[ModLoader] Warning: variant of '" << variant.base << "' from " << krQuoted(variant.modPath)
                      << " failed to parse: " << failure.what() << '\n';
        }
    }
    std::cout << "[ModLoader] Derived " << derived << " spawn variant(s)\n";
}

std::vector<ConfigMaterialOverride> KRModLoader::applySpawnMaterials(KRGameConfiguration& config) const {
    std::vector<ConfigMaterialOverride> pending;
    if (content.materialOverrides.empty())
        return pending;
    int applied = 0;
    for (const ConfigMaterialOverride& override : content.materialOverrides) {
        if (!override.model.empty())
            continue;
        ConfigSpawn* spawn = findSpawn(config.spawns, override.target);
        if (!spawn) {
            pending.push_back(override);
            continue;
        }
        if (override.sidecars.any())
            resolveSidecarsOf(*spawn, override.sidecars);
        if (override.stance) {
            spawn->stance = override.stance;
            spawn->json["stance"] = *override.stance;
        }
        ++applied;
    }
    std::cout << "[ModLoader] Applied " << applied << " material override(s)\n";
    return pending;
}

void KRModLoader::reresolveMovedMaterials(KRGameConfiguration& config) const {
    int count = 0;
    for (ConfigSpawn& spawn : config.spawns) {
        if (spawn.file.empty() || spawn.file == spawn.sidecarModel)
            continue;
        const bool hadMaps = spawn.sidecars.any();
        resolveSidecarsOf(spawn, {});
        if (hadMaps) {
            std::cout << "[ModLoader] \"" << spawn.spawnId
                      << "\" carries material maps chosen for a different model; re-resolved against " << spawn.file << '\n';
            ++count;
        }
    }
    if (count > 0)
        std::cout << "[ModLoader] Re-resolved material maps for " << count << " spawn(s) whose model had changed\n";
}

void KRModLoader::mergeWeapons(KRGameConfiguration& config) const {
    if (content.weapons.empty())
        return;
    int merged = 0;
    int replaced = 0;
    for (const auto& [id, weapon] : content.weapons) {
        bool exists = false;
        findWeapon(config.weaponSlots, id, exists);
        if (!exists) {
            config.weaponSlots[weapon.weaponSlot].push_back(weapon);
            ++merged;
            continue;
        }
        if (!isProvider(weapon.sourceName)) {
            std::cout << "[ModLoader] Warning: Weapon '" << id << "' already exists, skipping\n";
            continue;
        }
        for (auto& [slot, weapons] : config.weaponSlots) {
            for (WeaponConfig& existing : weapons) {
                if (existing.weaponId == id && existing.sourceName.empty()) {
                    existing = weapon;
                    ++replaced;
                }
            }
        }
    }
    std::cout << "[ModLoader] Merged " << merged << " weapon(s)";
    if (replaced > 0)
        std::cout << " (" << replaced << " replaced base-config copies)";
    std::cout << '\n';
}

void KRModLoader::applyWeaponPatches(KRGameConfiguration& config) const {
    if (content.weaponPatches.empty())
        return;
    int applied = 0;
    for (const ConfigWeaponOverride& patch : content.weaponPatches) {
        const std::string patcher = lastComponent(patch.modPath);
        bool found = false;
        const auto [slot, index] = findWeapon(config.weaponSlots, patch.target, found);
        if (!found) {
            std::cout << "[ModLoader] Warning: weapon patch target '" << patch.target << "' (from " << patcher
                      << ") not found \xe2\x80\x94 no weapon has that id\n";
            continue;
        }
        const WeaponConfig old = config.weaponSlots[slot][index];
        if (!old.sourceJson.is_object()) {
            std::cout << "[ModLoader] Warning: weapon '" << patch.target << "' (from " << patcher
                      << ") cannot be patched \xe2\x80\x94 it was not read from a weapons entry\n";
            continue;
        }
        json patched = old.sourceJson;
        patched.merge_patch(patch.patch);
        try {
            const fs::path folder = old.sourceName.empty() ? fs::path(basePath) : getModsDirectory() / old.sourceName;
            WeaponConfig result = parseModWeapon(patched, old.weaponName, folder);
            result.weaponId = old.weaponId;
            result.weaponName = old.weaponName;
            result.sourceName = old.sourceName;
            result.sourceJson = patched;
            // The mod reader takes no "hdMaterials", so the weapon keeps the maps it had, or
            // those found beside its new model when the patch changed the model.
            result.hdMaterials = result.file == old.file ? old.hdMaterials
                                                         : KRPathUtilities::resolveSidecarPaths(result.file, {});
            if (result.weaponSlot == old.weaponSlot) {
                config.weaponSlots[slot][index] = std::move(result);
            } else {
                auto& oldList = config.weaponSlots[slot];
                oldList.erase(oldList.begin() + std::ptrdiff_t(index));
                const std::int32_t newSlot = result.weaponSlot;
                config.weaponSlots[newSlot].push_back(std::move(result));
                std::cout << "[ModLoader] Weapon '" << patch.target << "' moved from slot " << old.weaponSlot
                          << " to slot " << newSlot << '\n';
            }
            ++applied;
            std::cout << "[ModLoader] Weapon '" << patch.target << "' patched by " << patcher << '\n';
        } catch (const std::exception& failure) {
            std::cout << "[ModLoader] Warning: weapon patch of '" << patch.target << "' from " << patcher
                      << " failed to parse: " << failure.what() << '\n';
        }
    }
    std::cout << "[ModLoader] Applied " << applied << " weapon patch(es)\n";
}

void KRModLoader::applyWeaponMaterials(KRGameConfiguration& config, const std::vector<ConfigMaterialOverride>& pending) const {
    if (pending.empty())
        return;
    int applied = 0;
    for (const ConfigMaterialOverride& override : pending) {
        const std::string id = resolveWeaponRef(override.target);
        bool found = false;
        const auto [slot, index] = findWeapon(config.weaponSlots, id, found);
        if (!found) {
            std::cout << "[ModLoader] Warning: materialOverrides target '" << override.target << "' (from "
                      << override.modFolder << ") not found \xe2\x80\x94 no spawn or weapon has that id\n";
            continue;
        }
        WeaponConfig& weapon = config.weaponSlots[slot][index];
        if (override.sidecars.any() && !weapon.file.empty())
            weapon.hdMaterials = KRPathUtilities::resolveSidecarPaths(weapon.file, override.sidecars);
        if (override.stance)
            std::cout << "[ModLoader] Warning: materialOverrides \"stance\" ignored on weapon '" << weapon.weaponId
                      << "' (from " << override.modFolder << ")\n";
        ++applied;
    }
    std::cout << "[ModLoader] Applied " << applied << " weapon material override(s)\n";
}

void KRModLoader::shareRifleWorldModel(KRGameConfiguration& config) const {
    const WeaponConfig::WorldModelConfig* rifle = nullptr;
    for (const auto& [slot, weapons] : config.weaponSlots) {
        for (const WeaponConfig& weapon : weapons) {
            if (weapon.weaponId == "CANONICAL.Rifle" && !weapon.worldModel.file.empty())
                rifle = &weapon.worldModel;
        }
    }
    if (!rifle)
        return;
    const WeaponConfig::WorldModelConfig shared = *rifle;
    int count = 0;
    for (auto& [slot, weapons] : config.weaponSlots) {
        for (WeaponConfig& weapon : weapons) {
            if (weapon.worldModel.present || !weapon.worldModel.file.empty())
                continue;
            weapon.worldModel = shared;
            weapon.worldModel.present = false;
            ++count;
        }
    }
    if (count > 0)
        std::cout << "[ModLoader] " << count << " weapon(s) with no worldModel hold the rifle's\n";
}
