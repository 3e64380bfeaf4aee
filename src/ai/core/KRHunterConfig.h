// The configuration of computer-controlled hunters as far as configuration and mods hold it:
// archetypes (kept as their settings object, merged by name) and per-map hunter policies.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One archetype of computer-controlled hunter, by name, with the settings it sets.
struct HunterArchetype {
    std::string name;
    std::string source;         // who declared it (a mod folder name)
    nlohmann::json settings;    // the archetype's members as written (an object)

    // Lays this archetype's set fields over the other one.
    void mergeInto(HunterArchetype& other) const;
    bool operator==(const HunterArchetype&) const = default;
};

struct HunterPolicySpec {
    std::optional<bool> enabled;
    std::optional<std::int32_t> maxLiving;
    std::optional<std::vector<std::string>> groups;
    std::optional<std::vector<std::string>> use;
    std::map<std::string, HunterArchetype> overrides;   // by archetype name
    HunterArchetype defaults;                           // the policy object's own archetype members

    // Every field set in the other policy wins here; overrides are inserted or merged by name.
    void mergeInto(const HunterPolicySpec& other);
    bool operator==(const HunterPolicySpec&) const = default;
};

class KRHunterConfig {
public:
    using PathFunction = std::function<std::string(const std::string&)>;

    // The named archetypes of a document's "hunters" array; unnamed ones are logged and skipped.
    static std::vector<HunterArchetype> parseArchetypes(const nlohmann::json& document, const std::string& source,
                                                        const PathFunction& resolvePath);
    // Updates an archetype of the same name from each incoming one, or appends a copy.
    static void mergeArchetypes(std::vector<HunterArchetype>& archetypes, const std::vector<HunterArchetype>& incoming);
    // A hunter policy object; anything but an object gives an empty policy.
    static HunterPolicySpec parsePolicy(const nlohmann::json& object, const std::string& label,
                                        const PathFunction& mapPath);
    // The policies of "huntSession"."hunterDefaults" by game mode; empty when either is missing.
    static std::map<std::string, HunterPolicySpec> parseSessionDefaults(const nlohmann::json& document,
                                                                        const PathFunction& resolvePath);
    // One line for the log: the name, then groups, weapon mode, active limit, chance and script when set.
    static std::string describe(const HunterArchetype& archetype);
};
