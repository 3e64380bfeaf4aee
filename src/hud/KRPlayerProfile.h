// Player profiles, as far as mods reach them: the score a new profile starts with under a mod
// or a rank ladder's group.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class KRPlayerProfile {
public:
    // Enters or replaces the starting score under a name (a mod folder or a track group);
    // an empty name is ignored.
    static void setModStartingScore(const std::string& name, std::int32_t score);
    // The starting score entered under a name, if any.
    static std::optional<std::int32_t> modStartingScore(const std::string& name);
};
