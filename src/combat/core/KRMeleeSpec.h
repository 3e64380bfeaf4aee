// The melee settings of a swinging weapon (knife, club, spear): reach and arc, timing, targets,
// damage, knock-back, stun and tranquilizing by weight, stamina cost, recovery and the shove.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct KRMeleeSpec {
    bool present = false;               // the weapon has a "melee" object: it swings
    float range = 1.5f;                 // 0.1 to 16
    float arc = 70.0f;                  // degrees, 1 to 360
    float contactDelay = 0.18f;         // seconds, 0 to 5
    float cooldown = 0.6f;              // seconds, 0.05 to 60, not below contactDelay
    std::int32_t maxTargets = 1;        // 1 to 8
    float damage = 20.0f;
    float knockback = 1.0f;
    float maxKnockback = 1.5f;
    float stunSeconds = 0.0f;
    float stunFullWeight = 0.3f;
    float stunMaxWeight = 2.0f;
    float stunImmunitySeconds = 4.0f;
    float tranquilizeMaxWeight = 0.0f;
    float staminaCost = 0.0f;
    float staminaMinimum = 0.0f;        // not below the cost
    float recoverySeconds = 0.0f;
    float recoveryMinimum = 0.2f;       // 0 to 1
    float strength = 1.0f;              // 1 for a whole blow; not read
    float impulse = 0.0f;
    float maxImpulse = 0.0f;
    float impulseBearing = 0.0f;        // degrees, -180 to 180
    float impulseLift = 0.25f;

    // Reads the weapon's "melee" object over the current values, clamping every number; a note
    // is appended to `notes` (when given) for each value changed. Wrong types are ignored.
    static void parse(const nlohmann::json& weapon, KRMeleeSpec& spec, std::vector<std::string>* notes);

    bool operator==(const KRMeleeSpec&) const = default;
};
