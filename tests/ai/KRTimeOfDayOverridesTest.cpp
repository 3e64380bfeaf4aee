#include "ai/KRTimeOfDayOverrides.h"

#include <gtest/gtest.h>

using nlohmann::json;
using Time = KRTimeOfDayOverrides::Time;

namespace {

KRTimeOfDayOverrides overridesOf(const char* times)
{
    return KRTimeOfDayOverrides::parse(json::parse(std::string(R"({"timeOfDayOverrides": )") + times + "}"));
}

const KRTimeOfDayGait kBaseGait{"walk", "run", "swim", "roar", 1.0f, 4.0f};
const KRTimeOfDaySenses kBaseSenses{60.0f, 40.0f, 40.0f, 0.2f, 0.5f, -1.0f};

} // namespace

TEST(KRTimeOfDayOverrides, OnlyValuesThatPassTheirTestAreAuthored)
{
    struct Case {
        const char* times;
        Time time;
        KRTimeOfDayOverrides::Block expected;
    };
    KRTimeOfDayOverrides::Block aggressionZero;
    aggressionZero.aggression = 0.0f;
    KRTimeOfDayOverrides::Block aggressionOne;
    aggressionOne.aggression = 1.0f;
    KRTimeOfDayOverrides::Block walkTrot;
    walkTrot.walkClip = "trot";
    KRTimeOfDayOverrides::Block roar;
    roar.roarClip = "howl";
    KRTimeOfDayOverrides::Block speeds;
    speeds.walkSpeed = 0.5f;
    speeds.runSpeed = 3.0f;
    const Case cases[] = {
        {R"({"night": {"walkSpeed": 0, "behavior": {"aggression": 0}}})", Time::Night, aggressionZero},
        {R"({"night": {"walkSpeed": -2}})", Time::Night, {}},
        {R"({"night": {"behavior": {"aggression": 3.5}}})", Time::Night, aggressionOne},
        {R"({"night": {"behavior": {"aggression": -1, "vision": "far"}}})", Time::Night, {}},
        {R"({"dawn": {"animations": {"WALK": ""}, "WALK": "trot"}})", Time::Dawn, {}},
        {R"({"dawn": {"animations": {"WALK": "trot", "roarAnim": "howl"}}})", Time::Dawn, walkTrot},
        {R"({"dawn": {"roarAnim": "howl", "animations": 4}})", Time::Dawn, roar},
        {R"({"day": {"walkSpeed": 0.5, "runSpeed": 3, "behavior": 2}})", Time::Day, speeds},
        {R"({"day": [1]})", Time::Day, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overridesOf(c.times).block(c.time), c.expected) << c.times;
    }
}

TEST(KRTimeOfDayOverrides, EmptyAndAuthoredFlags)
{
    EXPECT_TRUE(overridesOf(R"({"dusk": {"walkSpeed": 1}})").empty());
    EXPECT_TRUE(KRTimeOfDayOverrides::parse(json::parse("[]")).empty());
    EXPECT_TRUE(KRTimeOfDayOverrides::parse(json::parse(R"({"timeOfDayOverrides": 3})")).empty());
    const KRTimeOfDayOverrides smell = overridesOf(R"({"dawn": {"behavior": {"smellDetectionThreshold": 0.1}}})");
    EXPECT_FALSE(smell.empty());
    EXPECT_EQ(smell.authored(Time::Dawn), (KRTimeOfDayOverrides::Authored{false, true, false}));
    EXPECT_EQ(smell.authored(Time::Night), KRTimeOfDayOverrides::Authored{});
}

TEST(KRTimeOfDayOverrides, ApplyLaysTheBlockOverTheBase)
{
    const KRTimeOfDayOverrides overrides = overridesOf(
        R"({"night": {"animations": {"RUN": "sprint"}, "walkSpeed": 0.7, "behavior": {"vision": 10, "chargeDistance": 30}}})");
    EXPECT_EQ(overrides.apply(kBaseGait, Time::Day), kBaseGait);
    EXPECT_EQ(overrides.apply(kBaseSenses, Time::Day), kBaseSenses);
    KRTimeOfDayGait nightGait = kBaseGait;
    nightGait.runClip = "sprint";
    nightGait.walkSpeed = 0.7f;
    EXPECT_EQ(overrides.apply(kBaseGait, Time::Night), nightGait);
    KRTimeOfDaySenses nightSenses = kBaseSenses;
    nightSenses.vision = 10.0f;
    nightSenses.chargeDistance = 30.0f;
    EXPECT_EQ(overrides.apply(kBaseSenses, Time::Night), nightSenses);
    EXPECT_EQ(KRTimeOfDayOverrides::timeOf(true, true), Time::Night);
    EXPECT_EQ(KRTimeOfDayOverrides::timeOf(false, true), Time::Dawn);
    EXPECT_EQ(KRTimeOfDayOverrides::timeOf(false, false), Time::Day);
}
