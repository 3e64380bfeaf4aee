// Finds the mods in the user's mods folder, reads each mod.json with all its sections into the
// loader's lists and tables, applies map patches, and merges the result into the configuration.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mods/KRModContent.h"
#include "mods/KRModInfo.h"

class KRGameConfiguration;

class KRModLoader {
public:
    using ModMapMenuInfo = KRModMapMenuInfo;
    using ModMissionMap = KRModMissionMap;
    using ModLockedMap = KRModLockedMap;
    using ModMapRoot = KRModMapRoot;
    using MapMetadata = KRModMapMetadata;
    using WeaponConfig = KRGameConfigurationRecords::WeaponConfig;
    using PathFunction = std::function<std::string(const std::string&)>;

    // Discovery and loading.
    static std::filesystem::path getModsDirectory();
    static bool isCanonicalProvider(const std::filesystem::path& modFolder);
    bool loadMods(const std::string& basePath);
    bool refreshModList(const std::string& basePath);
    KRModInfo loadMod(const std::filesystem::path& modFolder);

    // The section walk of one mod.json and the references inside it.
    bool parseMod(const std::filesystem::path& modFolder, const nlohmann::json& document);
    static void resolveJsonPaths(nlohmann::json& value, const std::filesystem::path& modFolder);
    std::string resolveModPath(const std::string& reference, const std::filesystem::path& modFolder) const;

    // Readers of one entry; each raises the JSON library's error or a runtime error for a bad entry.
    ConfigSpawn parseModSpawn(const nlohmann::json& entry, const std::filesystem::path& modPath, std::int32_t index) const;
    static SpawnGroup parseModSpawnGroup(const nlohmann::json& entry);
    WeaponConfig parseModWeapon(const nlohmann::json& entry, const std::string& key,
                                const std::filesystem::path& modPath) const;
    ConfigLicense parseModLicense(const nlohmann::json& entry, const std::filesystem::path& modPath,
                                  std::int32_t index) const;
    ConfigMaterialOverride parseModMaterialOverride(const nlohmann::json& entry,
                                                    const std::filesystem::path& modPath) const;
    static std::string resolveSpawnRef(const std::string& text);
    static std::string resolveWeaponRef(const std::string& text);
    // Model path -> its HD maps, for every material override that names a model.
    std::map<std::string, KRPathUtilities::SidecarOverrides> modelMaterials() const;

    // Map keys and per-map tables.
    static std::string mapKeyForFile(const std::filesystem::path& mapFile);
    static std::string resolveMapRef(const std::string& reference);
    void parseMapMetadataInto(const std::string& key, const std::string& name, const nlohmann::json& value,
                              const std::filesystem::path& modPath, const std::string& owner, const std::string& patcher);
    void applyMapOverrides();
    MapMetadata getMapMetadata() const;
    const nlohmann::json& getMapWeather(const std::string& key) const;
    const KRObjectOverrideTable& getMapObjectOverrides(const std::string& key) const;
    KRObjectOverrideTable mergedObjectOverrides(const std::string& key, const KRObjectOverrideTable& base) const;
    std::optional<HunterPolicySpec> getMapHunters(const std::string& key) const;
    std::optional<std::string> getMapHdTerrainTextures(const std::string& key) const;
    std::optional<nlohmann::json> getMapStructures(const std::string& key) const;
    std::optional<nlohmann::json> getMapTerrainModifications(const std::string& key) const;
    std::optional<std::string> getMapDynamicGrass(const std::string& key) const;

    // Folds the loaded content into a configuration freshly loaded from its base files.
    void mergeIntoConfig(KRGameConfiguration& config) const;

    // New mod folders and changelogs.
    static bool createMod(const std::string& folderName, const std::string& displayName, const std::string& version,
                          const std::string& description);
    static bool saveChangelog(const std::string& modPath, const std::string& changelog);

