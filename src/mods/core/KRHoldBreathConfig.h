// A weapon's "holdBreath" block: holding the breath to steady the aim, its length, steadiness,
// focus, posture, the winded time afterwards and the breath sounds.
#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

struct KRHoldBreathConfig {
    bool enabled = false;
    float seconds = 4.0f;               // how long the breath is held
    float steady = 0.75f;               // 0 to 1
    float focus = 1.0f;                 // 0 to 1
    bool focusToCrouch = false;         // "focusTo": "crouch"
    float winded = 3.0f;                // seconds winded afterwards
    std::string inhaleSound;            // file paths
    std::string exhaleSound;

    // Reads a weapon entry's "holdBreath"; an entry without one gets hold breath on with
    // crouching as the focus posture. Wrongly typed keys are skipped.
    static void parse(const nlohmann::json& weapon, KRHoldBreathConfig& config);
    // Fills empty sounds with the mod's legacy breath files (SOUNDFX/BREATH1.WAV and
    // SOUNDFX/BREATH2.WAV, any letter case) when the folder has them.
    void defaultToModFolder(const std::string& modFolder);
    // The existing regular file under root whose components match the relative path in any
    // letter case, keeping the case found on disk; empty when there is none.
    static std::string findIgnoringCase(const std::string& root, const std::string& relativePath);

    bool operator==(const KRHoldBreathConfig&) const = default;
};
