#include "ai/KRHunterConfig.h"

#include <iostream>

using json = nlohmann::json;

namespace {

// The archetype members of an object: every member but the policy's own keys.
HunterArchetype archetypeFrom(const json& object, const std::string& source) {
    HunterArchetype archetype;
    archetype.source = source;
    archetype.settings = json::object();
    for (const auto& [key, value] : object.items()) {
        if (key != "enabled" && key != "maxLiving" && key != "groups" && key != "use" && key != "overrides")
            archetype.settings[key] = value;
    }
    archetype.name = archetype.settings.value("name", std::string());
    return archetype;
}

std::optional<std::vector<std::string>> stringList(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return std::nullopt;
    std::vector<std::string> list;
    for (const json& element : *found) {
        if (element.is_string())
            list.push_back(element.get<std::string>());
    }
    return list;
}

} // namespace

void HunterArchetype::mergeInto(HunterArchetype& other) const {
    if (!other.settings.is_object())
        other.settings = json::object();
    for (const auto& [key, value] : settings.items())
        other.settings[key] = value;
    other.source = source;
}

std::vector<HunterArchetype> KRHunterConfig::parseArchetypes(const json& document, const std::string& source,
                                                             const PathFunction&) {
    std::vector<HunterArchetype> archetypes;
    auto hunters = document.is_object() ? document.find("hunters") : document.end();
    if (!document.is_object() || hunters == document.end() || !hunters->is_array())
        return archetypes;
    for (const json& element : *hunters) {
        if (!element.is_object())
            continue;
        HunterArchetype archetype = archetypeFrom(element, source);
        if (archetype.name.empty()) {
            std::cout << "[Hunters] Skipping an entry with no \"name\"\n";
            continue;
        }
        archetypes.push_back(std::move(archetype));
    }
    return archetypes;
}

void KRHunterConfig::mergeArchetypes(std::vector<HunterArchetype>& archetypes, const std::vector<HunterArchetype>& incoming) {
    for (const HunterArchetype& archetype : incoming) {
        auto same = std::find_if(archetypes.begin(), archetypes.end(),
                                 [&](const HunterArchetype& a) { return a.name == archetype.name; });
        if (same != archetypes.end())
            archetype.mergeInto(*same);
        else
            archetypes.push_back(archetype);
    }
}

HunterPolicySpec KRHunterConfig::parsePolicy(const json& object, const std::string& label, const PathFunction&) {
    HunterPolicySpec policy;
    if (!object.is_object())
        return policy;
    if (auto enabled = object.find("enabled"); enabled != object.end() && enabled->is_boolean())
        policy.enabled = enabled->get<bool>();
    if (auto maxLiving = object.find("maxLiving"); maxLiving != object.end() && maxLiving->is_number_integer())
        policy.maxLiving = maxLiving->get<std::int32_t>();
    policy.groups = stringList(object, "groups");
    policy.use = stringList(object, "use");
    if (auto overrides = object.find("overrides"); overrides != object.end() && overrides->is_object()) {
        for (const auto& [name, value] : overrides->items()) {
            if (value.is_object()) {
                HunterArchetype archetype = archetypeFrom(value, label);
                archetype.name = name;
                policy.overrides[name] = std::move(archetype);
            }
        }
    }
    policy.defaults = archetypeFrom(object, label);
    return policy;
}
