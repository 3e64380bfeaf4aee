// The day clock adopting a host's cycle: the restart point, the base direction, the hour it
// applies, the fixed hour without a cycle, and binding that replaces what the clock held.
#include "render/KRDayClock.h"

#include "config/ViewConfigs.h"
#include "render/core/KRTimeOfDayBlend.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace {

struct AppliedHours {
    std::vector<std::pair<TimeOfDay, bool>> calls;
    int adoptions = 0;

    KRDayClock::Dependencies dependencies(KRGameConfigurationRecords::SunConfig* sun)
    {
        return {sun, [this](TimeOfDay hour, bool withDirection) { calls.emplace_back(hour, withDirection); },
                [this] { ++adoptions; }};
    }
};

} // namespace

TEST(DayClock, AdoptingACycleRestartsItAndAppliesTheHourTheSunStandsIn)
{
    struct Case {
        const char* what;
        float elapsed;
        glm::vec3 direction;
        TimeOfDay current;
        double start;
        glm::vec3 base;
        std::vector<std::pair<TimeOfDay, bool>> applied;
    };
    // A 2-minute day around the z axis: the zenith at the start, the horizon a quarter later.
    const glm::vec3 kept(0.6f, 0.0f, 0.8f);
    for (const Case& c : {Case{"noon while it is night", 0.0f, {0.0f, 5.0f, 0.0f}, TimeOfDay::Night, 100.0, {0.0f, 1.0f, 0.0f}, {{TimeOfDay::Day, false}}},
                          Case{"noon while it is day", 0.0f, {0.0f, 5.0f, 0.0f}, TimeOfDay::Day, 100.0, {0.0f, 1.0f, 0.0f}, {}},
                          Case{"a quarter in: the horizon", 30.0f, {0.0f, 1.0f, 0.0f}, TimeOfDay::Day, 70.0, {0.0f, 1.0f, 0.0f}, {{TimeOfDay::Dawn, false}}},
                          Case{"a negative elapsed time starts now", -5.0f, {0.0f, 1.0f, 0.0f}, TimeOfDay::Day, 100.0, {0.0f, 1.0f, 0.0f}, {}},
                          Case{"no direction keeps the base", 0.0f, {0.0f, 0.0005f, 0.0f}, TimeOfDay::Night, 100.0, kept, {{TimeOfDay::Dawn, false}}}}) {
        SCOPED_TRACE(c.what);
        KRGameConfigurationRecords::SunConfig sun;
        sun.direction = kept;
        AppliedHours hours;
        KRDayClock clock;
        clock.bind(hours.dependencies(&sun));
        clock.adopt(2.0f, c.elapsed, c.direction, 100.0, c.current);
        EXPECT_EQ(clock.minutesPerDay, 2.0f);
        EXPECT_DOUBLE_EQ(clock.cycleStart, c.start);
        EXPECT_NEAR(glm::distance(sun.direction, c.base), 0.0f, 1e-6f);
        EXPECT_EQ(hours.calls, c.applied);
        EXPECT_EQ(hours.adoptions, 1);
    }
}

TEST(DayClock, NoCycleFixesTheCurrentHourWithItsDirection)
{
    KRTimeOfDayBlend::g_position = 0.5f;
    KRTimeOfDayBlend::g_continuous = true;
    KRGameConfigurationRecords::SunConfig sun;
    AppliedHours hours;
    KRDayClock clock;
    clock.bind(hours.dependencies(&sun));
    clock.adopt(-3.0f, 40.0f, {1.0f, 0.0f, 0.0f}, 100.0, TimeOfDay::Night);
    EXPECT_EQ(clock.minutesPerDay, 0.0f);
    EXPECT_EQ(clock.cycleStart, -1.0);
    EXPECT_EQ(KRTimeOfDayBlend::g_position, 2.0f);
    EXPECT_FALSE(KRTimeOfDayBlend::g_continuous);
    EXPECT_EQ(hours.calls, (std::vector<std::pair<TimeOfDay, bool>>{{TimeOfDay::Night, true}}));
    EXPECT_EQ(hours.adoptions, 1);
    EXPECT_EQ(sun.direction, KRGameConfigurationRecords::SunConfig().direction) << "the direction is only taken with a cycle";
    KRTimeOfDayBlend::reset();
}

TEST(DayClock, BindingAgainReplacesAndEmptyHooksStayEmpty)
{
    KRGameConfigurationRecords::SunConfig sun;
    AppliedHours first;
    KRDayClock clock;
    clock.bind(first.dependencies(&sun));
    clock.bind(KRDayClock::Dependencies{});
    EXPECT_FALSE(clock.boundToSun());
    clock.adopt(0.0f, 0.0f, {}, 1.0, TimeOfDay::Dawn);
    clock.adopt(2.0f, 0.0f, {0.0f, 1.0f, 0.0f}, 1.0, TimeOfDay::Night);
    EXPECT_TRUE(first.calls.empty()) << "the first hooks were dropped";
    EXPECT_EQ(first.adoptions, 0);
    EXPECT_DOUBLE_EQ(clock.cycleStart, 1.0) << "without sun settings only the start changes";

    AppliedHours second;
    clock.bind(second.dependencies(&sun));
    clock.adopt(2.0f, 0.0f, {0.0f, 1.0f, 0.0f}, 1.0, TimeOfDay::Night);
    EXPECT_EQ(second.calls, (std::vector<std::pair<TimeOfDay, bool>>{{TimeOfDay::Day, false}}));
    EXPECT_EQ(second.adoptions, 1);
}

TEST(DayClock, AnnouncingSendsTheSecondsIntoTheCycleAndTheBaseDirection)
{
    struct Sent {
        float minutes, seconds;
        glm::vec3 direction;
    };
    std::vector<Sent> sent;
    const KRDayClock::DayClockSend send = [&](float minutes, float seconds, const glm::vec3& direction) {
        sent.push_back({minutes, seconds, direction});
    };
    KRGameConfigurationRecords::SunConfig sun;
    sun.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    KRDayClock clock;
    clock.announce(send, 50.0); // no cycle and no sun settings
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].seconds, 0.0f);
    EXPECT_EQ(sent[0].direction, glm::vec3(0.0f));
    EXPECT_TRUE(clock.announced);

    clock.bind({&sun, {}, {}});
    clock.adopt(3.0f, 10.0f, sun.direction, 100.0, TimeOfDay::Day);
    clock.announce(send, 112.5);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].minutes, 3.0f);
    EXPECT_EQ(sent[1].seconds, 22.5f);
    EXPECT_EQ(sent[1].direction, glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST(DayClock, NumbersThatAreNotFiniteLeaveTheClockSane)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float minutes, elapsed;
        float expectedMinutes;
        double expectedStart;
    };
    for (const Case& c : {Case{"NaN minutes", nan, 5.0f, 0.0f, -1.0},
                          Case{"infinite minutes", inf, 5.0f, 0.0f, -1.0},
                          Case{"NaN seconds", 2.0f, nan, 2.0f, 100.0},
                          Case{"infinite seconds", 2.0f, inf, 2.0f, 100.0}}) {
        KRGameConfigurationRecords::SunConfig sun;
        AppliedHours hours;
        KRDayClock clock;
        clock.bind(hours.dependencies(&sun));
        clock.adopt(c.minutes, c.elapsed, {0.0f, 1.0f, 0.0f}, 100.0, TimeOfDay::Day);
        EXPECT_EQ(clock.minutesPerDay, c.expectedMinutes) << c.what;
        EXPECT_DOUBLE_EQ(clock.cycleStart, c.expectedStart) << c.what;
    }
    KRTimeOfDayBlend::reset();
}
