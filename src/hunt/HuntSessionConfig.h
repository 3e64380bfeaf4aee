// The hunt to be played: the map, the time of day and game mode, what the hunter carries, which
// creatures are wanted, which mods are in force, the player's controls and the multiplayer role.
// The menu builds one from its selections and the dedicated server from its declaration; the entry
// point keeps the current one. A plain value.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/KRGameConfiguration.h"

struct HuntSessionConfig {
    enum Mode : std::int32_t { Ordinary = 0, Tranquiliser = 1, Observer = 2 };

    std::string mapFile;
    std::string rscFile;
    std::int32_t mapType = 0;                   // 1: a map of the first legacy game
    std::string mapName;
    bool isUserDir = false;                     // the map lies in the user's own folder
    std::int32_t timeOfDay = 1;                 // 0 dawn, 1 day, 2 night
    bool dayCycles = false;
    bool dayCyclesSet = false;                  // the hunt decides dayCycles
    std::int32_t mode = Ordinary;
    std::vector<std::string> huntables;
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> populations;   // spawn id -> initial, maxActive
    std::vector<std::string> licenses;
    std::vector<std::string> weapons;           // empty: every configured weapon
    std::vector<std::string> choosableWeapons;
    std::vector<std::string> equipment;
    std::vector<std::string> equipmentOff;
    std::string profileName;
    std::string appearance[3];                  // the player's online appearance
    std::int32_t spawnSeed = 0;                 // 0: a fresh seed on every draw
    bool bonusHuntables = true;
    bool animalCall = true;
    std::vector<std::string> serverCreatures;
    std::set<std::string> spawnGroups;
    std::set<std::string> mapSpawnGroups;
    std::string mapKey;                         // "modId:MAPSTEM"
    std::string missionId;
    std::string reservedString;
    std::int32_t cost = 0;
    std::int32_t weather = 0;
    float weatherIntensity = 0.5f;
    bool reservedFlag = true;
    std::string controlsPreset = "Modern";
    float mouseSensitivity = 1.0f;
    bool invertMouseY = false;
    float gamepadSensitivity = 1.0f;
    float gamepadDeadzone = 0.18f;
    std::map<KRGameConfiguration::InputAction, KRGameConfiguration::KeyBinding> bindings;
    bool multiplayer = false;
    bool host = true;
    bool sendRulesOnStart = false;
    std::string address = "localhost";
    std::int32_t port = 28960;
    std::string modLoadMode = "all";            // "all", "selected" or one mod id
    std::vector<KRPlayerProfile::ModSelection> selectedMods;

    // What the session set-up reads besides the picks: the resolved spawns and the equipment
    // document the hunt configuration builder makes, the avatar key ("avatar:skin"), the outfit, and
    // whether the hunt is the trophy room or the calibration room.
    std::vector<ConfigSpawn> resolvedSpawns;
    nlohmann::json huntJson;
    std::string avatarKey;
    std::string outfit;
    bool trophyRoom = false;
    bool hdrCalibration = false;
};
