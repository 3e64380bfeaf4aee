#include "mods/core/KRClientScripts.h"

using json = nlohmann::json;

namespace scripting {

std::vector<ConfigClientScript> parseClientScripts(const json& scripts, const std::string& modFolder,
                                                   const std::function<std::string(const std::string&)>& mapPath,
                                                   std::vector<std::string>* warnings) {
    std::vector<ConfigClientScript> accepted;
    if (!scripts.is_array())
        return accepted;
    // Copied from a reference: g++ 12 at -O3 misreads moving in a string made from a long literal as overflowing.
    auto warn = [&](const std::string& text) {
        if (warnings)
            warnings->push_back(text);
    };
    for (const json& entry : scripts) {
        if (!entry.is_object()) {
            warn("clientScripts entry is not an object, skipping");
            continue;
        }
        const std::string id = entry.value("id", std::string());
        if (id.empty()) {
            warn("client script missing 'id', skipping");
            continue;
        }
        const std::string script = entry.value("script", std::string());
        if (script.empty()) {
            warn("client script '" + id + "' missing 'script', skipping");
            continue;
        }
        accepted.push_back({modFolder + "." + id, entry.value("name", id), mapPath ? mapPath(script) : script, modFolder});
    }
    return accepted;
}

} // namespace scripting
