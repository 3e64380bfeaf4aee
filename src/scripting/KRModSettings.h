// The player-facing settings a mod declares (key bindings, choices, toggles) and the rules a
// value of one must follow.
#pragma once
#include <cstdint>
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

// The accepted settings of a "settings" array; one warning per refused entry.
std::vector<ConfigModSetting> parseModSettings(const nlohmann::json& settings, std::vector<std::string>* warnings);
// For a key setting, a string becomes {"primary": string}; anything else is returned unchanged.
nlohmann::json normalizeModSettingValue(ConfigModSetting::Type type, const nlohmann::json& value);
// A boolean for a toggle, an object for a key, an option's value for a choice.
bool modSettingValueFits(const ConfigModSetting& setting, const nlohmann::json& value);

} // namespace scripting
