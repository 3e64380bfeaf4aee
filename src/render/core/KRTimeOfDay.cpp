#include "render/core/KRTimeOfDay.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr glm::vec3 kCycleNightDirection{0.3f, -0.5f, -0.5f};
constexpr float kDawnCentre = 2.0f;    // degrees: dawn and dusk at their fullest
constexpr float kDayFrom = 16.0f;      // degrees: full day from here
constexpr float kBracketNightEnd = -9.0f;

} // namespace

float timeOfDaySmoothstep(float x)
{
    const float t = std::clamp(x, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

TimeOfDay timeOfDayFromHunt(int hunt)
{
    switch (hunt) {
    case 0:
        return TimeOfDay::Dawn;
    case 2:
        return TimeOfDay::Night;
    default:
        return TimeOfDay::Day;
    }
}

TimeOfDayPreset timeOfDayPreset(TimeOfDay hour)
{
    switch (hour) {
    case TimeOfDay::Dawn:
        return {0.6f, 1.0f, {1.0f, 0.6f, 0.3f}, {0.9f, 0.16f, 0.6f}, 0.8f};
    case TimeOfDay::Night:
        return {0.4f, 0.0f, {0.5f, 0.58f, 0.75f}, {-0.3f, 0.5f, 0.5f}, 0.22f};
    default:
        return {1.0f, 0.0f, {1.0f, 0.88f, 0.65f}, {0.6f, 1.2f, 0.6f}, 0.7f};
    }
}

glm::vec3 cycleStartSunDirection(TimeOfDay hour, bool cycleRunning)
{
    if (cycleRunning && hour == TimeOfDay::Night) {
        return kCycleNightDirection;
    }
    return timeOfDayPreset(hour).sunDirection;
}

glm::vec3 cycleSunDirection(const glm::vec3& start, float seconds, float lengthSeconds)
{
    const float angle = seconds / lengthSeconds * glm::two_pi<float>();
    const glm::vec3 from = glm::normalize(start);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return glm::normalize(glm::vec3(from.x * c - from.y * s, from.x * s + from.y * c, from.z));
}

TimeOfDay cycleHourForElevation(float degrees)
{
    if (degrees > 10.0f) {
        return TimeOfDay::Day;
    }
    if (degrees < -6.0f) {
        return TimeOfDay::Night;
    }
    return TimeOfDay::Dawn;
}

float timeOfDayPosition(float degrees, float nightEnd)
{
    if (degrees > kDawnCentre) {
        return 1.0f + timeOfDaySmoothstep((degrees - kDawnCentre) / (kDayFrom - kDawnCentre));
    }
    if (nightEnd >= kDawnCentre) {
        return degrees < nightEnd ? 0.0f : 1.0f;
    }
    return timeOfDaySmoothstep((degrees - nightEnd) / (kDawnCentre - nightEnd));
}

TimeOfDayBracket timeOfDayBracket(float degrees)
{
    if (degrees <= kDawnCentre) {
        return {TimeOfDay::Night, TimeOfDay::Dawn,
                timeOfDaySmoothstep((degrees - kBracketNightEnd) / (kDawnCentre - kBracketNightEnd))};
    }
    return {TimeOfDay::Dawn, TimeOfDay::Day, timeOfDaySmoothstep((degrees - kDawnCentre) / (kDayFrom - kDawnCentre))};
}

float dawnFogForElevation(float degrees)
{
    return std::min(1.0f - timeOfDaySmoothstep((degrees - 2.0f) / 16.0f), timeOfDaySmoothstep((degrees + 22.0f) / 24.0f));
}
