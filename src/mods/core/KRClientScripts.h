// The client scripts a mod ships: Lua scripts that run on each player's machine.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct ConfigClientScript {
    std::string id;         // mod folder + "." + the script's id
    std::string name;
    std::string script;     // path of the Lua file
    std::string mod;        // the declaring mod's folder name

    bool operator==(const ConfigClientScript&) const = default;
};

namespace scripting {

// The accepted scripts of a "clientScripts" array; one warning per refused entry. An empty
// path mapping keeps script paths as written.
std::vector<ConfigClientScript> parseClientScripts(const nlohmann::json& scripts, const std::string& modFolder,
                                                   const std::function<std::string(const std::string&)>& mapPath,
                                                   std::vector<std::string>* warnings);

} // namespace scripting
