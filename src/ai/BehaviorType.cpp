#include "ai/BehaviorType.h"

#include <array>
#include <utility>

std::optional<BehaviorType> behaviorTypeNamed(const std::string& name)
{
    static const std::array<std::pair<const char*, BehaviorType>, 6> kNames = {{
        {"AGGRESSIVE_PREDATOR", BehaviorType::AGGRESSIVE_PREDATOR},
        {"APEX_PREDATOR", BehaviorType::APEX_PREDATOR},
        {"DEFENSIVE_CHARGER", BehaviorType::DEFENSIVE_CHARGER},
        {"PURE_HERBIVORE", BehaviorType::PURE_HERBIVORE},
        {"FLYING_AMBIENT", BehaviorType::FLYING_AMBIENT},
        {"WATER_AMBIENT", BehaviorType::WATER_AMBIENT},
    }};
    for (const auto& [text, type] : kNames) {
        if (name == text) return type;
    }
    return std::nullopt;
}
