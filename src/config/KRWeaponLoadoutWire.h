// The weapon loadout a host sends to its guests: every weapon of every slot as the entry the
// configuration's weapons reader reads, local paths turned into portable resource ids.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/WeaponConfig.h"

class PathResolver;

namespace KRWeaponLoadoutWire {

using Slots = std::map<std::int32_t, std::vector<KRGameConfigurationRecords::WeaponConfig>>;

// The key of one weapon: slot and index as three digits each ("001.000 CANONICAL.rifle"), so that
// reading the keys in order restores the slots and their order.
std::string entryKey(std::int32_t slot, std::size_t index, const KRGameConfigurationRecords::WeaponConfig& weapon);

// The JSON text of a loadout: "weapons" and "equipment". Absolute paths inside an entry become
// resource ids (mod files as members of `sessionBundleId` when it is not empty); a path outside
// every known folder is left out.
std::string serialize(const Slots& slots, const nlohmann::json& equipment, const PathResolver& resolver,
                      const std::string& sessionBundleId);

} // namespace KRWeaponLoadoutWire
