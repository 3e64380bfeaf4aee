// The whole game configuration: one record of nested records filled from config.json (and the
// map's sidecar file), turned back into a document by toJson and saved with a backup.
// Every section reader takes the whole document and follows the rules of KRConfigSection.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/AudioConfigs.h"
#include "config/ConfigStaticObject.h"
#include "config/EngagementConfig.h"
#include "config/GeneralConfigs.h"
#include "config/HunterAvatarConfig.h"
#include "config/HunterBodySettings.h"
#include "config/KRGameConfigurationRecords.h"
#include "config/KRHostSessionPresets.h"
#include "config/core/KRInputConfig.h"
#include "ai/core/KRHunterConfig.h"
#include "config/ConfigLicense.h"
#include "config/ConfigMission.h"
#include "config/ContentAvatar.h"
#include "config/MapConfig.h"
#include "config/MultiplayerConfig.h"
#include "mods/core/ConfigModOverrides.h"
#include "mods/core/ConfigSelectionOverride.h"
#include "config/ConfigSpawn.h"
#include "mods/core/KRAdvancementTrack.h"
#include "mods/core/KRClientScripts.h"
#include "mods/core/KRModSettings.h"
#include "config/PickupConfig.h"
#include "config/VideoConfig.h"
#include "config/ViewConfigs.h"
#include "config/WeaponConfig.h"
#include "config/WeatherConfig.h"
#include "hud/core/KRPlayerProfile.h"
#include "hunt/core/TrophyRecord.h"
#include "network/core/KRServerDeclaration.h"
#include "world/core/KRFoliageSoundSet.h"
#include "world/core/KRShotFeedbackConfig.h"

class KRConfigSection;

class KRGameConfiguration : public KRGameConfigurationRecords {
public:
    // The prefix of the spawn and licence ids of the base game's own content.
    static constexpr std::string_view kCanonicalPrefix = "CANONICAL.";

    using PathFunction = std::function<std::string(const std::string&)>;
    using WeaponSlots = std::map<std::int32_t, std::vector<WeaponConfig>>;
    using ModSelection = KRPlayerProfile::ModSelection;
    using GameHunterBody = ::GameHunterBody;
    using LogConfig = ::LogConfig;
    using CinematicConfig = ::CinematicConfig;
    using FootstepConfig = ::FootstepConfig;
    using WaterAudioConfig = ::WaterAudioConfig;
    using ImpactSoundConfig = ::ImpactSoundConfig;
    using KeyBinding = KRKeyBinding;
    using InputConfig = KRInputConfig;
    using InputAction = KRInputAction;

    static constexpr float kMinFov = 50.0f;
    static constexpr float kMaxFov = 130.0f;

    KRGameConfiguration();

    // --- Loading ---------------------------------------------------------------------------
    // Reads one config.json over the current values. False, with a message and the record
    // unchanged, when the file cannot be opened or parsed, lacks a string "basePath", or holds a
    // value of the wrong type (the message names the key).
    bool load(const std::string& path);
    // The same for a document already parsed from the file at path.
    bool loadDocument(const nlohmann::json& document, const std::string& path);
    // Repeats load with configPath.
    bool reload();
    // Re-reads the game content sections from the runtime folder's own configuration.
    bool loadGameContentFromBase(const std::string& path);
    // Replaces hostPresets from "host-presets.json" in basePath.
    void loadHostPresets();
    // The file path of an asset path as written in the configuration (resource id, absolute,
    // user data folder for mods/, maps/, models/, audio/, images/, else under basePath).
    std::string constructPath(const std::string& path) const;
    // The path made relative to basePath again when it lies in it (whole path components).
    std::string relativeToBase(const std::string& path) const;

