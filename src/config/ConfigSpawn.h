// One spawn entry (a creature, hunter or prop that a map populates), the named spawn groups,
// and the records by which a mod patches another spawn or derives a new one from it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/ConfigGLBAnimation.h"
#include "mods/core/ConfigMenuStat.h"
#include "platform/KRPathUtilities.h"

struct ConfigSpawn {
    nlohmann::json json;                // the entry, paths resolved ("file", "hdMaterials" rewritten)
    std::string file;                   // resolved model file
    std::string animation;
    std::vector<std::int32_t> position;
    std::string controller;
    bool huntable = false;              // the entry has a "huntable" key
    bool menu = true;
    std::string name;
    std::string spawnId;                // provider name + "." + name
    std::int32_t huntableIndex = -1;
    std::int32_t huntRole = 0;          // set by the hunt's spawn resolver: 1 for a huntable it picked
    std::int32_t menuPrice = 10;
    std::vector<std::string> groups;
    std::vector<ConfigGLBAnimation> glbAnimations;
    std::string groupedClassification;
    float spawnRarity = 0.5f;
    bool spawnRarityDraw = false;       // "spawnRarityMode": "draw"
    std::string menuImage;
    std::string menuText;
    std::string unlockRank;
    std::string menuImageLocked;
    std::string menuImageTargetZone;
    std::int32_t menuOrder = 0;
    std::vector<ConfigMenuStat> menuStats;
    KRPathUtilities::SidecarOverrides sidecars;
    std::string sidecarModel;           // the model the sidecars were resolved against
    std::optional<nlohmann::json> stance; // the stance clip recipe object, as given
    bool dawn = true;
    bool day = true;
    bool night = true;
    std::string modFolder;
    std::int32_t modIndex = -1;

    // "attachAI"."args"."displayName", else its "name", else name.
    std::string displayName() const;
    bool operator==(const ConfigSpawn&) const = default;
};

struct SpawnGroup {
    std::string name;
    std::string displayName;
    std::string description;

    bool operator==(const SpawnGroup&) const = default;
};

// A patch of an existing spawn.
struct ConfigSpawnOverride {
    std::string target;         // spawnId of the spawn to patch
    nlohmann::json patch;       // the entry without "overrides", paths rewritten
    std::string modPath;        // the declaring mod's folder

    bool operator==(const ConfigSpawnOverride&) const = default;
};

// A new spawn derived from an existing one.
struct ConfigSpawnVariant {
    std::string base;           // spawnId of the spawn to derive from
    nlohmann::json patch;       // the entry without "basedOn", paths rewritten
    std::string modPath;
    std::int32_t index = 0;     // its index within the mod

    bool operator==(const ConfigSpawnVariant&) const = default;
};
