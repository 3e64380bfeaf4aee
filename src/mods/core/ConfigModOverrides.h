// A mod's own equipment change and its own rule sets (hunter swimming, hunter movement, the
// opening cinematic), applied when a game mode the record serves is played.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ConfigEquipmentOverride {
    std::string modFolder;
    std::vector<std::string> groups;    // further modes served ("*": every mode)
    nlohmann::json json;                // the "equipment" object, references rewritten
    std::string requiresSetting;        // id of the mod's setting that gates the override
    bool ownLoadMode = false;           // the mod is a game of its own (set when merged)

    bool servesMode(const std::string& mode) const;
    bool operator==(const ConfigEquipmentOverride&) const = default;
};

struct ConfigHunterSwimmingOverride {
    std::string modFolder;
    std::vector<std::string> groups;
    nlohmann::json json;                // the section exactly as written

    bool operator==(const ConfigHunterSwimmingOverride&) const = default;
};