    std::vector<KRModInfo> mods;    // in load order, failed mods included
    KRModContent content;           // what the loaded mods declare
    std::string basePath;           // the base path given to the last load

private:
    // What every section of one mod shares.
    struct ModContext {
        std::filesystem::path folder;   // the mod folder path
        std::string name;               // its last component
        std::string sourceTag;          // "CANONICAL" for a provider, else the folder name
        std::string quotedFolder;       // the folder path in quoted form, for warnings
    };
    ModContext contextFor(const std::filesystem::path& modFolder) const;
    bool scanCandidates(const std::filesystem::path& modsFolder);
    void logTotals(int loaded, int failed) const;
    bool shipsMaps(const std::filesystem::path& modFolder, const std::string& folderName);
    void readHeaderFlags(KRModInfo& info, const nlohmann::json& document, bool declaredType);

    void readEquipment(const ModContext& mod, const nlohmann::json& value);
    void readMultiplayer(const ModContext& mod, const nlohmann::json& value);
    void readSpawnGroups(const ModContext& mod, const nlohmann::json& value);
    void readSpawns(const ModContext& mod, const nlohmann::json& value);
    void readHunters(const ModContext& mod, const nlohmann::json& document);
    void readWeapons(const ModContext& mod, const nlohmann::json& value);
    void readLicenses(const ModContext& mod, const nlohmann::json& value);
    void readMissions(const ModContext& mod, const nlohmann::json& value);
    void readHostPresets(const ModContext& mod, const nlohmann::json& value);
    void readSettings(const ModContext& mod, const nlohmann::json& value, const nlohmann::json& document);
    void readClientScripts(const ModContext& mod, const nlohmann::json& value);
    void readSelectionOverrides(const ModContext& mod, const nlohmann::json& value);
    void readSelectionUI(const ModContext& mod, const nlohmann::json& value);
    void readRuleSet(const ModContext& mod, const nlohmann::json& value, std::vector<ConfigHunterSwimmingOverride>& list,
                     const char* logText);
    void readAdvancements(const ModContext& mod, const nlohmann::json& value);
    void readStartingCredits(const ModContext& mod, const nlohmann::json& value, const nlohmann::json& document);
    void readMaterialOverrides(const ModContext& mod, const nlohmann::json& value);
    void readMaps(const ModContext& mod, const nlohmann::json& value);
    void readMissionMap(const ModContext& mod, const nlohmann::json& entry);
    void readMapPatch(const ModContext& mod, const nlohmann::json& entry);
    void readLockedMap(const ModContext& mod, const nlohmann::json& entry);
    void readMapDeclaration(const ModContext& mod, const nlohmann::json& entry);
    void readObjectOverrides(const std::string& key, const nlohmann::json& list, const std::filesystem::path& modPath,
                             const std::string& logPrefix, const std::string& suffix);
    void readMenuInfo(const std::string& key, const nlohmann::json& value, const std::filesystem::path& modPath,
                      const std::string& logPrefix, const std::string& suffix, bool patching);
    PathFunction modAssetResolver(const std::filesystem::path& modFolder) const;
    std::string resolveInMods(const std::string& rest, const std::string& reference,
                              const std::filesystem::path& modFolder) const;

    void mergeAddOns(KRGameConfiguration& config) const;
    void mergeCopiedLists(KRGameConfiguration& config) const;
    void mergeProfilesAndAvatars(KRGameConfiguration& config) const;
    void mergeEquipment(KRGameConfiguration& config) const;
    void mergeNamedRecords(KRGameConfiguration& config, bool networkClient) const;
    void mergeSpawns(KRGameConfiguration& config, bool networkClient) const;
    void mergeArchetypes(KRGameConfiguration& config, bool networkClient) const;
    void applySpawnPatches(KRGameConfiguration& config) const;
    void deriveSpawnVariants(KRGameConfiguration& config) const;
    std::vector<ConfigMaterialOverride> applySpawnMaterials(KRGameConfiguration& config) const;
    void reresolveMovedMaterials(KRGameConfiguration& config) const;
    void mergeWeapons(KRGameConfiguration& config) const;
    void applyWeaponPatches(KRGameConfiguration& config) const;
    void applyWeaponMaterials(KRGameConfiguration& config, const std::vector<ConfigMaterialOverride>& pending) const;
    void shareRifleWorldModel(KRGameConfiguration& config) const;
};
