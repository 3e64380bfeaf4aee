// Tuning of the human hunter's body: swimming and breath, movement gaits and jumping, and fall
// damage. Each record lays a JSON object over its current values with applyJson.
#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

struct HunterSwimmingConfig {
    float afloatSeconds = 60.0f;        // seconds the hunter stays afloat
    float breathSeconds = 90.0f;        // seconds of breath under water
    float underwaterRegenSeconds = 28.0f;
    std::string drownAnimation = "Hr_dead2";
    std::string restAnimation = "Hr_dead2b";
    float climbOutHeight = 8.0f;

    // Numbers raised to at least 1 (times) or 0 (height); non-empty texts only; wrong types ignored.
    void applyJson(const nlohmann::json& value);

    bool operator==(const HunterSwimmingConfig&) const = default;
};

struct HunterMovementConfig {
    float runSpeed = 3.2f;              // 0.5 to 20
    float walkFraction = 0.28f;         // fractions 0 to 2.55 unless noted
    float sprintScale = 1.35f;          // 1 to 2.55
    float strafeFraction = 0.5f;
    float backpedalFraction = 0.4f;
    float crouchFraction = 0.3f;
    float swimFraction = 0.25f;
    float jumpHeight = 0.904f;          // 0.25 to 1.8
    float jumpStaminaCost = 6.0f;       // 0 to 100
    float hopWindowSeconds = 0.5f;      // 0 to 2.55
    float hopTakeoffScale = 0.8f;       // 0.3 to 1

    // Reads each key when it is a number, then clamps.
    void applyJson(const nlohmann::json& value);
    // Brings every member into its range; a non-finite value becomes the range's lower end.
    void clamp();

    bool operator==(const HunterMovementConfig&) const = default;
};

struct HunterFallDamageConfig {
    bool enabled = true;                // falls can hurt
    float safeHeight = 2.5f;
    float lethalHeight = 8.125f;        // at least safeHeight + 0.5 after reading

    void applyJson(const nlohmann::json& value);

    bool operator==(const HunterFallDamageConfig&) const = default;
};