    // --- Writing ---------------------------------------------------------------------------
    // The document of the record; keys of every object sorted, floats widened to double.
    nlohmann::json toJson() const;
    // The top-level keys toJson may write; a save replaces exactly these in the file it replaces.
    static const std::vector<std::string>& writtenSections();
    // Writes the document to path through path.tmp and a rename, after backing up the old file.
    // Sections of the old file that toJson never writes are kept.
    bool save(const std::string& path) const;
    static bool backupConfig(const std::string& path);
    static std::string getBackupPath(const std::string& path);
    static bool restoreFromBackup(const std::string& path);
    // configPath unless it is the bare "config.json", else the profile's file, else the user's.
    std::string writeBackPath() const;
    // The user data folder's "config.json".
    static std::string getConfigSavePath();
    // Patches "multiplayer"."mapRotationMinutes" (0 when negative) in an existing file.
    static bool saveMapRotationMinutes(const std::string& path, std::int32_t minutes);
    // Patches the host session keys of the record (rules, saved presets, session size, voice,
    // rotation, difficulty, engagement switch) into an existing file.
    static bool saveHostSession(const std::string& path, const KRGameConfiguration& config);
    // Patches the "mods" section of an existing file to the chosen values (removed when none).
    static bool saveModSettingValues(const std::string& path, const scripting::ModSettingValues& values);
    // The effective value of a mod's setting; null when the mod declares no such setting.
    nlohmann::json modSettingValue(const std::string& modId, const std::string& settingId) const;
    // Changes a few keys of an existing file through a temporary file and a rename, keeping every
    // other key. False, with a message, when the file cannot be read, parsed or replaced.
    static bool patchConfigFile(const std::string& path, const std::string& what,
                                const std::function<void(nlohmann::json&)>& edit);

    // --- Video -----------------------------------------------------------------------------
    void applyPresetEffects(const std::string& preset);
    void applyGraphicsPreset(const std::string& preset);
    void pinToLowEndRenderer();

    // --- Section readers (each takes the whole document) ------------------------------------
    void parseVideoConfig(const nlohmann::json& document);
    void parseMapConfig(const nlohmann::json& document);
    void parseCameraConfig(const nlohmann::json& document);
    void parseSunConfig(const nlohmann::json& document);
    void parseUIConfig(const nlohmann::json& document);
    void parseWeaponConfig(const nlohmann::json& document);
    void parseDiscordConfig(const nlohmann::json& document);
    void parseHunterSwimmingConfig(const nlohmann::json& document);
    void parseHunterMovementConfig(const nlohmann::json& document, bool fromBase);
    void parseHunterFallDamageConfig(const nlohmann::json& document);
    void parseWeatherConfig(const nlohmann::json& document);
    void parseDebugConfig(const nlohmann::json& document);
    void parseStaticObjectsConfig(const nlohmann::json& document);
    void parseSystemConfig(const nlohmann::json& document);
    void parseEngagementConfig(const nlohmann::json& document);
    void parseCreatureSpacingConfig(const nlohmann::json& document);
    void parseAudioConfig(const nlohmann::json& document);
    void parseVoiceConfig(const nlohmann::json& document);
    void parseLogConfig(const nlohmann::json& document);
    void parseCinematicConfig(const nlohmann::json& document);
    void parseEquipmentConfig(const nlohmann::json& document);
    void parsePlayerProfileConfig(const nlohmann::json& document);
    void parseDifficultyConfig(const nlohmann::json& document);
    void parseFootstepConfig(const nlohmann::json& document);
    void parseFoliageAudioConfig(const nlohmann::json& document);
    void parseWaterAudioConfig(const nlohmann::json& document);
    void parseImpactSoundConfig(const nlohmann::json& document);
    void parseHunterDeathSoundConfig(const nlohmann::json& document);
    void parseHunterHurtSoundConfig(const nlohmann::json& document);
    void parseEnvironmentalAudioConfig(const nlohmann::json& document);
    // Spawn entries that lie in the mods folder (or licences in a mod's namespace) are left out
    // unless the configuration was named on the command line.
    void parseSpawnsConfig(const nlohmann::json& document);
    void parseHuntersConfig(const nlohmann::json& document, bool replace);
    void parseSpawnGroupsConfig(const nlohmann::json& document);
    void parseLicensesConfig(const nlohmann::json& document);
    void parseMissionsConfig(const nlohmann::json& document);
    void parseAdvancementsConfig(const nlohmann::json& document);
    void parseTrophiesConfig(const nlohmann::json& document);
    void parseInputConfig(const nlohmann::json& document);
    void parseMultiplayerConfig(const nlohmann::json& document);
    // The chosen values of mod settings ("mods").
    void parseModSettingsConfig(const nlohmann::json& document);

