// Host presets: named sets of host session rules offered by the host dialog, from the game's
// own "host-presets.json", from mods, or saved by the player.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class KRHostSessionRules;

struct KRHostSessionPreset {
    std::string id;                     // namespaced id; saved presets "user." and a number
    std::string name;                   // display name
    std::string description;
    std::string source;                 // empty for the game's own file, else the mod's folder name
    nlohmann::json session;             // the host session rules, optionally "timeOfDay"
    bool saved = false;                 // saved by the player; only these are written back

    // The session's "timeOfDay" when exactly "day", "night" or "dawn", else empty.
    std::string timeOfDay() const;

    bool operator==(const KRHostSessionPreset&) const = default;
};

class KRHostSessionPresets {
public:
    // The complete entries of a presets array (id, name and session object), ids and mission ids
    // given the namespace. An incomplete entry, one whose id, name or description is not a text,
    // or one whose session holds mistyped computer hunter rules is skipped with a warning (when a
    // list is given); entries that are not objects are skipped silently.
    static std::vector<KRHostSessionPreset> parse(const nlohmann::json& presets, const std::string& ns,
                                                  const std::string& source, std::vector<std::string>* warnings);
    // The player's saved presets ({"name", "session"} objects), numbered "user.0", "user.1", ...
    static std::vector<KRHostSessionPreset> parseSaved(const nlohmann::json& saved);
    // The saved presets of the list as {"name", "session"} objects.
    static nlohmann::json toSaved(const std::vector<KRHostSessionPreset>& presets);
    // A new session object: the rules' keys, and "timeOfDay" when one is given.
    static nlohmann::json sessionFrom(const KRHostSessionRules& rules, const std::string& timeOfDay);
};
