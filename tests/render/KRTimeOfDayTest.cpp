// The hours, their presets and the blends a sun elevation (degrees) gives.
#include "render/KRTimeOfDayLook.h"

#include "config/MapConfig.h"
#include "config/ViewConfigs.h"
#include "render/core/KRTimeOfDay.h"
#include "render/core/KRTimeOfDayBlend.h"

#include <gtest/gtest.h>

namespace {

void expectVec(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(TimeOfDay, HoursFromTheHuntAndFromTheSunsElevation)
{
    EXPECT_EQ(timeOfDayFromHunt(0), TimeOfDay::Dawn);
    EXPECT_EQ(timeOfDayFromHunt(1), TimeOfDay::Day);
    EXPECT_EQ(timeOfDayFromHunt(2), TimeOfDay::Night);
    EXPECT_EQ(timeOfDayFromHunt(7), TimeOfDay::Day);
    EXPECT_EQ(timeOfDayFromHunt(-1), TimeOfDay::Day);
    struct Case {
        float degrees;
        TimeOfDay hour;
    };
    for (const Case& c : {Case{10.0f, TimeOfDay::Dawn}, Case{10.01f, TimeOfDay::Day}, Case{-6.0f, TimeOfDay::Dawn},
                          Case{-6.01f, TimeOfDay::Night}, Case{0.0f, TimeOfDay::Dawn}, Case{90.0f, TimeOfDay::Day}}) {
        EXPECT_EQ(cycleHourForElevation(c.degrees), c.hour) << c.degrees;
    }
}

TEST(TimeOfDay, BlendPositionsAndDawnFog)
{
    struct Case {
        float degrees, nightEnd, position;
    };
    for (const Case& c : {Case{2, -9, 1}, Case{16, -9, 2}, Case{-9, -9, 0}, Case{-30, -9, 0}, Case{40, -9, 2},
                          Case{-3.5f, -9, 0.5f}, Case{9, -9, 1.5f}, Case{1.9f, 2, 0}, Case{2, 2, 1}, Case{9, 2, 1.5f},
                          Case{9, 5, 1.5f}, Case{-7, -16, 0.5f}}) {
        EXPECT_NEAR(timeOfDayPosition(c.degrees, c.nightEnd), c.position, 1e-6f) << c.degrees << " / " << c.nightEnd;
    }
    struct Fog {
        float degrees, fog;
    };
    for (const Fog& c : {Fog{2, 1}, Fog{-10, 0.5f}, Fog{18, 0}, Fog{-22, 0}, Fog{10, 0.5f}, Fog{60, 0}, Fog{-40, 0}}) {
        EXPECT_NEAR(dawnFogForElevation(c.degrees), c.fog, 1e-6f) << c.degrees;
    }
}

TEST(TimeOfDay, TheBlendedLookIsContinuousAtTheDawnPeak)
{
    const TimeOfDayBracket atPeak = timeOfDayBracket(2.0f);
    EXPECT_EQ(atPeak.from, TimeOfDay::Night);
    EXPECT_EQ(atPeak.to, TimeOfDay::Dawn);
    EXPECT_EQ(atPeak.weight, 1.0f);
    const TimeOfDayBracket above = timeOfDayBracket(2.001f);
    EXPECT_EQ(above.from, TimeOfDay::Dawn);
    EXPECT_EQ(above.to, TimeOfDay::Day);
    EXPECT_LT(above.weight, 1e-4f);

    KRGameConfigurationRecords::SunConfig sun;
    sun.ambientScale = 2.0f;
    const TimeOfDayLook below = timeOfDayLookForElevation(2.0f, sun);
    const TimeOfDayLook after = timeOfDayLookForElevation(2.001f, sun);
    EXPECT_NEAR(below.visibility, after.visibility, 1e-4f);
    EXPECT_NEAR(below.sunStrength, after.sunStrength, 1e-4f);
    expectVec(below.sunColor, after.sunColor, 1e-4f);

    struct Case {
        float degrees;
        TimeOfDayLook look;
    };
    for (const Case& c : {Case{-9, {0.4f, 0.0f, 0.22f, sun.nightStrength, 2.0f * sun.nightAmbientScale, {0.5f, 0.58f, 0.75f}}},
                          Case{2, {0.6f, 1.0f, 0.8f, sun.duskStrength, 2.0f * sun.duskAmbientScale, {1.0f, 0.6f, 0.3f}}},
                          Case{16, {1.0f, 0.0f, 0.7f, sun.dayStrength, 2.0f * sun.dayAmbientScale, {1.0f, 0.88f, 0.65f}}}}) {
        SCOPED_TRACE(c.degrees);
        const TimeOfDayLook look = timeOfDayLookForElevation(c.degrees, sun);
        EXPECT_FLOAT_EQ(look.visibility, c.look.visibility);
        EXPECT_FLOAT_EQ(look.dawnFogIntensity, c.look.dawnFogIntensity);
        EXPECT_FLOAT_EQ(look.sunIntensity, c.look.sunIntensity);
        EXPECT_FLOAT_EQ(look.sunStrength, c.look.sunStrength);
        EXPECT_FLOAT_EQ(look.ambient, c.look.ambient);
        expectVec(look.sunColor, c.look.sunColor);
    }
}

TEST(TimeOfDay, CycleDirectionsTurnAboutTheZAxis)
{
    expectVec(cycleSunDirection({1, 0, 0}, 150, 600), {0, 1, 0});
    expectVec(cycleSunDirection({2, 0, 0}, 0, 600), {1, 0, 0});
    expectVec(cycleSunDirection({1, 0, 1}, 300, 600), {-0.70710678f, 0, 0.70710678f});
    expectVec(cycleStartSunDirection(TimeOfDay::Night, true), {0.3f, -0.5f, -0.5f});
    expectVec(cycleStartSunDirection(TimeOfDay::Night, false), {-0.3f, 0.5f, 0.5f});
    expectVec(cycleStartSunDirection(TimeOfDay::Dawn, true), {0.9f, 0.16f, 0.6f});
}

TEST(TimeOfDay, PresetsWrittenIntoTheMapAndSunSettings)
{
    KRGameConfigurationRecords::MapConfig map;
    KRGameConfigurationRecords::SunConfig sun;
    sun.direction = {0, 0, 1};
    sun.dayStrength = 0.5f;
    applyTimeOfDayPreset(TimeOfDay::Night, map, sun, false);
    EXPECT_EQ(map.timeOfDay, 2);
    EXPECT_EQ(map.visibility, 0.4f);
    expectVec(sun.color, {0.5f, 0.58f, 0.75f});
    EXPECT_EQ(sun.intensity, 0.22f);
    expectVec(sun.direction, {0, 0, 1});
    EXPECT_EQ(sun.dayStrength, 0.5f);

    applyTimeOfDayPreset(TimeOfDay::Dawn, map, sun, true);
    EXPECT_EQ(map.dawnFogIntensity, 1.0f);
    expectVec(sun.direction, {0.9f, 0.16f, 0.6f});

    applyTimeOfDayPreset(static_cast<TimeOfDay>(5), map, sun, true);
    EXPECT_EQ(map.timeOfDay, 5);
    EXPECT_EQ(map.visibility, 1.0f);
    EXPECT_EQ(map.dawnFogIntensity, 0.0f);
    expectVec(sun.direction, {0.6f, 1.2f, 0.6f});

    applyTimeOfDayPresetForCycle(TimeOfDay::Night, map, sun, true);
    expectVec(sun.direction, {0.3f, -0.5f, -0.5f});
    applyTimeOfDayPresetForCycle(TimeOfDay::Night, map, sun, false);
    expectVec(sun.direction, {-0.3f, 0.5f, 0.5f});
}

TEST(TimeOfDay, TheBlendResetsToFullDay)
{
    KRTimeOfDayBlend::g_position = 0.3f;
    KRTimeOfDayBlend::g_continuous = true;
    KRTimeOfDayBlend::reset();
    EXPECT_EQ(KRTimeOfDayBlend::g_position, 2.0f);
    EXPECT_FALSE(KRTimeOfDayBlend::g_continuous);
}
