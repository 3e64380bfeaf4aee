// The "camera", "sun" and "ui" sections: the viewer's projection and range, the sun and its
// glare disc, and the HUD models and switches.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "config/KRGameConfigurationRecords.h"

struct KRGameConfigurationRecords::CameraConfig {
    enum AspectRatio : std::int32_t { Standard = 0, Wide = 1, Ultrawide = 2 };

    float fov = 80.0f;                      // field of view in degrees, 50 to 130 when read
    std::int32_t aspectRatio = Standard;
    float nearPlane = 0.5f;                 // near clipping distance, at most 0.5 when read
    float viewDistance = 25000.0f;          // view range in world units

    bool operator==(const CameraConfig&) const = default;
};

struct KRGameConfigurationRecords::SunConfig {
    glm::vec3 color{1.0f, 0.88f, 0.65f};
    glm::vec3 direction{0.6f, 1.0f, 0.6f};
    float intensity = 1.0f;
    float dayStrength = 0.27f;
    float nightStrength = 0.072f;           // never written
    float duskStrength = 1.0f;              // never written
    float ambientScale = 1.0f;
    float nightAmbientScale = 0.4f;         // never written
    float creatureNightAmbientScale = 1.0f; // never written
    float duskAmbientScale = 1.0f;          // never written
    float dayAmbientScale = 0.75f;          // never written
    float glareIntensity = 1.0f;
    float glareSize = 1.0f;
    bool glareEnabled = true;
    bool discEnabled = true;
    float discSize = 3.0f;
    float discGlare = 1.0f;
    float dayLengthMinutes = 0.0f;          // length of a day cycle in minutes

    bool operator==(const SunConfig&) const = default;
};

struct KRGameConfigurationRecords::UIConfig {
    std::string compass;                    // resolved path of the compass model
    std::string windIndicator;              // resolved path; never written
    bool showSenseAvatars = true;
    bool highlightMortalZones = true;
    bool wakeUp = true;
    std::optional<bool> damageTracker;      // unset unless the file holds a boolean
    bool radarMapPreview = true;
    bool tranqMinimalBlood = true;
    bool fallDamage = true;
    bool showControlHints = true;
    bool metricUnits = false;               // "units": "metric"

    bool operator==(const UIConfig&) const = default;
};
