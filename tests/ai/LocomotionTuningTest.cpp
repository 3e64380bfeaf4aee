// The clip choices of the flight and swim tunings.
#include "ai/FlightTuning.h"
#include "ai/SwimTuning.h"

#include <gtest/gtest.h>

namespace {

TEST(FlightTuning, DiveClipTakesTheFirstOfDiveGlideAndFlyElseTheFallback)
{
    struct Case {
        const char* dive;
        const char* glide;
        const char* fly;
        const char* expected;
    };
    const Case cases[] = {{"DIVE", "GLIDE", "FLY", "DIVE"}, {"", "GLIDE", "FLY", "GLIDE"},
                          {"", "", "FLY", "FLY"},           {"", "", "", "WALK"}};
    const std::string fallback = "WALK";
    for (const Case& c : cases) {
        FlightTuning tuning;
        tuning.diveAnimation = c.dive;
        tuning.glideAnimation = c.glide;
        tuning.flyAnimation = c.fly;
        const std::string& chosen = tuning.diveClip(fallback);
        EXPECT_EQ(chosen, c.expected);
        if (std::string(c.expected) == "WALK") {
            EXPECT_EQ(&chosen, &fallback) << "the fallback itself, not a copy";
        }
    }
}

TEST(SwimTuning, BurstClipIsTheRunClipOnlyWhenItDiffersFromTheCruiseClip)
{
    struct Case {
        const char* swim;
        const char* walk;
        const char* run;
        const char* clip;
        bool burst;
        const char* what;
    };
    const Case cases[] = {
        {"SWIM", "WALK", "RUN", "RUN", true, "run differs from swim"},
        {"SWIM", "WALK", "RUN", "SWIM", false, "the cruise clip"},
        {"SWIM", "WALK", "SWIM", "SWIM", false, "run equals swim"},
        {"", "WALK", "RUN", "RUN", true, "cruise falls back to walk"},
        {"", "WALK", "WALK", "WALK", false, "run equals the walk cruise"},
        {"SWIM", "WALK", "", "SWIM", false, "no run clip: burst is the cruise clip"},
        {"", "", "", "", false, "every clip empty, empty name"},
        {"SWIM", "WALK", "RUN", "", false, "empty name"},
    };
    for (const Case& c : cases) {
        SwimTuning tuning;
        tuning.swimAnimation = c.swim;
        tuning.walkAnimation = c.walk;
        tuning.runAnimation = c.run;
        EXPECT_EQ(tuning.isBurstClip(c.clip), c.burst) << c.what;
    }
}

} // namespace
