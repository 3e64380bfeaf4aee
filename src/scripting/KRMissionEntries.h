// Reads a "missions" list of a mod into mission entries.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/ConfigMission.h"

namespace scripting {

// Each object with a non-empty "id" that names a "name" and a "script" becomes a mission with
// the id sourceTag + "." + id; refused entries add a warning each. Non-arrays give nothing.
std::vector<ConfigMission> parseMissions(const nlohmann::json& missions, const std::string& sourceTag,
                                         const std::string& owner,
                                         const std::function<std::string(const std::string&)>& resolvePath,
                                         std::vector<std::string>& warnings);

} // namespace scripting