    // --- Weapons ---------------------------------------------------------------------------
    // Reads the "weapons" object into weaponSlots. With skipMistypedEntries an entry holding a
    // value of the wrong type is reported and left out (for weapons from outside the user's own
    // file); otherwise the type error ends the load.
    void parseWeaponEntries(const nlohmann::json& weapons, bool skipMistypedEntries);
    // One weapon entry read over the record's defaults; its name becomes weaponName.
    WeaponConfig parseWeaponEntry(const nlohmann::json& entry, const std::string& name) const;
    // The same with every path of the entry given to `path` (which may refuse it by throwing).
    WeaponConfig parseWeaponEntry(const nlohmann::json& entry, const std::string& name, const PathFunction& path) const;

    // --- Weapon slots and the loadout exchange ---------------------------------------------
    // A slot's weapons; one shared empty list for a slot without any.
    const std::vector<WeaponConfig>& getWeaponsInSlot(std::int32_t slot) const;
    bool hasWeaponInSlot(std::int32_t slot) const;
    std::size_t getWeaponCountInSlot(std::int32_t slot) const;
    // The grip a hunter avatar holds the weapon with: the weapon's own grip object over the
    // avatar grip, named after the weapon when the object gives no name.
    KRGripSpec gripFor(const WeaponConfig& weapon) const;
    // One grip per distinct name, in slot and list order.
    std::vector<KRGripSpec> allGrips() const;
    // The loadout sent to guests: these slots and equipment, with paths as resource ids (mod files
    // as members of the session's bundle when its id is given).
    std::string serializeWeaponSlotsToJson(const WeaponSlots& slots, const nlohmann::json& equipmentDocument,
                                           const std::string& sessionBundleId) const;
    // The same for this configuration's slots and equipment, with its carry rules when set.
    std::string serializeWeaponSlotsToJson(const std::string& sessionBundleId) const;
    // Takes a host's loadout on a guest. Every path must lead into the game's own folders; an
    // entry with another path, a wrongly typed value or an out-of-range number is refused with a
    // message, and when no entry can be used (or the text is no loadout) the slots stay as they
    // were. Equipment with such paths is refused whole. True when something was taken.
    bool loadReceivedWeaponSlots(const std::string& text);

    // --- Input -----------------------------------------------------------------------------
    // The label of the action's binding for hints and the HUD; the fallback when it has none.
    std::string keyNameFor(InputAction action, const std::string& fallback) const;
    // The key binding a mod's key setting holds; unbound for an unknown mod or setting.
    KeyBinding modKeyBinding(const std::string& modId, const std::string& settingKey) const;

    // --- Avatars and player models --------------------------------------------------------
    // Reads the avatar keys of the "multiplayer" value (any type) into the multiplayer record.
    void parseAvatarConfig(const nlohmann::json& multiplayerSection);
    // The body a game of its own gives computer hunters; empty when it only has the default model.
    static GameHunterBody gameHunterBody(const std::string& contentName, const std::map<std::string, std::string>& models,
                                         const std::vector<ContentAvatar>& avatars, const std::string& defaultModel);
    // The poacher avatar, with the body of the content being played when it has one.
    HunterAvatarConfig poacherAvatarFor(const std::string& contentName) const;

