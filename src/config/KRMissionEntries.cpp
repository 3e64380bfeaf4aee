#include "config/KRMissionEntries.h"

#include <optional>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

// The member as text: empty when absent; null when present but not a string.
std::optional<std::string> missionText(const json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end())
        return std::string();
    if (!it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The first of the entry's text fields that is present but not a string, else null.
const char* mistypedMissionField(const json& entry) {
    for (const char* key : {"id", "name", "script", "description"}) {
        if (!missionText(entry, key))
            return key;
    }
    return nullptr;
}

// The mission an entry declares, or the warning that refuses it; `warnings` also gets the
// warnings of files skipped in a mission that is kept.
std::optional<ConfigMission> readMission(const json& entry, const std::string& ns, const std::string& source,
                                         const std::function<std::string(const std::string&)>& resolvePath,
                                         std::vector<std::string>& warnings) {
    if (!entry.is_object()) {
        // Built in place: g++ 12 at -O3 misreads pushing a string made from a long literal as overflowing.
        warnings.emplace_back("mission entry is not an object, skipping");
        return std::nullopt;
    }
    const std::string id = missionText(entry, "id").value_or(std::string());
    if (const char* key = mistypedMissionField(entry)) {
        warnings.push_back((id.empty() ? std::string("mission entry") : "mission '" + id + "'") + ": '" + key +
                           "' is not a text, skipping");
        return std::nullopt;
    }
    if (id.empty()) {
        // Built in place: g++ 12 at -O3 misreads pushing a string made from a long literal as overflowing.
        warnings.emplace_back("mission missing 'id', skipping");
        return std::nullopt;
    }
    const auto resolve = [&](const std::string& path) { return resolvePath ? resolvePath(path) : path; };
    ConfigMission mission;
    mission.id = ns + "." + id;
    mission.name = *missionText(entry, "name");
    if (mission.name.empty()) {
        warnings.push_back("mission '" + id + "' missing 'name', skipping");
        return std::nullopt;
    }
    const std::string script = *missionText(entry, "script");
    if (script.empty()) {
        warnings.push_back("mission '" + id + "' missing 'script', skipping");
        return std::nullopt;
    }
    mission.script = resolve(script);
    mission.description = *missionText(entry, "description");
    mission.source = source;
    if (auto files = entry.find("files"); files != entry.end() && files->is_array()) {
        for (const json& file : *files) {
            if (file.is_string() && !file.get_ref<const std::string&>().empty())
                mission.files.push_back(resolve(file.get<std::string>()));
            else
                warnings.push_back("mission '" + id + "' lists a file that is not a path; skipped");
        }
    }
    return mission;
}

} // namespace

namespace scripting {

std::vector<ConfigMission> parseMissions(const json& missions, const std::string& ns, const std::string& source,
                                         const std::function<std::string(const std::string&)>& resolvePath,
                                         std::vector<std::string>& warnings) {
    std::vector<ConfigMission> result;
    if (!missions.is_array())
        return result;
    for (const json& entry : missions) {
        if (auto mission = readMission(entry, ns, source, resolvePath, warnings))
            result.push_back(std::move(*mission));
    }
    return result;
}

} // namespace scripting
