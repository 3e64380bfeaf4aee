// A weapon's "sparks" block: whether its hits strike sparks, their colour, count and life, and
// the light flash that goes with them, scaled by the hit's damage against a reference damage.
#pragma once
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

struct KRImpactSparkConfig {
    std::optional<bool> enabled;        // true always, false never, unset: only projectiles without a model
    glm::vec3 color{1.0f, 0.72f, 0.36f};
    float intensity = 1.0f;             // overall strength, multiplies count and light
    std::int32_t count = 28;            // sparks at the reference damage
    float referenceDamage = 40.0f;      // damage at which the scale is 1
    float lifetime = 0.8f;              // seconds
    bool light = true;                  // a light flash goes with the sparks
    float lightIntensity = 0.75f;
    float lightRange = 48.0f;           // world units
    bool present = false;               // the weapon has a "sparks" key

    // Reads the weapon object's "sparks" key; other shapes and wrongly typed keys change nothing.
    static void parse(const nlohmann::json& weapon, KRImpactSparkConfig& config);
    static nlohmann::json serialize(const KRImpactSparkConfig& config);

    float scaleFor(float damage) const;
    std::int32_t countFor(float damage) const;
    float lightIntensityFor(float damage) const;

    bool operator==(const KRImpactSparkConfig&) const = default;
};
