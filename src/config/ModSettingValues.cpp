// The values the player chose for mods' settings: the effective value of one setting, and the
// save that patches only the "mods" section of a configuration file.
#include "config/KRGameConfiguration.h"

using nlohmann::json;

json KRGameConfiguration::modSettingValue(const std::string& modId, const std::string& settingId) const
{
    for (const ConfigModSettings& mod : modSettings)
        if (mod.modFolder == modId) return scripting::effectiveModSettingValue(mod, modSettingValues, settingId);
    return nullptr;
}

bool KRGameConfiguration::saveModSettingValues(const std::string& path, const scripting::ModSettingValues& values)
{
    return patchConfigFile(path, "mod settings", [&](json& document) {
        json mods = scripting::serializeModSettingValues(values);
        if (mods.empty())
            document.erase("mods");
        else
            document["mods"] = std::move(mods);
    });
}
