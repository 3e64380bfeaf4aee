#include "scripting/KRMissionEntries.h"

using json = nlohmann::json;

namespace scripting {

std::vector<ConfigMission> parseMissions(const json& missions, const std::string& sourceTag, const std::string& owner,
                                         const std::function<std::string(const std::string&)>& resolvePath,
                                         std::vector<std::string>& warnings) {
    std::vector<ConfigMission> result;
    if (!missions.is_array())
        return result;
    for (const json& entry : missions) {
        if (!entry.is_object()) {
            warnings.push_back("mission entry is not an object, skipping");
            continue;
        }
        const std::string id = entry.value("id", std::string());
        if (id.empty()) {
            warnings.push_back("mission missing 'id', skipping");
            continue;
        }
        const std::string name = entry.value("name", std::string());
        const std::string script = entry.value("script", std::string());
        if (name.empty() || script.empty()) {
            warnings.push_back("mission '" + id + (name.empty() ? "' missing 'name', skipping" : "' missing 'script', skipping"));
            continue;
        }
        ConfigMission mission;
        mission.id = sourceTag + "." + id;
        mission.name = name;
        mission.description = entry.value("description", std::string());
        mission.script = resolvePath(script);
        mission.modFolder = owner;
        if (auto files = entry.find("files"); files != entry.end() && files->is_array()) {
            for (const json& file : *files) {
                if (file.is_string())
                    mission.files.push_back(resolvePath(file.get<std::string>()));
                else
                    warnings.push_back("mission '" + id + "' lists a file that is not a path; skipped");
            }
        }
        result.push_back(std::move(mission));
    }
    return result;
}

} // namespace scripting
