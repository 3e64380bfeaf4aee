#include "render/KRTimeOfDayLook.h"

#include "config/MapConfig.h"
#include "config/ViewConfigs.h"

#include <glm/common.hpp>

#include <cstdint>

TimeOfDayLook timeOfDayLook(TimeOfDay hour, const KRGameConfigurationRecords::SunConfig& sun)
{
    const TimeOfDayPreset preset = timeOfDayPreset(hour);
    TimeOfDayLook look{preset.visibility, preset.dawnFogIntensity, preset.sunIntensity, sun.dayStrength,
                       sun.ambientScale * sun.dayAmbientScale, preset.sunColor};
    if (hour == TimeOfDay::Dawn) {
        look.sunStrength = sun.duskStrength;
        look.ambient = sun.ambientScale * sun.duskAmbientScale;
    } else if (hour == TimeOfDay::Night) {
        look.sunStrength = sun.nightStrength;
        look.ambient = sun.ambientScale * sun.nightAmbientScale;
    }
    return look;
}

TimeOfDayLook timeOfDayLookForElevation(float degrees, const KRGameConfigurationRecords::SunConfig& sun)
{
    const TimeOfDayBracket bracket = timeOfDayBracket(degrees);
    const TimeOfDayLook from = timeOfDayLook(bracket.from, sun);
    const TimeOfDayLook to = timeOfDayLook(bracket.to, sun);
    const float w = bracket.weight;
    return {glm::mix(from.visibility, to.visibility, w),     glm::mix(from.dawnFogIntensity, to.dawnFogIntensity, w),
            glm::mix(from.sunIntensity, to.sunIntensity, w), glm::mix(from.sunStrength, to.sunStrength, w),
            glm::mix(from.ambient, to.ambient, w),           glm::mix(from.sunColor, to.sunColor, w)};
}

namespace {

void writePreset(TimeOfDay hour, KRGameConfigurationRecords::MapConfig& map, KRGameConfigurationRecords::SunConfig& sun)
{
    const TimeOfDayPreset preset = timeOfDayPreset(hour);
    map.timeOfDay = static_cast<std::int32_t>(hour);
    map.visibility = preset.visibility;
    map.dawnFogIntensity = preset.dawnFogIntensity;
    sun.color = preset.sunColor;
    sun.intensity = preset.sunIntensity;
}

} // namespace

void applyTimeOfDayPreset(TimeOfDay hour, KRGameConfigurationRecords::MapConfig& map,
                          KRGameConfigurationRecords::SunConfig& sun, bool setDirection)
{
    writePreset(hour, map, sun);
    if (setDirection) {
        sun.direction = timeOfDayPreset(hour).sunDirection;
    }
}

void applyTimeOfDayPresetForCycle(TimeOfDay hour, KRGameConfigurationRecords::MapConfig& map,
                                  KRGameConfigurationRecords::SunConfig& sun, bool cycleRunning)
{
    writePreset(hour, map, sun);
    sun.direction = cycleStartSunDirection(hour, cycleRunning);
}
