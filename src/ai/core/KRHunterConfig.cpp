#include "ai/core/KRHunterConfig.h"

#include <cstdio>
#include <iostream>

using json = nlohmann::json;

namespace {

// The archetype members of an object; a policy object's own keys are left out of its archetype.
HunterArchetype archetypeFrom(const json& object, const std::string& source, bool policyObject) {
    HunterArchetype archetype;
    archetype.source = source;
    archetype.settings = json::object();
    for (const auto& [key, value] : object.items()) {
        const bool policyKey =
            key == "enabled" || key == "maxLiving" || key == "groups" || key == "use" || key == "overrides";
        if (!policyObject || !policyKey)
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
        HunterArchetype archetype = archetypeFrom(element, source, false);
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
                HunterArchetype archetype = archetypeFrom(value, label, false);
                archetype.name = name;
                policy.overrides[name] = std::move(archetype);
            }
        }
    }
    policy.defaults = archetypeFrom(object, label, true);
    return policy;
}

void HunterPolicySpec::mergeInto(const HunterPolicySpec& other) {
    if (other.enabled)
        enabled = other.enabled;
    if (other.maxLiving)
        maxLiving = other.maxLiving;
    if (other.groups)
        groups = other.groups;
    if (other.use)
        use = other.use;
    other.defaults.mergeInto(defaults);
    for (const auto& [key, archetype] : other.overrides) {
        auto found = overrides.find(key);
        if (found == overrides.end())
            overrides.emplace(key, archetype);
        else
            archetype.mergeInto(found->second);
    }
}

std::map<std::string, HunterPolicySpec> KRHunterConfig::parseSessionDefaults(const json& document,
                                                                             const PathFunction& resolvePath) {
    std::map<std::string, HunterPolicySpec> policies;
    if (!document.is_object())
        return policies;
    auto session = document.find("huntSession");
    if (session == document.end() || !session->is_object())
        return policies;
    auto defaults = session->find("hunterDefaults");
    if (defaults == session->end() || !defaults->is_object())
        return policies;
    for (const auto& [mode, value] : defaults->items())
        policies[mode] = parsePolicy(value, "", resolvePath);
    return policies;
}

std::string KRHunterConfig::describe(const HunterArchetype& archetype) {
    std::string text = archetype.name;
    const json& s = archetype.settings;
    if (!s.is_object())
        return text;
    if (auto groups = stringList(s, "groups"); groups && !groups->empty()) {
        text += " [";
        for (std::size_t i = 0; i < groups->size(); ++i)
            text += (i ? ", " : "") + (*groups)[i];
        text += "]";
    }
    if (auto weapon = s.find("weapon"); weapon != s.end() && weapon->is_object()) {
        if (auto mode = weapon->find("mode"); mode != weapon->end() && mode->is_string())
            text += " weapon=" + mode->get<std::string>();
    }
    if (auto limit = s.find("maxActive"); limit != s.end() && limit->is_number_integer())
        text += " maxActive=" + std::to_string(limit->get<std::int64_t>());
    if (auto placement = s.find("placement"); placement != s.end() && placement->is_object()) {
        if (auto chance = placement->find("chance"); chance != placement->end() && chance->is_number()) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%f", chance->get<double>());
            text += std::string(" chance=") + buffer;
        }
    }
    if (auto behavior = s.find("behavior"); behavior != s.end() && behavior->is_object()) {
        if (auto script = behavior->find("script"); script != behavior->end() && script->is_string())
            text += " script=" + script->get<std::string>();
    }
    return text;
}
