// The look of an hour (how far one sees, dawn fog, the sun's colour and strength, the ambient
// light), blended for a sun elevation, and the presets written into the map and sun settings.
#pragma once
#include "config/KRGameConfigurationRecords.h"
#include "render/core/KRTimeOfDay.h"

#include <glm/vec3.hpp>

struct TimeOfDayLook {
    float visibility = 1.0f;
    float dawnFogIntensity = 0.0f;
    float sunIntensity = 1.0f;
    float sunStrength = 1.0f;
    float ambient = 1.0f;
    glm::vec3 sunColor{1.0f};
};

// The preset's visibility, dawn fog, intensity and colour with the sun settings' strength and
// ambient (the ambient scale times the hour's own) of the hour.
TimeOfDayLook timeOfDayLook(TimeOfDay hour, const KRGameConfigurationRecords::SunConfig& sun);
// Every component mixed between the two hours of the elevation's bracket.
TimeOfDayLook timeOfDayLookForElevation(float degrees, const KRGameConfigurationRecords::SunConfig& sun);
// Writes the hour (as given, even outside 0 to 2) with its preset's visibility and dawn fog into
// the map settings and its colour and intensity into the sun settings; the direction too when
// setDirection. Strengths and ambient scales stay.
void applyTimeOfDayPreset(TimeOfDay hour, KRGameConfigurationRecords::MapConfig& map,
                          KRGameConfigurationRecords::SunConfig& sun, bool setDirection);
// The same, always with the direction: the cycle's night start below the horizon when a cycle
// runs and the hour is the night.
void applyTimeOfDayPresetForCycle(TimeOfDay hour, KRGameConfigurationRecords::MapConfig& map,
                                  KRGameConfigurationRecords::SunConfig& sun, bool cycleRunning);