    // --- Game modes ------------------------------------------------------------------------
    // Whether a classic mode admits an item of a provider (empty for base content) with groups.
    bool baseSelectionAdmits(const std::string& mode, const std::vector<std::string>& groups,
                             const std::string& provider) const;
    // The rank track of a mode; none for "", "all" and "selected".
    const KRAdvancementTrack* advancementFor(const std::string& mode) const;
    // The spawns of the map's active spawn group (all without one).
    std::vector<ConfigSpawn> getFilteredSpawns() const;
    static void parseWorldModelConfig(const nlohmann::json& entry, WeaponConfig::WorldModelConfig& model,
                                      const PathFunction& path);
    static void parseProjectileModelConfig(const nlohmann::json& entry, WeaponConfig::ProjectileModelConfig& model,
                                           const PathFunction& path);

    // --- Map sidecar -----------------------------------------------------------------------
    // The sidecar file of a map: its path with the extension ".json", else ".JSON".
    static std::string mapSidecarPath(const std::string& mapPath);
    // Applies a map's sidecar at the start of a hunt or a join; true when one was found and read.
    // A sidecar that fails to parse or holds a value of the wrong type changes nothing.
    bool applyMapSidecar(const std::string& mapPath, MapConfig& map, WeatherConfig* weatherRecord,
                         const std::string& prefix, const nlohmann::json& modMapWeather,
                         std::vector<WeatherParticleLayer>* layers) const;
    void parseMapSidecarSections(const nlohmann::json& sidecar, MapConfig& map, const std::string& prefix) const;
    static void parseMapSidecarTerrain(const nlohmann::json& sidecar, MapConfig& map, const std::string& prefix);
    static void parseSplatRules(const nlohmann::json& value, MapConfig& map, const std::string& prefix);
    static void parseMapRoutes(const nlohmann::json& value, MapConfig& map, const std::string& prefix);
    static void parseMapTower(const nlohmann::json& value, MapConfig& map, const std::string& prefix);
    static void parseMapCave(const nlohmann::json& value, MapConfig& map, const std::string& prefix);

    // --- Weather ---------------------------------------------------------------------------
    static std::vector<WeatherParticleLayer> parseParticleLayers(const nlohmann::json& block);
    // Lays a weather block (sidecar, mod map entry) over a weather record.
    static void applyWeatherOverride(const KRConfigSection& block, WeatherConfig& weather);
    // Copies the configured weather over the weather in force and returns it.
    WeatherConfig& weatherForHunt();
    // The weather to use: the weather in force, or a full storm under KR_STORM=insane.
    const WeatherConfig& getWeather() const;
    const WeatherConfig& weatherUnderStorm(bool stormOn) const;
    // The session's intro cinematic from its layers; null for none.
    nlohmann::json sessionCinematic() const;

