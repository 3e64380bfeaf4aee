// A weapon's "muzzleFlash" block: the colour, strength, reach and length of the light flash at
// the muzzle, or the flash turned off.
#pragma once
#include <optional>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

struct KRMuzzleFlashConfig {
    std::optional<bool> enabled;        // unset: flash unless the weapon launches a projectile model
    glm::vec3 color{1.0f, 0.85f, 0.6f};
    float intensity = 3.0f;
    float range = 64.0f;                // world units
    float duration = 0.07f;             // seconds
    bool present = false;               // the weapon gave a "muzzleFlash" value

    // Reads the weapon's "muzzleFlash" (an object or a boolean); other shapes change nothing.
    static void parse(const nlohmann::json& weapon, KRMuzzleFlashConfig& config);
    static nlohmann::json serialize(const KRMuzzleFlashConfig& config);

    bool operator==(const KRMuzzleFlashConfig&) const = default;
};
