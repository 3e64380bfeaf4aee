// The player-facing settings a mod declares (key bindings, choices, toggles) and the rules a
// value of one must follow.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ConfigModSetting {
    enum class Type : std::int32_t { Key = 0, Choice = 1, Toggle = 2 };
    struct Option {
        std::string value;  // non-empty
        std::string label;

        bool operator==(const Option&) const = default;
    };

    std::string id;
    std::string label;
    std::string description;
    Type type = Type::Toggle;
    nlohmann::json defaultValue;
    std::vector<Option> options;   // Choice only

    bool operator==(const ConfigModSetting&) const = default;
};

// The settings of one mod.
struct ConfigModSettings {
    std::string modFolder;
    std::string modName;
    std::vector<ConfigModSetting> settings;

    bool operator==(const ConfigModSettings&) const = default;
};

namespace scripting {

// The values the player chose: mod folder name -> setting id -> value, kept as read.
using ModSettingValues = std::map<std::string, std::map<std::string, nlohmann::json>>;

// The accepted settings of a "settings" array; one warning per refused entry.
std::vector<ConfigModSetting> parseModSettings(const nlohmann::json& settings, std::vector<std::string>* warnings);
// For a key setting, a string becomes {"primary": string}; anything else is returned unchanged.
nlohmann::json normalizeModSettingValue(ConfigModSetting::Type type, const nlohmann::json& value);
// A boolean for a toggle, an object for a key, an option's value for a choice.
bool modSettingValueFits(const ConfigModSetting& setting, const nlohmann::json& value);

// The chosen values of a configuration document's "mods" object; members that are not objects
// are skipped, an empty object gives an empty entry.
ModSettingValues parseModSettingValues(const nlohmann::json& document);
// The "mods" object: one member per mod with at least one chosen value.
nlohmann::json serializeModSettingValues(const ModSettingValues& values);
// The chosen value of the mod's setting when it fits the setting once normalised, else the
// setting's default; null when the mod declares no such setting.
nlohmann::json effectiveModSettingValue(const ConfigModSettings& mod, const ModSettingValues& values,
                                        const std::string& settingId);

} // namespace scripting
