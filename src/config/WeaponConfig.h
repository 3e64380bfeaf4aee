// One weapon as the configuration knows it: first-person model and clips, ballistics,
// ammunition, slot, menu card, scope, tracer, projectile and world models, sounds, the raw grip
// block, and the effect records of the weapon and world-effects subsystems.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "combat/core/KRImpactSparkConfig.h"
#include "combat/core/KRMeleeSpec.h"
#include "combat/core/KRPelletCloudConfig.h"
#include "combat/core/KRProjectileAudioConfig.h"
#include "config/KRGameConfigurationRecords.h"
#include "mods/core/ConfigMenuStat.h"
#include "mods/core/KRHoldBreathConfig.h"
#include "platform/KRPathUtilities.h"
#include "world/core/KRMuzzleFlashConfig.h"
#include "world/core/KRSprayConfig.h"

class KRConfigSection;

struct KRGameConfigurationRecords::WeaponConfig {
    struct ZoomConfig {
        bool enabled = false;
        float fovMultiplier = 1.0f;             // field-of-view factor while zoomed
        float scopedFovMultiplier = 0.25f;      // ... while looking through the scope
        std::vector<float> scopeZoomLevels;
        bool hasScope = false;                  // also true whenever scopeZoomLevels is not empty
        bool overlayModel = false;
        bool magnifyModel = false;
        bool alwaysScoped = false;
        std::string scopeShadow;                // paths
        std::string scopeWarp;
        float scopeEdgeStretch = 0.0f;          // 0 to 0.3
        glm::vec3 reticleColor{0.06f, 0.07f, 0.05f};
        std::string scopeOverlay;
        std::string scopeReticle;
        float scopeMask = 0.0f;                 // 0 to 1
        glm::vec2 scopeMaskOffset{0.0f, 0.0f};

        bool operator==(const ZoomConfig&) const = default;
    };

    struct ProjectileModelConfig {
        struct CollectConfig {
            bool enabled = false;               // spent projectiles can be collected
            float recoverySuccessPct = 1.0f;    // 0 to 1
            float reach = 1.5f;                 // at least 0.25
            float lookAngle = 20.0f;            // degrees, 1 to 90
            std::string name = "projectile";

            bool operator==(const CollectConfig&) const = default;
        };
        std::string file;                       // path
        std::vector<std::string> flight;
        std::vector<std::string> impact;
        std::vector<std::string> rest;
        float scale = 1.0f;
        float linger = 60.0f;
        float penetration = 0.0f;
        float fallSpeed = 0.0f;                 // never negative
        std::string forward = "+z";             // model axis that points forward
        CollectConfig collect;

        bool operator==(const ProjectileModelConfig&) const = default;
    };

    struct WorldModelConfig {
        std::string file;                       // path
        glm::vec3 support{0.0f, 0.0f, -40.0f};
        float scale = 1.0f;
        glm::vec3 offset{0.0f};
        glm::vec3 rotation{0.0f};
        std::string pickupSound;                // path
        std::string ground;                     // path
        bool present = false;                   // the entry has a "worldModel" key

        bool operator==(const WorldModelConfig&) const = default;
    };

    struct SoundConfig {
        std::string draw, holster, fire, reload, reloadPartial; // paths

        bool operator==(const SoundConfig&) const = default;
    };

    struct DepthOfFieldConfig {
        bool enabled = false;
        float focalDistance = 200.0f;
        float focalRange = 100.0f;
        float maxBlur = 5.0f;

        bool operator==(const DepthOfFieldConfig&) const = default;
    };

    struct TransformConfig {
        glm::vec3 position{0.0f};
        glm::vec3 rotation{0.0f};

        bool operator==(const TransformConfig&) const = default;
    };

    struct TracerConfig {
        bool enabled = false;
        glm::vec3 color{1.0f, 0.6f, 0.1f};
        float glow = 2.0f;
        float decayRate = 0.5f;
        float thickness = 0.3f;
        float length = 800.0f;
        bool particles = false;
        float particleRate = 30.0f;
        std::int32_t frequency = 1;             // at least 1
        float startOffset = 15.0f;

