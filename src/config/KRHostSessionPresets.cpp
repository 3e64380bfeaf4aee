#include "config/KRHostSessionPresets.h"

#include "config/KRHostSessionRules.h"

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

// The first of the entry's text fields that is present but not a string, else null.
const char* mistypedPresetField(const json& entry)
{
    for (const char* key : {"id", "name", "description"}) {
        auto it = entry.find(key);
        if (it != entry.end() && !it->is_string()) return key;
    }
    return nullptr;
}

// What an entry is called in a warning: its id, else its name, else its place in the array.
std::string labelOf(const json& entry, std::size_t index)
{
    const std::string id = stringMember(entry, "id");
    if (!id.empty()) return id;
    const std::string name = stringMember(entry, "name");
    // append rather than "#" + …: g++ 12 at -O3 misreads the prefix insert as overflowing.
    return name.empty() ? std::string("#").append(std::to_string(index)) : name;
}

// Why a preset entry from a file or a mod cannot be used; empty when it can.
std::string problemOf(const json& entry, std::size_t index)
{
    const std::string label = labelOf(entry, index);
    if (const char* key = mistypedPresetField(entry))
        return "host preset '" + label + "': \"" + key + "\" must be a text; skipped";
    if (stringMember(entry, "id").empty() || stringMember(entry, "name").empty() || !hasObject(entry, "session"))
        return "host preset '" + label + "' needs an id, a name and a session object; skipped";
    std::vector<std::string> ruleProblems;
    KRHostSessionRules::fromJson(entry["session"], &ruleProblems);
    if (!ruleProblems.empty()) return "host preset '" + label + "': " + ruleProblems.front() + "; skipped";
    return {};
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
    for (std::size_t index = 0; index < presets.size(); ++index) {
        const json& entry = presets[index];
        if (!entry.is_object()) continue;
        if (const std::string problem = problemOf(entry, index); !problem.empty()) {
            if (warnings) warnings->push_back(problem);
            continue;
        }
        KRHostSessionPreset preset;
        const std::string id = stringMember(entry, "id");
        preset.id = ns.empty() ? id : ns + "." + id;
        preset.name = stringMember(entry, "name");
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

json KRHostSessionPresets::sessionFrom(const KRHostSessionRules& rules, const std::string& timeOfDay)
{
    json session = json::object();
    rules.writeTo(session);
    if (!timeOfDay.empty()) session["timeOfDay"] = timeOfDay;
    return session;
}
