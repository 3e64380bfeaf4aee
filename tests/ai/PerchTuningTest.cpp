#include "ai/PerchTuning.h"

#include <gtest/gtest.h>

#include <deque>

using locomotion::IdleGroup;
using locomotion::IdlePlayback;
using locomotion::PerchSurface;
using locomotion::PerchTuning;
using nlohmann::json;

namespace {

PerchTuning tuningOf(const char* record)
{
    return PerchTuning::fromArgs(json::parse(record));
}

// Hands out the given draws in order.
PerchTuning::UniformDraw draws(std::deque<float> values)
{
    return [values]() mutable {
        const float value = values.front();
        values.pop_front();
        return value;
    };
}

} // namespace

TEST(PerchTuning, ReadingAppliesItsLimits)
{
    const PerchTuning swapped = tuningOf(R"({"perch": {"afraidSecondsMin": 30, "afraidSecondsMax": 10}})");
    EXPECT_FLOAT_EQ(swapped.afraidSecondsMin, 10.0f);
    EXPECT_FLOAT_EQ(swapped.afraidSecondsMax, 30.0f);
    const PerchTuning flare = tuningOf(R"({"perch": {"flareHeight": 2, "touchdownHeight": 4}})");
    EXPECT_FLOAT_EQ(flare.flareHeight, 5.0f);
    const PerchTuning others = tuningOf(R"({"perch": {"shakeAfterCycles": 1.5, "climbOutRate": 0, "spookChance": 3,
        "landSpeed": -1, "floatDepth": -2, "afraidSecondsMin": -9, "afraidSecondsMax": -3}})");
    EXPECT_EQ(others.shakeAfterCycles, 1);
    EXPECT_FLOAT_EQ(others.climbOutRate, 1.0f);
    EXPECT_FLOAT_EQ(others.spookChance, 1.0f);
    EXPECT_FLOAT_EQ(others.landSpeed, 0.0f);
    EXPECT_FLOAT_EQ(others.floatDepth, 0.0f);
    EXPECT_FLOAT_EQ(others.afraidSecondsMin, 0.0f);
    EXPECT_EQ(tuningOf(R"({"perch": {"shakeAfterCycles": 2}})").shakeAfterCycles, 2);
    EXPECT_EQ(tuningOf("[]"), PerchTuning{});
}

TEST(PerchTuning, IdleGroupsAndLegacyLists)
{
    const PerchTuning legacy = tuningOf(R"({"perch": {"idleChance": 0.3}, "landedIdleAnims": ["a", "", "b", 4, "c"]})");
    ASSERT_EQ(legacy.landedIdleGroups.size(), 3u);
    for (const IdleGroup& group : legacy.landedIdleGroups) {
        EXPECT_NEAR(group.startChance, 0.1f, 1e-6);
        EXPECT_TRUE(group.instantRepeat);
        EXPECT_FLOAT_EQ(group.endChance, 1.0f);
    }
    const PerchTuning groups = tuningOf(R"({
        "landedIdleGroups": [{"anims": ["preen", 3, "", "look"], "endChance": 0, "startChance": 2, "randomEnding": true},
                             {"anims": []}, {"startChance": 0.5}, "x"],
        "landedIdleAnims": ["ignored"], "waterIdleAnims": ["bob"]})");
    ASSERT_EQ(groups.landedIdleGroups.size(), 1u);
    EXPECT_EQ(groups.landedIdleGroups[0].anims, (std::vector<std::string>{"preen", "look"}));
    EXPECT_FLOAT_EQ(groups.landedIdleGroups[0].endChance, 0.05f);
    EXPECT_FLOAT_EQ(groups.landedIdleGroups[0].startChance, 1.0f);
    EXPECT_TRUE(groups.landedIdleGroups[0].randomEnding);
    ASSERT_EQ(groups.waterIdleGroups.size(), 1u);
    EXPECT_NEAR(groups.waterIdleGroups[0].startChance, 0.1328125f, 1e-6);
}

