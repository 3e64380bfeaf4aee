#include "config/KRWeaponLoadoutWire.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"

using nlohmann::json;
using WeaponConfig = KRGameConfigurationRecords::WeaponConfig;

namespace {

// Rewrites every absolute path text below `value`; members that name no portable file are erased.
void makePathsPortable(json& value, const PathResolver& resolver, const std::string& sessionBundleId)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (it->is_string() && std::filesystem::path(it->get<std::string>()).has_root_directory()) {
                const std::string id =
                    KRResourceId::fromAbsolutePath(it->get<std::string>(), resolver, sessionBundleId).serialize();
                if (id.empty()) {
                    it = value.erase(it);
                    continue;
                }
                *it = id;
            } else {
                makePathsPortable(*it, resolver, sessionBundleId);
            }
            ++it;
        }
    } else if (value.is_array()) {
        json kept = json::array();
        for (json& element : value) {
            if (element.is_string() && std::filesystem::path(element.get<std::string>()).has_root_directory()) {
                const std::string id =
                    KRResourceId::fromAbsolutePath(element.get<std::string>(), resolver, sessionBundleId).serialize();
                if (!id.empty()) kept.push_back(id);
                continue;
            }
            makePathsPortable(element, resolver, sessionBundleId);
            kept.push_back(std::move(element));
        }
        value = std::move(kept);
    }
}

} // namespace

std::string KRWeaponLoadoutWire::entryKey(std::int32_t slot, std::size_t index, const WeaponConfig& weapon)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d.%03d ", std::clamp(slot, 0, 999),
                  static_cast<int>(std::min<std::size_t>(index, 999)));
    return prefix + (weapon.weaponId.empty() ? weapon.weaponName : weapon.weaponId);
}

std::string KRWeaponLoadoutWire::serialize(const Slots& slots, const json& equipment, const PathResolver& resolver,
                                           const std::string& sessionBundleId)
{
    json weapons = json::object();
    for (const auto& [slot, list] : slots) {
        for (std::size_t index = 0; index < list.size(); ++index) {
            const WeaponConfig& weapon = list[index];
            json entry = weapon.sourceJson.is_object() ? weapon.sourceJson : json::object();
            makePathsPortable(entry, resolver, sessionBundleId);
            entry["weaponSlot"] = slot;
            entry["weaponName"] = weapon.weaponName;
            entry["weaponId"] = weapon.weaponId;
            weapons[entryKey(slot, index, weapon)] = std::move(entry);
        }
    }
    json document = {{"weapons", std::move(weapons)}};
    document["equipment"] = equipment;
    return document.dump();
}
