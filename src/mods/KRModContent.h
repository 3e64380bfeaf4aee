// Everything the mods declare, gathered while they load: the lists merged into the
// configuration later and the per-map tables the menus and the session set-up consult.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/core/KRHunterConfig.h"
#include "config/ConfigLicense.h"
#include "config/ConfigMission.h"
#include "config/ContentAvatar.h"
#include "config/KRHostSessionPresets.h"
#include "config/WeaponConfig.h"
#include "mods/core/ConfigModOverrides.h"
#include "mods/core/ConfigSelectionOverride.h"
#include "config/ConfigSpawn.h"
#include "mods/core/KRAdvancementTrack.h"
#include "mods/KRModMapRecords.h"
#include "mods/KRModPatchRecords.h"
#include "mods/core/KRObjectOverride.h"
#include "mods/core/KRClientScripts.h"
#include "mods/core/KRModSettings.h"

using KRObjectOverrideTable = std::unordered_map<std::int32_t, KRObjectOverride>;

// The menu-facing tables of hunt maps, by map key.
struct KRModMapMetadata {
    std::map<std::string, std::vector<std::string>> spawnGroups;
    std::map<std::string, std::int32_t> prices;
    std::map<std::string, std::string> unlockRanks;
    std::map<std::string, std::string> lockedImages;
    std::set<std::string> hiddenMaps;
    std::map<std::string, KRModMapMenuInfo> menus;
    std::vector<KRModMissionMap> missionMaps;
    std::map<std::string, std::string> lockTexts;
    std::vector<KRModLockedMap> lockedMaps;
    std::map<std::string, std::int32_t> menuOrders;

    bool operator==(const KRModMapMetadata&) const = default;
};

struct KRModContent {
    std::vector<ConfigSpawn> spawns;
    std::vector<SpawnGroup> spawnGroups;
    std::vector<ConfigLicense> licenses;
    std::vector<ConfigMission> missions;
    std::vector<KRHostSessionPreset> hostPresets;
    std::vector<ConfigModSettings> modSettings;
    std::vector<ConfigClientScript> clientScripts;
    std::vector<ConfigMaterialOverride> materialOverrides;
    std::vector<ConfigSpawnOverride> spawnPatches;
    std::vector<ConfigWeaponOverride> weaponPatches;
    std::vector<ConfigMapOverride> mapPatches;
    std::set<std::string> declaredMapKeys;
    std::vector<ConfigSpawnVariant> spawnVariants;
    std::vector<ConfigEquipmentOverride> equipmentOverrides;
    std::map<std::string, std::string> playerModels;        // mod folder -> player model path
    std::optional<std::string> canonicalPlayerModel;        // set by a canonical provider
    std::vector<ContentAvatar> avatars;
    std::map<std::string, KRGameConfigurationRecords::WeaponConfig> weapons; // by weapon id
    std::vector<std::string> mapFolders;
    KRModMapMetadata metadata;
    std::vector<KRModMapRoot> mapRoots;
    std::vector<KRAdvancementTrack> advancementTracks;
    std::map<std::string, std::int32_t> startingCredits;    // by mod folder
    std::vector<ConfigSelectionOverride> selectionOverrides;
    std::vector<ConfigSelectionUI> selectionUIs;
    std::vector<ConfigHunterSwimmingOverride> hunterSwimming;
    std::vector<ConfigHunterSwimmingOverride> hunterMovement;
    std::vector<ConfigHunterSwimmingOverride> cinematics;
    std::vector<HunterArchetype> hunterArchetypes;
    std::map<std::string, HunterPolicySpec> mapHunters;
    std::map<std::string, nlohmann::json> mapWeather;
    std::map<std::string, std::string> mapHdTerrainTextures;
    std::map<std::string, nlohmann::json> mapStructures;
    std::map<std::string, nlohmann::json> mapTerrainModifications;
    std::map<std::string, std::string> mapDynamicGrass;
    std::map<std::string, KRObjectOverrideTable> mapObjectOverrides;

    // Adds what one more mod declared: lists grow, keyed entries of the later mod win.
    void append(KRModContent&& mod);
    // True when nothing here is merged into the configuration.
    bool nothingToMerge() const;
};
