// The look of dropped-weapon and resupply pickups, read from the runtime folder's own
// configuration by the game-content load; never written.
#pragma once
#include <string>

#include <glm/vec3.hpp>

#include "config/KRGameConfigurationRecords.h"

struct KRGameConfigurationRecords::PickupConfig {
    float weaponLifetime = 180.0f;      // seconds a dropped weapon stays, at least 0
    float weaponRadius = 16.0f;         // pick-up radii, world units, 8 to 128
    float resupplyRadius = 32.0f;
    std::string sound;                  // resolved sound file; empty for none
    glm::vec3 glowColor{1.0f, 0.78f, 0.25f}; // each 0 to 4
    float glowIntensity = 1.0f;         // 0 to 10
    float glowSize = 14.0f;             // 0 to 128
    float glowPulseHz = 0.05f;          // 0 to 10
    float glowPulseDepth = 1.0f;        // 0 to 1
    float glowPulseRest = 0.9f;         // 0 to 0.9
    float lightIntensity = 1.5f;        // 0 to 20
    float lightRange = 40.0f;            // 0 to 512
    float glowRange = 320.0f;           // 0 to 4096

    bool operator==(const PickupConfig&) const = default;
};

struct KRGameConfigurationRecords::CreatureSpacingConfig {
    bool enabled = true;                // creatures in groups keep apart
    float setback = 0.3f;               // 0 to 2

    bool operator==(const CreatureSpacingConfig&) const = default;
};
