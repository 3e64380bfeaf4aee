// The frame limiter on a clock the test drives: each reading advances it by a small step (as
// spinning on a real clock would), and a sleep advances it by the time slept.
#include "render/KRFrameLimiter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using TimePoint = KRFrameLimiter::TimePoint;

double millisecondsOf(nanoseconds span) { return duration<double, std::milli>(span).count(); }

struct DrivenClock {
    TimePoint time{seconds(1000)};
    nanoseconds step{microseconds(10)};   // added by every reading
    std::vector<nanoseconds> sleeps;

    KRFrameLimiter::Clock clock()
    {
        return {[this] { return time += step; },
                [this](nanoseconds duration) {
                    sleeps.push_back(duration);
                    time += duration;
                }};
    }
};

TEST(FrameLimiter, WithoutACapItNeverWaits)
{
    for (const int cap : {0, -30}) {
        DrivenClock driven;
        KRFrameLimiter limiter(cap, driven.clock());
        EXPECT_EQ(limiter.cap(), 0);
        const TimePoint start = driven.time;
        limiter.limitFrame(start);
        EXPECT_TRUE(driven.sleeps.empty());
        EXPECT_EQ(limiter.lastWaitMs(), 0.0f);
    }
}

TEST(FrameLimiter, ItSleepsToOneAndAHalfMillisecondsBeforeTheDeadlineThenSpins)
{
    DrivenClock driven;
    KRFrameLimiter limiter(50, driven.clock());   // a 20 ms budget
    const TimePoint start = driven.time;
    driven.time += milliseconds(5);
    limiter.limitFrame(start);
    ASSERT_EQ(driven.sleeps.size(), 1u);
    // 20 - (5 + 0.01) - 1.5 ms, rounded up to whole nanoseconds.
    EXPECT_NEAR(millisecondsOf(driven.sleeps[0]), 13.49, 0.001);
    const double frame = millisecondsOf(driven.time - start);
    EXPECT_GE(frame, 20.0);
    EXPECT_LT(frame, 20.05);
    EXPECT_NEAR(limiter.lastWaitMs(), 15.0, 0.05);
}

TEST(FrameLimiter, ALateOrNearlyDoneFrameOnlySpins)
{
    for (const int spentMicroseconds : {25000, 18600}) {   // past the 20 ms budget; 1.4 ms left
        DrivenClock driven;
        KRFrameLimiter limiter(50, driven.clock());
        const TimePoint start = driven.time;
        driven.time += microseconds(spentMicroseconds);
        limiter.limitFrame(start);
        EXPECT_TRUE(driven.sleeps.empty()) << spentMicroseconds;
        EXPECT_LT(limiter.lastWaitMs(), spentMicroseconds > 20000 ? 0.05f : 1.45f) << spentMicroseconds;
    }
}

TEST(FrameLimiter, AMenuFrameTakesTheStricterCapAndLeavesTheConfiguredOne)
{
    struct Case {
        int configured;
        double budgetMs;   // of a menu frame asking for 100
    };
    for (const Case c : {Case{60, 1000.0 / 60}, Case{0, 10.0}, Case{144, 10.0}}) {
        DrivenClock driven;
        KRFrameLimiter limiter(c.configured, driven.clock());
        const TimePoint start = driven.time;
        limiter.limitFrame(start, 100);
        const double frame = millisecondsOf(driven.time - start);
        EXPECT_GE(frame, c.budgetMs - 1e-3) << c.configured;   // the budget is a float
        EXPECT_LT(frame, c.budgetMs + 0.05) << c.configured;
        EXPECT_EQ(limiter.cap(), c.configured);
    }
}

TEST(FrameLimiter, TheCountingWindowClosesAtTheFirstTickMoreThanASecondIn)
{
    DrivenClock driven;
    driven.step = nanoseconds(0);
    KRFrameLimiter limiter(0, driven.clock());
    for (int i = 0; i < 4; ++i) {
        driven.time += milliseconds(250);
        limiter.tick();   // the fourth lands exactly one second in
    }
    EXPECT_EQ(limiter.framesInLastSecond(), 0);
    driven.time += nanoseconds(1);
    limiter.tick();
    EXPECT_EQ(limiter.framesInLastSecond(), 5);
}

} // namespace
