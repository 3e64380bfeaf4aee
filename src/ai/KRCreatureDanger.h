// Whether a creature species can hurt a hunter by contact, decided from its creature record.
#pragma once
#include <nlohmann/json.hpp>

// "behavior"."damageOnContact" when it is a boolean; otherwise false for the harmless archetypes
// (PURE_HERBIVORE, FLYING_AMBIENT, WATER_AMBIENT, also written pureHerbivore, flyingAmbient,
// waterAmbient) and true for every other "behaviorType", AGGRESSIVE_PREDATOR when none is
// written. A record that is no object is dangerous.
bool creatureIsDangerous(const nlohmann::json& record);
