#include "config/KRHostSessionPresets.h"

using nlohmann::json;

namespace {

std::string stringMember(const json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasObject(const json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_object();
}

} // namespace

std::string KRHostSessionPreset::timeOfDay() const
{
    const std::string text = session.is_object() ? stringMember(session, "timeOfDay") : std::string();
    return text == "day" || text == "night" || text == "dawn" ? text : std::string();
}

std::vector<KRHostSessionPreset> KRHostSessionPresets::parse(const json& presets, const std::string& ns,
                                                             const std::string& source, std::vector<std::string>* warnings)
{
    std::vector<KRHostSessionPreset> out;
    if (!presets.is_array()) return out;
    for (const json& entry : presets) {
        if (!entry.is_object()) continue;
        const std::string id = stringMember(entry, "id");
        const std::string name = stringMember(entry, "name");
        if (id.empty() || name.empty() || !hasObject(entry, "session")) {
            if (warnings)
                warnings->push_back("host preset '" + (id.empty() ? name : id) +
                                    "' needs an id, a name and a session object; skipped");
            continue;
        }
        KRHostSessionPreset preset;
        preset.id = ns.empty() ? id : ns + "." + id;
        preset.name = name;
        preset.description = stringMember(entry, "description");
        preset.source = source;
        preset.session = entry["session"];
        const std::string mission = stringMember(preset.session, "mission");
        if (!mission.empty() && mission.find('.') == std::string::npos && !ns.empty())
            preset.session["mission"] = ns + "." + mission;
        out.push_back(std::move(preset));
    }
    return out;
}

std::vector<KRHostSessionPreset> KRHostSessionPresets::parseSaved(const json& saved)
{
    std::vector<KRHostSessionPreset> out;
    if (!saved.is_array()) return out;
    for (const json& entry : saved) {
        if (!entry.is_object() || !hasObject(entry, "session")) continue;
        const std::string name = stringMember(entry, "name");
        if (name.empty()) continue;
        KRHostSessionPreset preset;
        preset.id = "user." + std::to_string(out.size());
        preset.name = name;
        preset.session = entry["session"];
        preset.saved = true;
        out.push_back(std::move(preset));
    }
    return out;
}

json KRHostSessionPresets::toSaved(const std::vector<KRHostSessionPreset>& presets)
{
    json out = json::array();
    for (const KRHostSessionPreset& preset : presets)
        if (preset.saved) out.push_back({{"name", preset.name}, {"session", preset.session}});
    return out;
}