        bool operator==(const TracerConfig&) const = default;
    };

    std::string file;                           // first-person model (path)
    std::string draw, holster, fire, reload, reloadPartial, rack; // clip names
    bool rackAfterShot = false;
    std::string modeSwitch;
    float muzzleVelocity = 800.0f;
    glm::vec3 muzzleOffset{0.0f, 0.0f, 0.5f};
    float damage = 45.0f;
    float recoil = 1.0f;
    float sway = 0.0f;
    std::int32_t numProjectiles = 1;            // 1 to 32
    float spread = 16.0f;                       // never negative
    float gunshotRange = 80.0f;
    float accuracy = 1.0f;
    float movingAccuracyPenalty = 0.5f;
    float sprintSpread = 1.0f;                  // 0 to 1
    float maxRange = 960.0f;
    float bulletDropAtMaxRange = 0.0f;
    float steadyRange = 0.0f;
    float wildSpread = 0.0f;
    float closeRangeDamageBonus = 0.0f;
    float closeRangeDistance = 0.0f;
    float penetration = 100.0f;
    bool penetrationFalloff = false;
    float closeRangePenetrationBonus = 0.0f;
    float closeRangePenetrationDistance = 0.0f;
    bool penetrationSet = false;                // the entry gave "penetration" as a number
    std::int32_t rounds = 30;                   // rounds per magazine
    std::int32_t maxAmmo = -1;                  // -1: unlimited
    std::string ammoName;
    std::string bulletImage;                    // path
    bool showImpactMarkers = false;
    std::int32_t weaponSlot = 1;                // 1 to 9
    std::string weaponName;                     // display name
    std::string weaponId;                       // stable identifier
    KRPathUtilities::SidecarOverrides hdMaterials;
    std::int32_t menuPrice = 10;
    bool menu = true;                           // offered on the selection menu
    std::vector<std::string> groups;
    DepthOfFieldConfig depthOfField;
    ZoomConfig zoom;
    float weaponScale = 1.0f;
    float handlingWeight = 1.0f;
    KRHoldBreathConfig holdBreath;
    std::vector<std::int32_t> fireModes{1};     // each -1 or positive; never empty after reading
    float fireRate = 10.0f;                     // shots per second, positive
    bool usableUnderwater = false;
    bool crosshair = false;
    std::string crosshairStyle = "simple";
    TransformConfig transform;
    TracerConfig tracer;
    ProjectileModelConfig projectileModel;
    WorldModelConfig worldModel;
    KRMuzzleFlashConfig muzzleFlash;
    KRSprayConfig spray;
    std::optional<glm::vec3> muzzleTip;         // each component 0 to 1
    bool fireClipFitsRate = false;
    bool pickupOnly = false;
    KRImpactSparkConfig sparks;
    KRProjectileAudioConfig audio;
    KRPelletCloudConfig cloud;
    KRMeleeSpec melee;
    std::string effectScript;                   // set by the mod loader's reader only
    std::string menuImage;                      // paths
    std::string menuText;
    std::string unlockRank;
    std::string menuImageLocked;
    std::int32_t menuOrder = 0;
    std::vector<ConfigMenuStat> menuStats;      // set by the mod loader's reader only
    nlohmann::json avatarGrip;                  // the entry's grip object, kept raw
    SoundConfig sounds;
    std::string sourceName;                     // the declaring mod's folder name; empty for config.json
    nlohmann::json sourceJson;                  // the whole entry as read

    // Reads the entry's "melee" block into melee, logging its notes under the prefix ("[Weapon]");
    // a swinging weapon without "rounds" gets no magazine (rounds and maxAmmo -1).
    void applyMeleeBlock(const nlohmann::json& entry, const std::string& logPrefix);
    // Reads the magazine ("rounds", negative for none; "maxAmmo", twice the rounds unless a whole
    // number is given), "ammoName" and "weaponSlot" (1 to 9, else slot 1 with a warning under the
    // prefix naming the weapon).
    void readAmmunitionAndSlot(const KRConfigSection& section, const std::string& name, const std::string& logPrefix);

    bool operator==(const WeaponConfig&) const = default;
};
