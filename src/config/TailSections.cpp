// The last sections of the written document: "log", "mods" and "difficulty", each written only
// when it differs from what an absent section means; and the reader of "mods".
#include <iostream>

#include "config/KRGameConfiguration.h"

using nlohmann::json;

void KRGameConfiguration::parseModSettingsConfig(const json& document)
{
    modSettingValues = scripting::parseModSettingValues(document);
    if (!modSettingValues.empty()) std::cout << "[Config] Mod settings for " << modSettingValues.size() << " mod(s)" << std::endl;
}

void KRGameConfiguration::writeLog(json& document) const
{
    const LogConfig& log = logConfig;
    const bool allDetail = log.shots && log.hits && log.packets && log.assets;
    json section = json::object();
    const std::pair<const char*, const std::string*> paths[] = {
        {"console", &log.console}, {"errors", &log.errors}, {"startup", &log.startup}, {"network", &log.network}};
    for (const auto& [key, path] : paths)
        if (!path->empty()) section[key] = *path;
    if (!allDetail)
        section["detail"] = {{"shots", log.shots}, {"hits", log.hits}, {"packets", log.packets}, {"assets", log.assets}};
    if (!section.empty()) document["log"] = std::move(section);
}

void KRGameConfiguration::writeModSettingValues(json& document) const
{
    if (modSettingValues.empty()) return;
    json values = scripting::serializeModSettingValues(modSettingValues);
    if (!values.is_null() && !values.empty()) document["mods"] = std::move(values);
}

void KRGameConfiguration::writeDifficulty(json& document) const
{
    if (aiSensitivity != 1.0f || aiAggression != 1.0f)
        document["difficulty"] = {{"aiSensitivity", aiSensitivity}, {"aiAggression", aiAggression}};
}
