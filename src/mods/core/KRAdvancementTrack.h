// A ladder of player ranks reached by score, declared by the configuration or a mod: which rank
// a score holds, which rank gates a menu item, and which game modes the ladder serves.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// A copy of the text with ASCII lower-case letters made upper case: the canonical rank id.
std::string KRAdvancementCanonicalId(const std::string& text);

struct KRAdvancementLevel {
    std::string id;             // canonical rank id
    std::string name;           // display name
    std::int32_t score = 0;     // threshold at which the rank is reached
    std::string rankUpScreen;   // menu screen shown on reaching it; empty for none

    bool operator==(const KRAdvancementLevel&) const = default;
};

struct KRAdvancementTrack {
    std::string source;                 // declaring mod folder; empty for the configuration's own
    std::vector<std::string> groups;    // further modes served
    std::int32_t startingScore = 0;
    std::vector<KRAdvancementLevel> levels; // by score ascending, ties in JSON order

    static KRAdvancementTrack parse(const nlohmann::json& value, const std::string& source);
    std::optional<KRAdvancementLevel> levelForScore(std::int32_t score) const;
    std::int32_t indexForScore(std::int32_t score) const;
    std::optional<KRAdvancementLevel> findLevel(const std::string& reference) const;
    bool servesMode(const std::string& mode) const;
    std::optional<KRAdvancementLevel> resolveGate(const std::string& reference) const;
    bool isUnlocked(const std::string& reference, std::int32_t score) const;

    bool operator==(const KRAdvancementTrack&) const = default;
};
