// The scripted run of the KR_ variables, driven frame by frame with doubles for the session's
// callbacks: hunt ends and exits, walking, chat, night vision, screenshots and the knockdown
// surrender.
#include "ScriptedWindow.h"
#include "hud/KRRadarSystem.h"
#include "platform/shell/KRScriptedRun.h"
#include "support/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr const char* kVariables[] = {"KR_SCREENSHOT_AFTER", "KR_EXIT_AFTER", "KR_HUNTS", "KR_END_HUNT_AFTER",
                                      "KR_WALK", "KR_CHAT_AT", "KR_NIGHT_VISION", "KR_SURRENDER_DOWN",
                                      "KR_DRAW_WEAPON", "KR_FIRE_AT", "KR_FIRE_HOLD", "KR_SCOPE_AT"};

struct ScriptedRun : testing::Test {
    krtest::ScopedEnvironment environment;

    void SetUp() override
    {
        for (const char* name : kVariables)
            environment.unset(name);
    }

    // Runs update at each of the times (seconds from the first) and returns what it printed.
    static std::string play(KRScriptedRun& run, const std::vector<double>& times)
    {
        CaptureStdout();
        for (const double t : times)
            run.update(500.0 + t);
        return GetCapturedStdout();
    }
};

TEST_F(ScriptedRun, TheFirstOfTwoHuntsEndsAtItsTimeAndTheSecondIgnoresIt)
{
    environment.set("KR_HUNTS", "2");
    environment.set("KR_END_HUNT_AFTER", "30");
    environment.set("KR_EXIT_AFTER", "40");
    int ends = 0;
    KRScriptedRun::Dependencies first;
    first.endHunt = [&] { ++ends; };
    KRScriptedRun hunt1(first);
    EXPECT_EQ(play(hunt1, {0.0, 29.9, 30.0, 45.0}),
              "[Automation] KR_END_HUNT_AFTER: ending hunt 1, another follows\n");
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(hunt1.endedForNextHunt());

    krtest::ScriptedWindow window;
    KRScriptedRun::Dependencies second = first;
    second.huntIndex = 1;
    second.window = &window;
    KRScriptedRun hunt2(second);
    EXPECT_EQ(play(hunt2, {0.0, 30.0, 40.0}), "[Automation] KR_EXIT_AFTER=40s reached, closing window\n");
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(hunt2.endedForNextHunt());
}

TEST_F(ScriptedRun, WalkingRunsBetweenItsTimesWithTheFrameTime)
{
    struct Case {
        const char* value;
        bool run;
        int strafe;
    };
    for (const Case c : {Case{"2,10", false, 0}, Case{"2,10,1,-1", true, -1}}) {
        environment.set("KR_WALK", c.value);
        std::vector<std::tuple<double, bool, int>> steps;
        KRScriptedRun::Dependencies deps;
        deps.walk = [&](double, double dt, bool running, std::int32_t strafe) { steps.emplace_back(dt, running, strafe); };
        KRScriptedRun run(deps);
        play(run, {0.0, 1.5, 2.5, 9.5, 10.0, 11.0});
        ASSERT_EQ(steps.size(), 2u) << c.value;
        EXPECT_DOUBLE_EQ(std::get<0>(steps[0]), 1.0);
        EXPECT_DOUBLE_EQ(std::get<0>(steps[1]), 7.0);
        EXPECT_EQ(std::get<1>(steps[0]), c.run);
        EXPECT_EQ(std::get<2>(steps[0]), c.strafe);
    }
}

TEST_F(ScriptedRun, AChatEntryWithoutTextSendsNothing)
{
    environment.set("KR_CHAT_AT", "3:hello there|6:");
    std::vector<std::string> said;
    KRScriptedRun::Dependencies deps;
    deps.chat = [&](const std::string& text) { said.push_back(text); };
    KRScriptedRun run(deps);
    EXPECT_EQ(play(run, {0.0, 3.0, 6.0, 7.0}), "[ScriptedRun] KR_CHAT_AT 3s: said hello there\n");
    EXPECT_THAT(said, ElementsAre("hello there"));
}

TEST_F(ScriptedRun, NightVisionZeroSelectsTheFirstModeAfterASecond)
{
    environment.set("KR_NIGHT_VISION", "0");
    KRRadarSystem radar;
    radar.nightVisionUsable = true;
    KRScriptedRun::Dependencies deps;
    deps.radar = [&] { return &radar; };
    KRScriptedRun run(deps);
    const std::string out = play(run, {0.0, 0.5, 1.0, 2.0});
    EXPECT_THAT(out, HasSubstr("[Automation] KR_NIGHT_VISION -> mode 1\n"));
    EXPECT_EQ(radar.nightVisionMode, KRRadarSystem::VisionGreen);
}

TEST_F(ScriptedRun, TwoScreenshotsDueInOneFrameAreTakenInTwoFrames)
{
    environment.set("KR_SCREENSHOT_AFTER", "2,1");
    bool requested = false;
    std::vector<double> taken;
    KRScriptedRun::Dependencies deps;
    deps.screenshotRequested = &requested;
    KRScriptedRun run(deps);
    for (const double t : {0.0, 2.5, 2.6, 2.7}) {
        run.update(t);
        if (requested)
            taken.push_back(t);
        requested = false;
    }
    EXPECT_THAT(taken, ElementsAre(2.5, 2.6));
}

TEST_F(ScriptedRun, AfterASlowFrameTheExitWaitsForTheScreenshotsDueBeforeIt)
{
    environment.set("KR_SCREENSHOT_AFTER", "1,2,9");
    environment.set("KR_EXIT_AFTER", "3");
    bool requested = false;
    std::vector<double> taken;
    KRScriptedRun::Dependencies deps;
    deps.screenshotRequested = &requested;
    KRScriptedRun run(deps);
    std::string out;
    for (const double t : {0.0, 4.5, 4.6, 4.7}) {
        CaptureStdout();
        run.update(t);
        out += std::to_string(t).substr(0, 3) + ":" + GetCapturedStdout();
        if (requested)
            taken.push_back(t);
        requested = false;
    }
    EXPECT_THAT(taken, ElementsAre(4.5, 4.6));
    EXPECT_EQ(out, "0.0:4.5:4.6:[Automation] KR_EXIT_AFTER=3s reached, closing window\n4.7:");
}

TEST_F(ScriptedRun, TheHunterSurrendersTheGivenTimeAfterBeingFirstSeenDown)
{
    environment.set("KR_SURRENDER_DOWN", "4");
    bool down = false;
    std::vector<double> surrenders;
    KRScriptedRun::Dependencies deps;
    deps.knockedDown = [&] { return down; };
    deps.surrender = [&](double now) { surrenders.push_back(now); };
    KRScriptedRun run(deps);
    play(run, {0.0, 1.0});
    down = true;
    const std::string out = play(run, {2.0, 5.9, 6.0, 9.0});
    EXPECT_THAT(surrenders, ElementsAre(506.0));
    EXPECT_EQ(out, "[ScriptedRun] KR_SURRENDER_DOWN 4s after the knockdown: the hunter gives up\n");
}

} // namespace
