// The swimmer's throttle: cruise and reverse speeds scaled by depth, bursts and their refusals,
// and the coasting speed a burst leaves behind.
#include "ai/SwimThrottle.h"

#include <gtest/gtest.h>

namespace {

using locomotion::SwimThrottle;

constexpr float kCruise = 1.6f;
constexpr float kSprint = 5.0f;
constexpr float kDt = 1.0f / 60.0f;

SwimThrottle::Input keys(bool forward, bool backward, bool sprint, float depthFactor = 1.0f, bool canSprint = true)
{
    return {kDt, forward, backward, sprint, canSprint, kCruise, kSprint, depthFactor};
}

// Runs the throttle for this long; returns how many bursts started.
int hold(SwimThrottle& throttle, const SwimThrottle::Input& input, float seconds)
{
    int bursts = 0;
    for (float t = 0.0f; t < seconds; t += input.dt) bursts += throttle.step(input) ? 1 : 0;
    return bursts;
}

TEST(SwimThrottle, SpeedsSettleAtTheirShareOfTheDepthFactor)
{
    struct Case {
        bool forward;
        bool backward;
        float depthFactor;
        float settles;
        const char* what;
    };
    const Case cases[] = {
        {true, false, 1.0f, kCruise, "cruise in deep water"},
        {true, false, 0.675f, 0.675f * kCruise, "half the needed depth"},
        {true, false, 0.12f, 0.12f * kCruise, "stranded: a crawl"},
        {true, true, 1.0f, -0.4f * kCruise, "backward wins over forward"},
        {false, true, 0.675f, -0.4f * 0.675f * kCruise, "backing off in the shallows"},
        {false, false, 1.0f, 0.0f, "no keys: it drifts to a stop"},
    };
    for (const Case& c : cases) {
        SwimThrottle throttle;
        throttle.speed = 1.0f;
        EXPECT_EQ(hold(throttle, keys(c.forward, c.backward, false, c.depthFactor), 30.0f), 0) << c.what;
        EXPECT_NEAR(throttle.speed, c.settles, 1e-3f) << c.what;
    }
}

TEST(SwimThrottle, ABurstStartsOnceOnlyWithStaminaAndBelowNineTenthsOfTheSprint)
{
    struct Case {
        float speed;
        bool canSprint;
        bool starts;
        const char* what;
    };
    const Case cases[] = {
        {0.0f, true, true, "from rest"},
        {0.0f, false, false, "no stamina"},
        {0.95f * kSprint, true, false, "already near the sprint speed"},
    };
    for (const Case& c : cases) {
        SwimThrottle throttle;
        throttle.speed = c.speed;
        EXPECT_EQ(throttle.step(keys(true, false, true, 1.0f, c.canSprint)), c.starts) << c.what;
        EXPECT_EQ(throttle.bursting, c.starts) << c.what;
        if (c.starts) {
            EXPECT_NEAR(throttle.speed, 0.45f * kSprint + throttle.burstAccel * kDt, 1e-4f) << "the burst's first kick";
            EXPECT_EQ(hold(throttle, keys(true, false, true), 0.5f), 0) << "held sprint starts no second burst";
        }
    }
}

TEST(SwimThrottle, ABurstReachesItsDepthScaledTopAndIsCarriedAsCoastingSpeed)
{
    SwimThrottle throttle;
    EXPECT_TRUE(throttle.step(keys(true, false, true, 0.675f)));
    EXPECT_EQ(hold(throttle, keys(true, false, false, 0.675f), 3.0f), 0) << "the burst runs on without the key";
    EXPECT_FALSE(throttle.bursting) << "the burst ends at its top";
    EXPECT_FLOAT_EQ(throttle.carrySpeed, kSprint);
    EXPECT_NEAR(throttle.speed, 0.675f * kSprint, 0.01f);

    // Released, the carried speed decays with the coasting speed.
    hold(throttle, keys(false, false, false, 0.675f), 0.5f);
    const float coasting = throttle.speed;
    EXPECT_LT(coasting, 0.675f * kSprint);
    EXPECT_NEAR(throttle.carrySpeed, coasting / 0.675f, 1e-4f);

    // Forward again: it cruises at the carried speed, above the plain cruise.
    throttle.step(keys(true, false, false, 0.675f));
    EXPECT_GT(throttle.speed, 0.675f * kCruise);
    hold(throttle, keys(true, false, false, 0.675f), 5.0f);
    EXPECT_NEAR(throttle.speed, coasting, 0.01f);

    // Backing off forgets the carried speed.
    throttle.step(keys(false, true, false, 0.675f));
    EXPECT_EQ(throttle.carrySpeed, 0.0f);
}

} // namespace