    // --- Members, in declared order ---------------------------------------------------------
    std::string basePath;               // folder of the game's runtime files ("runtime/vkr/")
    std::string configPath;             // the file the last load read
    std::string profileConfigPath;      // the logged-in profile's own configuration file
    VideoConfig video;
    MapConfig map;
    CameraConfig camera;
    SunConfig sun;
    PickupConfig pickups;               // read only by the game-content load; never written
    WeaponConfig weapon;                // the default weapon: first of slot 1, else of the lowest slot
    WeaponSlots weaponSlots;            // weapons by slot 1 to 9, each slot in key order
    std::optional<std::vector<std::string>> carry; // weapon ids a session lets hunters carry
    std::int32_t maxCarried = 0;        // most weapons carried; 0 or less for no limit
    UIConfig ui;
    KRShotFeedbackConfig feedback;      // never written
    WeatherConfig weather;              // the weather in force
    WeatherConfig configuredWeather;    // config.json's weather, before the map's sidecar
    mutable WeatherConfig stormWeather; // handed out while the storm switch is on
    nlohmann::json modCinematic;        // the opening cinematic of the mods serving the hunt
    nlohmann::json mapWeatherJson;      // "map"."weather" as read, written back unchanged
    nlohmann::json sidecarWeatherJson;  // the sidecar's weather block, emptied once applied
    bool debugKeysEnabled = false;
    bool imguiDebug = false;
    bool shadowDebug = false;
    bool renderDebug = false;
    bool audioDebug = false;
    bool aiSpawnerDebug = false;
    bool audioSourceDebug = false;
    bool physicsDebug = false;
    bool hitZoneDebug = false;
    bool raycastDebug = false;
    bool worldAreaFog = false;
    bool splatEdgeDebug = false;
    bool staticObjectTileDebug = false;
    bool footContactDebug = false;
    bool aiRouteLog = false;            // read only
    double profilerReportSeconds = 5.0; // read only
    std::vector<KRHostSessionPreset> hostPresets;
    std::optional<KRServerDeclaration> server; // the "server" block; never written
    std::vector<std::string> serverProblems;
    HunterSwimmingConfig hunterSwimming; // never written
    HunterMovementConfig hunterMovement;
    nlohmann::json modHunterMovement;   // the player's movement override as read
    HunterFallDamageConfig hunterFallDamage; // never written
    std::vector<ConfigStaticObject> staticObjects;
    nlohmann::json weaponsJson;         // "weapons" as read, written back unchanged
    AudioMixConfig audio;
    VoiceChatConfig voice;
    bool richPresence = true;           // "discord"."richPresence"
    bool creatorsMode = false;          // the configuration editor is offered from the menu
    bool dayCycles = false;             // the day cycle runs
    bool showTermsOnLaunch = false;     // read, never written
    EngagementConfig engagement;
    CreatureSpacingConfig creatureSpacing; // never written
    InputConfig input;                  // the binding preset, sensitivities and key bindings
    bool staticConfig = false;          // the file was named on the command line
    LogConfig logConfig;
    CinematicConfig cinematic;          // never written
    FootstepConfig footsteps;           // the sound sections below are never written
    KRFoliageSoundSet foliageSounds;
    WaterAudioConfig waterAudio;
    ImpactSoundConfig impactSounds;
    HunterDeathSoundConfig hunterDeathSounds;
    HunterHurtSoundConfig hunterHurtSounds;
    EnvironmentalAudioConfig environmentalAudio;
    std::map<std::string, HunterPolicySpec> hunterSessionDefaults; // by game mode; never written
    KRPlayerProfile playerProfile;
    std::vector<TrophyRecord> trophies;
    float aiSensitivity = 1.0f;         // creature AI sensitivity, -2 to 2
    float aiAggression = 1.0f;          // creature AI aggression, -2 to 2

    // Content lists that the mods are merged into (see KRModLoader::mergeIntoConfig).
    using ContentAvatar = ::ContentAvatar;
    MultiplayerConfig multiplayer;
    std::vector<ConfigSpawn> spawns;
    std::vector<SpawnGroup> spawnGroups;
    std::vector<ConfigLicense> licenses;
    std::vector<ConfigMission> missions;
    std::vector<HunterArchetype> hunterArchetypes;
    std::vector<KRAdvancementTrack> advancementTracks;
    std::set<std::string> addOnMods;            // loaded mods without a load mode of their own
    std::set<std::string> allModeOnlyAddOns;    // add-ons offered only under "(All)"
    std::vector<ConfigSelectionUI> modSelectionUI;
    std::vector<ConfigHunterSwimmingOverride> hunterSwimmingRules;
    std::vector<ConfigHunterSwimmingOverride> hunterMovementRules;
    std::vector<ConfigHunterSwimmingOverride> openingCinematics;
    std::vector<ConfigModSettings> modSettings;
    scripting::ModSettingValues modSettingValues; // "mods": chosen values by mod and setting, as read
    std::vector<ConfigClientScript> clientScripts;
    std::vector<ConfigSelectionOverride> selectionOverrides;
    std::vector<ConfigEquipmentOverride> equipmentOverrides;
    std::string contentLoadMode;                // the game mode whose content is loaded
    nlohmann::json equipmentBase = nlohmann::json::object(); // "equipment" as configured
    nlohmann::json equipment = nlohmann::json::object();     // with the overrides in force applied
    std::map<std::string, std::string> contentPlayerModels; // mod folder -> player model
    std::string canonicalPlayerModel;
    std::vector<ContentAvatar> contentAvatars;

