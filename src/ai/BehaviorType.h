// The behaviour archetype of a creature, as its record names it in "behaviorType".
#pragma once
#include <cstdint>
#include <optional>
#include <string>

enum class BehaviorType : std::int32_t {
    AGGRESSIVE_PREDATOR = 0,
    APEX_PREDATOR = 1,
    DEFENSIVE_CHARGER = 2,
    PURE_HERBIVORE = 3,
    FLYING_AMBIENT = 4,
    WATER_AMBIENT = 5,
};

// The archetype written exactly (case-sensitive) as its upper-case name; none for anything else.
std::optional<BehaviorType> behaviorTypeNamed(const std::string& name);
