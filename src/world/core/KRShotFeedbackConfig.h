// The "feedback" block of the configuration: scales for how a shot feels, shared by the
// first-person weapon, shot sounds, impact presentation and the ground blood field.
#pragma once
#include <nlohmann/json_fwd.hpp>

struct KRShotFeedbackConfig {
    float pitchSpread = 0.045f;         // pitch spread of shot sounds, 0 to 0.25
    float gunKick = 1.0f;               // recoil kick, 0 to 3
    float shooterPush = 1.0f;           // push a shot gives its shooter, 0 to 3
    float velocitySpread = 0.04f;       // random spread of muzzle velocity, 0 to 0.1
    float hitFlash = 1.0f;              // white flash of a struck body, 0 to 1
    float squash = 1.0f;                // squash of a struck body, 0 to 2
    float creatureShove = 1.0f;         // 0 to 3
    float mess = 1.0f;                  // 0 to 2
    bool bloodFlow = true;              // the ground blood field flows

    // Reads the document's "feedback" object; wrongly typed values keep the field.
    static void parse(const nlohmann::json& document, KRShotFeedbackConfig& config);

    bool operator==(const KRShotFeedbackConfig&) const = default;
};