TEST(PerchTuning, ResolveDropsWhatTheModelLacks)
{
    PerchTuning tuning = tuningOf(R"({"animations": {"TAKEOFF": "up", "LAND": "down", "WALK": "walk"},
        "landedIdleGroups": [{"anims": ["preen", "gone"]}, {"anims": ["look"]}]})");
    EXPECT_TRUE(tuning.enabled());
    EXPECT_EQ(tuning.resolve(nullptr), "");
    const std::string dropped = tuning.resolve([](const std::string& clip) { return clip != "down" && clip != "gone"; });
    EXPECT_EQ(dropped, "down, gone");
    EXPECT_TRUE(tuning.landAnim.empty());
    ASSERT_EQ(tuning.landedIdleGroups.size(), 1u);
    EXPECT_EQ(tuning.landedIdleGroups[0].anims, (std::vector<std::string>{"look"}));
    EXPECT_FALSE(tuning.enabled());

    PerchTuning grounded = tuningOf(R"({"animations": {"WALK": "missing"}})");
    EXPECT_EQ(grounded.resolve([](const std::string&) { return false; }), "");
    EXPECT_EQ(grounded.walkAnim, "missing");
}

TEST(PerchTuning, EnabledNeedsLandingClipsAndASurface)
{
    struct Case {
        const char* record;
        bool enabled;
    };
    const Case cases[] = {
        {R"({"animations": {"TAKEOFF": "u", "LAND": "d", "WALK": "w"}})", true},
        {R"({"animations": {"TAKEOFF": "u", "LAND": "d"}})", false},
        {R"({"animations": {"TAKEOFF": "u", "WALK": "w"}})", false},
        {R"({"animations": {"TAKEOFF": "u", "LAND": "d", "WALK": "w"}, "perch": {"landsOnGround": false}})", false},
        {R"({"animations": {"TAKEOFF": "u", "LAND": "d"}, "waterIdleAnims": ["bob"]})", true},
        {R"({"animations": {"TAKEOFF": "u", "LAND": "d", "SWIM": "s"}, "perch": {"landsOnWater": false}})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tuningOf(c.record).enabled(), c.enabled) << c.record;
}

TEST(PerchTuning, StartIdleChancePassThenForcedPick)
{
    PerchTuning tuning;
    tuning.landedIdleGroups = {IdleGroup{{"a"}, 0.2f}, IdleGroup{{"b1", "b2", "b3"}, 0.5f, 1.0f, false, true}};
    struct Case {
        int previous;
        std::deque<float> draws;
        bool force;
        bool started;
        int group, clip;
    };
    const Case cases[] = {
        {-1, {0.1f}, false, true, 0, 0},            // the first group's chance passes
        {-1, {0.9f, 0.4f, 0.99f}, false, true, 1, 2},   // the second passes; its clip drawn, kept in range
        {-1, {0.9f, 0.9f}, false, false, -1, 0},    // neither passes and nothing is forced
        {0, {0.9f}, false, false, -1, 0},           // the previous group is barred, the other misses
        {-1, {0.9f, 0.9f, 0.2f}, true, true, 0, 0},   // forced: 0.2 × 0.7 falls in the first weight
        {-1, {0.9f, 0.9f, 0.5f, 0.0f}, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        IdlePlayback playback{5, 0, c.previous};
        EXPECT_EQ(tuning.startIdle(PerchSurface::Ground, playback, draws(c.draws), c.force), c.started);
        EXPECT_EQ(playback.group, c.group);
        if (c.started) {
            EXPECT_EQ(playback.clip, c.clip);
        }
    }
    PerchTuning single;
    single.landedIdleGroups = {IdleGroup{{"a"}, 0.2f}};
    IdlePlayback again{-1, 0, 0};
    EXPECT_TRUE(single.startIdle(PerchSurface::Ground, again, draws({0.1f}), false));
    EXPECT_FALSE(single.startIdle(PerchSurface::Water, again, draws({0.1f}), true));
}

TEST(PerchTuning, IdleClipStaysInsideTheGroup)
{
    PerchTuning tuning;
    tuning.waterIdleGroups = {IdleGroup{{"bob", "dip"}}};
    EXPECT_EQ(tuning.idleClip(PerchSurface::Water, {0, 1, -1}), "dip");
    EXPECT_EQ(tuning.idleClip(PerchSurface::Water, {0, 2, -1}), "");
    EXPECT_EQ(tuning.idleClip(PerchSurface::Water, {-1, 0, -1}), "");
    EXPECT_EQ(tuning.idleClip(PerchSurface::Ground, {0, 0, -1}), "");
}
