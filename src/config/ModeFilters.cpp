// Which mod content is in force in a game mode: the equipment patches of the mods serving it, the
// classic modes' admission of an item, the rank track of a mode and the spawns of the active group.
#include <algorithm>
#include <iostream>

#include "config/KRGameConfiguration.h"
#include "menus/core/KRMenuConfig.h"
#include "resources/KRCanonicalContent.h"

using nlohmann::json;

namespace {

bool isEmptyDocument(const json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

// "camp" and "custom" entries are told apart by their id as well.
bool sameEntry(const json& existing, const std::string& type, const json& id, bool byId)
{
    if (!existing.is_object() || existing.value("type", json()) != json(type)) return false;
    return !byId || existing.value("id", json()) == id;
}

void mergeListEntry(json& list, const json& element)
{
    if (!element.is_object()) return;
    const auto typeMember = element.find("type");
    const std::string type = typeMember != element.end() && typeMember->is_string() ? typeMember->get<std::string>() : "";
    const bool byId = type == "camp" || type == "custom";
    const auto idMember = element.find("id");
    const std::string idText = idMember != element.end() && idMember->is_string() ? idMember->get<std::string>() : "";
    if (type.empty() || (byId && idText.empty())) {
        list.push_back(element);
        return;
    }
    const auto match = std::find_if(list.begin(), list.end(),
                                    [&](const json& existing) { return sameEntry(existing, type, json(idText), byId); });
    if (match != list.end())
        *match = KRMenuConfig::deepMergeJson(*match, element);
    else
        list.push_back(element);
}

void applyPatch(json& equipment, const json& patch)
{
    if (!equipment.is_object()) equipment = json::object();
    for (const auto& [key, value] : patch.items()) {
        json& target = equipment[key];
        if ((key == "slots" || key == "passive") && value.is_array()) {
            if (!target.is_array()) target = json::array();
            for (const json& element : value) mergeListEntry(target, element);
        } else if (value.is_object() && target.is_object()) {
            target = KRMenuConfig::deepMergeJson(target, value);
        } else {
            target = value;
        }
    }
}

} // namespace

bool KRGameConfiguration::equipmentOverrideApplies(const ConfigEquipmentOverride& override, const std::string& mode,
                                                   const std::vector<ModSelection>& selection,
                                                   const std::string& ownerKey) const
{
    bool serves = false;
    if (mode == "selected")
        serves = std::any_of(selection.begin(), selection.end(),
                             [&](const ModSelection& chosen) { return override.servesMode(chosen.id); });
    else if (mode == "all")
        serves = !override.ownLoadMode || ownerKey.empty() || ownerKey == override.modFolder;
    else
        serves = override.servesMode(mode);
    if (!serves || override.requiresSetting.empty()) return serves;
    return modSettingValue(override.modFolder, override.requiresSetting) == json(true);
}

void KRGameConfiguration::applyEquipmentOverridesForMode(const std::string& mode, const std::vector<ModSelection>& selection,
                                                         const std::string& ownerKey)
{
    if (isEmptyDocument(equipmentBase)) return;
    equipment = equipmentBase;
    int inForce = 0;
    for (const ConfigEquipmentOverride& override : equipmentOverrides) {
        if (!equipmentOverrideApplies(override, mode, selection, ownerKey)) continue;
        applyPatch(equipment, override.json);
        ++inForce;
    }
    if (inForce > 0)
        std::cout << "[Config] Equipment: " << inForce << " mod patch(es) in force under \"" << mode << "\"" << std::endl;
}

bool KRGameConfiguration::baseSelectionAdmits(const std::string& mode, const std::vector<std::string>& groups,
                                              const std::string& provider) const
{
    bool byDefault = true;
    if (!provider.empty() && !KRCanonicalContent::instance().isProvider(provider)) {
        if (!addOnMods.count(provider)) return false;
        byDefault = false;
    }
    if (!provider.empty() && allModeOnlyAddOns.count(provider)) return false;
    if (std::find(groups.begin(), groups.end(), mode) != groups.end()) return true;
    return groups.empty() ? byDefault : false;
}

const KRAdvancementTrack* KRGameConfiguration::advancementFor(const std::string& mode) const
{
    if (mode.empty() || mode == "selected" || mode == "all") return nullptr;
    const auto found = std::find_if(advancementTracks.begin(), advancementTracks.end(), [&](const KRAdvancementTrack& track) {
        return !track.levels.empty() && track.servesMode(mode);
    });
    return found == advancementTracks.end() ? nullptr : &*found;
}

std::vector<ConfigSpawn> KRGameConfiguration::getFilteredSpawns() const
{
    const std::string& group = map.activeSpawnGroup;
    if (group.empty()) return spawns;
    std::vector<ConfigSpawn> kept;
    std::copy_if(spawns.begin(), spawns.end(), std::back_inserter(kept), [&](const ConfigSpawn& spawn) {
        return spawn.groups.empty() || std::find(spawn.groups.begin(), spawn.groups.end(), group) != spawn.groups.end();
    });
    std::cout << "[Config] Filtered spawns: " << kept.size() << " of " << spawns.size() << " (active group: " << group
              << ")" << std::endl;
    return kept;
}
