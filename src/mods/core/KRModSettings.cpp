#include "mods/core/KRModSettings.h"

#include <variant>

using json = nlohmann::json;

namespace {

const char* typeName(ConfigModSetting::Type type) {
    switch (type) {
    case ConfigModSetting::Type::Key: return "key";
    case ConfigModSetting::Type::Choice: return "choice";
    case ConfigModSetting::Type::Toggle: return "toggle";
    }
    return "";
}

std::optional<ConfigModSetting::Type> typeFromName(const std::string& name) {
    for (auto type : {ConfigModSetting::Type::Key, ConfigModSetting::Type::Choice, ConfigModSetting::Type::Toggle}) {
        if (name == typeName(type))
            return type;
    }
    return std::nullopt;
}

std::vector<ConfigModSetting::Option> readOptions(const json& entry) {
    std::vector<ConfigModSetting::Option> options;
    auto list = entry.find("options");
    if (list == entry.end() || !list->is_array())
        return options;
    for (const json& element : *list) {
        ConfigModSetting::Option option;
        if (element.is_object()) {
            option.value = element.value("value", std::string());
            option.label = element.value("label", option.value);
        } else if (element.is_string()) {
            option.value = option.label = element.get<std::string>();
        }
        if (!option.value.empty())
            options.push_back(std::move(option));
    }
    return options;
}

// The setting an entry declares, or the warning that refuses it.
std::variant<ConfigModSetting, std::string> readSetting(const json& entry, const std::vector<ConfigModSetting>& accepted) {
    if (!entry.is_object())
        return std::string("settings entry is not an object, skipping");
    ConfigModSetting setting;
    setting.id = entry.value("id", std::string());
    if (setting.id.empty())
        return std::string("setting missing 'id', skipping");
    if (std::any_of(accepted.begin(), accepted.end(), [&](const ConfigModSetting& s) { return s.id == setting.id; }))
        return "setting '" + setting.id + "' declared twice, keeping the first";
    const std::string type = entry.value("type", std::string());
    auto known = typeFromName(type);
    if (!known)
        return "setting '" + setting.id + "' has unknown type '" + type + "' (key, choice or toggle), skipping";
    setting.type = *known;
    setting.label = entry.value("label", setting.id);
    setting.description = entry.value("description", std::string());
    if (setting.type == ConfigModSetting::Type::Choice) {
        setting.options = readOptions(entry);
        if (setting.options.empty())
            return "choice setting '" + setting.id + "' declares no options, skipping";
    }
    if (auto value = entry.find("default"); value != entry.end())
        setting.defaultValue = scripting::normalizeModSettingValue(setting.type, *value);
    else if (setting.type == ConfigModSetting::Type::Key)
        setting.defaultValue = json::object();
    if (!scripting::modSettingValueFits(setting, setting.defaultValue))
        return "setting '" + setting.id + "' has no usable 'default' for a " + typeName(setting.type) + ", skipping";
    return setting;
}

} // namespace

namespace scripting {

std::vector<ConfigModSetting> parseModSettings(const json& settings, std::vector<std::string>* warnings) {
    std::vector<ConfigModSetting> accepted;
    if (!settings.is_array())
        return accepted;
    for (const json& entry : settings) {
        auto result = readSetting(entry, accepted);
        if (auto* setting = std::get_if<ConfigModSetting>(&result))
            accepted.push_back(std::move(*setting));
        else if (warnings)
            warnings->push_back(std::get<std::string>(result));
    }
    return accepted;
}

json normalizeModSettingValue(ConfigModSetting::Type type, const json& value) {
    if (type == ConfigModSetting::Type::Key && value.is_string())
        return json{{"primary", value}};
    return value;
}

bool modSettingValueFits(const ConfigModSetting& setting, const json& value) {
    switch (setting.type) {
    case ConfigModSetting::Type::Toggle: return value.is_boolean();
    case ConfigModSetting::Type::Key: return value.is_object();
    case ConfigModSetting::Type::Choice:
        return value.is_string() && std::any_of(setting.options.begin(), setting.options.end(), [&](const auto& o) {
                   return o.value == value.get_ref<const std::string&>();
               });
    }
    return false;
}

} // namespace scripting

namespace scripting {

ModSettingValues parseModSettingValues(const json& document) {
    ModSettingValues values;
    if (!document.is_object())
        return values;
    auto mods = document.find("mods");
    if (mods == document.end() || !mods->is_object())
        return values;
    for (const auto& [modId, settings] : mods->items()) {
        if (!settings.is_object())
            continue;
        auto& entry = values[modId];
        for (const auto& [settingId, value] : settings.items())
            entry[settingId] = value;
    }
    return values;
}

json serializeModSettingValues(const ModSettingValues& values) {
    json mods = json::object();
    for (const auto& [modId, settings] : values) {
        if (!settings.empty())
            mods[modId] = settings;
    }
    return mods;
}

json effectiveModSettingValue(const ConfigModSettings& mod, const ModSettingValues& values, const std::string& settingId) {
    auto setting = std::find_if(mod.settings.begin(), mod.settings.end(),
                                [&](const ConfigModSetting& s) { return s.id == settingId; });
    if (setting == mod.settings.end())
        return nullptr;
    if (auto entry = values.find(mod.modFolder); entry != values.end()) {
        if (auto value = entry->second.find(settingId); value != entry->second.end()) {
            json normalized = normalizeModSettingValue(setting->type, value->second);
            if (modSettingValueFits(*setting, normalized))
                return normalized;
        }
    }
    return setting->defaultValue;
}

} // namespace scripting