    // Replaces the player model per content (mod folder -> model) and the default one, relative
    // paths resolved; a configured player model naming the same file as one of them is dropped.
    void setContentPlayerModels(std::map<std::string, std::string> models, std::string defaultModel);
    // The player model for the content being played (a mod folder name; empty for the base game).
    std::string playerModelFor(const std::string& contentName) const;
    // Takes over the avatars, their relative model and skin paths resolved.
    void setContentAvatars(std::vector<ContentAvatar> avatars);
    // Resets the working equipment to the document as read and applies the patches of the mods
    // that serve the mode ("selected": the chosen mods; "all": all but other games of their own
    // than the owner's).
    void applyEquipmentOverridesForMode(const std::string& mode, const std::vector<ModSelection>& selection,
                                        const std::string& ownerKey);

    bool operator==(const KRGameConfiguration&) const = default;

private:
    static void fileWeapon(WeaponSlots& slots, WeaponConfig record, const std::string& key, const nlohmann::json& entry);
    // Takes the slots and chooses the default weapon.
    void useWeaponSlots(WeaponSlots slots);
    bool useReceivedWeapons(const nlohmann::json& weapons);
    bool equipmentOverrideApplies(const ConfigEquipmentOverride& override, const std::string& mode,
                                  const std::vector<ModSelection>& selection, const std::string& ownerKey) const;
    std::string completedContentPath(const std::string& path) const;
    void writeAvatar(nlohmann::json& document) const;
    void writeLog(nlohmann::json& document) const;
    void writeModSettingValues(nlohmann::json& document) const;
    void writeDifficulty(nlohmann::json& document) const;

    // Runs every section reader of a load over a parsed document.
    void readDocument(const nlohmann::json& document);
    void readPickups(const nlohmann::json& document);
    void resetFallDamage(const nlohmann::json& document);
    void readMapSidecarAtLoad();
    void readObjectOverrides(const nlohmann::json& sidecar, const std::string& sidecarPath);
    static void readSplatLayers(const nlohmann::json& layers, MapConfig& map);
    void finishWeather(WeatherConfig& record) const;
    static void readWeatherBlock(const KRConfigSection& block, WeatherConfig& weather);
    static void readPatterns(const KRConfigSection& block, WeatherConfig& weather);

    void writeMap(nlohmann::json& document) const;
    void writeVideo(nlohmann::json& document) const;
    void writeUI(nlohmann::json& document) const;
    void writeCamera(nlohmann::json& document) const;
    void writeSun(nlohmann::json& document) const;
    void writeMultiplayer(nlohmann::json& document) const;
    void writeDebug(nlohmann::json& document) const;
    void writeSystemAndServices(nlohmann::json& document) const;
    void writeInput(nlohmann::json& document) const;
    void writeWeapons(nlohmann::json& document) const;
    void writeProfileAndTrophies(nlohmann::json& document) const;
    void writeEquipment(nlohmann::json& document) const;
    void writeContentLists(nlohmann::json& document) const;
    nlohmann::json trophyToJson(const TrophyRecord& trophy) const;
    nlohmann::json spawnToJson(const ConfigSpawn& spawn) const;
    nlohmann::json licenseToJson(const ConfigLicense& license) const;
    static nlohmann::json staticObjectToJson(const ConfigStaticObject& object);
    ConfigSpawn readSpawnEntry(const KRConfigSection& s, const std::string& written, std::string resolved,
                               std::int32_t accepted) const;
    void writeWind(nlohmann::json& document) const;
    void writeHunterMovement(nlohmann::json& document) const;
};
