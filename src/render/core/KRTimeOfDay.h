// The world's three hours (day, dawn which is also dusk, night), their fixed presets, and the
// free functions that turn a hunt's choice, a day-cycle time or a sun elevation (degrees above
// the horizon) into an hour, a blend position or a bracket of two hours.
#pragma once
#include <glm/vec3.hpp>

// Shaders receive the same numbers.
enum class TimeOfDay : int { Day = 0, Dawn = 1, Night = 2 };

struct TimeOfDayPreset {
    float visibility = 1.0f;
    float dawnFogIntensity = 0.0f;
    glm::vec3 sunColor{1.0f};
    glm::vec3 sunDirection{0.0f, 1.0f, 0.0f}; // toward the sun, not normalised
    float sunIntensity = 1.0f;
};

// Two neighbouring hours and how far the look has gone from the first to the second.
struct TimeOfDayBracket {
    TimeOfDay from = TimeOfDay::Night;
    TimeOfDay to = TimeOfDay::Dawn;
    float weight = 0.0f;
};

// The hunt's choice 0 → Dawn, 1 → Day, 2 → Night, anything else → Day.
TimeOfDay timeOfDayFromHunt(int hunt);
// The preset of an hour; any value other than Dawn and Night is the day.
TimeOfDayPreset timeOfDayPreset(TimeOfDay hour);
// The preset's sun direction; while a cycle runs the night starts with the real sun below the
// horizon (0.3, −0.5, −0.5) instead of the fixed night's moon.
glm::vec3 cycleStartSunDirection(TimeOfDay hour, bool cycleRunning);
// The start direction turned about the world z axis by seconds ÷ lengthSeconds of a full turn.
glm::vec3 cycleSunDirection(const glm::vec3& start, float seconds, float lengthSeconds);
// Day above 10 degrees, Night below −6, Dawn in between (both ends included).
TimeOfDay cycleHourForElevation(float degrees);
// 0 up to the night end, 1 at 2 degrees, 2 from 16 degrees; a night end of 2 or more makes the
// night part a step.
float timeOfDayPosition(float degrees, float nightEnd);
// Night → Dawn up to 2 degrees, Dawn → Day above.
TimeOfDayBracket timeOfDayBracket(float degrees);
// 1 at 2 degrees, 0 from 18 degrees and at −22 degrees and below.
float dawnFogForElevation(float degrees);
// x clamped to [0, 1], then x² (3 − 2x).
float timeOfDaySmoothstep(float x);
