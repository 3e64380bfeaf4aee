// Reads a "missions" list (of the configuration or of a mod) into mission entries.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/ConfigMission.h"

namespace scripting {

// Each object with a non-empty "id", "name" and "script" becomes a mission with the id ns + "." +
// id (the dot also when ns is empty) and the given source; the script and every file pass through
// resolvePath when it is set. Refused entries (not objects, missing or wrongly typed texts) and
// files that are not paths add a warning each, naming the entry by the id as written; the rest of
// the array is still read. Non-arrays give nothing.
std::vector<ConfigMission> parseMissions(const nlohmann::json& missions, const std::string& ns,
                                         const std::string& source,
                                         const std::function<std::string(const std::string&)>& resolvePath,
                                         std::vector<std::string>& warnings);

} // namespace scripting
