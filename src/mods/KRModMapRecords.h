// What mods declare about hunt maps: menu information, mission entries, locked placeholders,
// extra map folders and patches to maps of other mods or of the base game.
#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "config/MapConfig.h"

// The map type of a map folder name ("v1", "v2", "mega", "mega2x", "256", "512", any case);
// false, with the type untouched, for other names.
bool krMapTypeFromSubdir(const std::string& folderName, KRMapType& type);

// A map's title, description text file and preview image in the hunt menu; empty: not given.
struct KRModMapMenuInfo {
    std::string name;
    std::string description;
    std::string previewImage;

    bool operator==(const KRModMapMenuInfo&) const = default;
};

// A mission offered in the hunt list as a map.
struct KRModMissionMap {
    std::string modFolder;
    std::string missionRef;     // source tag + "." + mission id
    std::string mapName;        // upper-case stem of the map it plays on
    std::string key;            // modFolder + ":MISSION:" + upper-case id
    nlohmann::json settings;    // {"equipment": [...], "huntables": [...], "weapons": [...]}

    bool operator==(const KRModMissionMap&) const = default;
};

// A locked placeholder entry of the hunt list.
struct KRModLockedMap {
    std::string modFolder;
    std::string key;            // modFolder + ":LOCKED:" + upper-case name
    std::string name;

    bool operator==(const KRModLockedMap&) const = default;
};

// An extra map folder a mod declares, with the type of its maps.
struct KRModMapRoot {
    std::string folder;
    KRMapType type = static_cast<KRMapType>(0);
    std::string modFolder;

    bool operator==(const KRModMapRoot&) const = default;
};

// A patch of another map's metadata, applied once every mod is loaded.
struct ConfigMapOverride {
    std::string target;         // map key of the patched map
    nlohmann::json patch;       // the entry without "overrides", "path" and "type"
    std::string modDir;         // the patching mod's folder

    bool operator==(const ConfigMapOverride&) const = default;
};
