#include "platform/KRProfiler.h"

#include "support/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

int64_t g_nowNs = 0;
int64_t fakeClock() { return g_nowNs; }
void advanceMs(double ms) { g_nowNs += static_cast<int64_t>(ms * 1.0e6); }

// A profiler on a hand-driven clock whose printed text is kept in memory.
class ProfilerFixture : public ::testing::Test {
protected:
    void SetUp() override { g_nowNs = 1'000'000'000; }
    void TearDown() override { closeOutput(); }

    KRProfiler& make(double thresholdMs)
    {
        closeOutput();
        m_out = open_memstream(&m_buffer, &m_size);
        m_profiler = std::make_unique<KRProfiler>(thresholdMs, fakeClock, m_out);
        return *m_profiler;
    }
    void closeOutput()
    {
        m_profiler.reset();
        if (m_out)
            std::fclose(m_out);
        std::free(m_buffer);
        m_out = nullptr;
        m_buffer = nullptr;
    }
    std::string printed()
    {
        std::fflush(m_out);
        return std::string(m_buffer, m_size);
    }
    void scope(const std::string& name, double ms)
    {
        m_profiler->BeginScope(name);
        advanceMs(ms);
        m_profiler->EndScope();
    }
    // One frame: the given scopes, then the limiter's sleep, inside "Frame_Total".
    void frame(const std::vector<std::pair<std::string, double>>& scopes, double sleepMs)
    {
        m_profiler->BeginScope("Frame_Total");
        for (const auto& [name, ms] : scopes)
            scope(name, ms);
        scope("Frame_Limiter_Sleep", sleepMs);
        m_profiler->EndScope();
    }

    std::unique_ptr<KRProfiler> m_profiler;
    std::FILE* m_out = nullptr;
    char* m_buffer = nullptr;
    size_t m_size = 0;
};

TEST_F(ProfilerFixture, SpikeIsJudgedOnBusyTimeWithoutTheLimiterSleep)
{
    struct Case {
        double thresholdMs, workMs, sleepMs;
        const char* expected;   // the spike headline, or empty for none
    };
    const Case cases[] = {
        {33.3, 30.0, 10.0, ""},
        {33.3, 35.0, 5.0, "[Spike] frame 0: 35.00 ms busy, 40.00 ms frame\n"},
        {30.0, 30.0, 0.0, "[Spike] frame 0: 30.00 ms busy, 30.00 ms frame\n"},   // at the threshold counts
        {33.3, 33.2, 20.0, ""},
    };
    for (const Case& c : cases) {
        KRProfiler& profiler = make(c.thresholdMs);
        frame({{"Work", c.workMs}}, c.sleepMs);
        std::string text = printed();
        if (*c.expected)
            EXPECT_THAT(text, ::testing::StartsWith(c.expected)) << c.workMs << " + " << c.sleepMs;
        else
            EXPECT_EQ(text, "") << c.workMs << " + " << c.sleepMs;
        EXPECT_EQ(profiler.frameNumber(), 1u);
        EXPECT_EQ(profiler.frameItemCount(), 0u);
    }
}

TEST_F(ProfilerFixture, SpikeListsTheTenCostliestScopesAboveHalfAMillisecond)
{
    make(10.0);
    std::vector<std::pair<std::string, double>> scopes;
    for (int i = 1; i <= 15; ++i)
        scopes.push_back({"Scope" + std::to_string(i), i * 1.0});
    scopes.push_back({"Tiny", 0.4});
    scopes.push_back({std::string(40, 'L'), 20.0});
    frame(scopes, 0.0);

    const std::string total = "140.40";   // 1 + ... + 15 + 0.4 + 20
    const std::string expected = "[Spike] frame 0: " + total + " ms busy, " + total + " ms frame\n" +
                                 "        " + std::string(27, 'L') + " " + "    20.00 ms\n"
                                 "        Scope15                         15.00 ms\n"
                                 "        Scope14                         14.00 ms\n"
                                 "        Scope13                         13.00 ms\n"
                                 "        Scope12                         12.00 ms\n"
                                 "        Scope11                         11.00 ms\n"
                                 "        Scope10                         10.00 ms\n"
                                 "        Scope9                           9.00 ms\n"
                                 "        Scope8                           8.00 ms\n"
                                 "        Scope7                           7.00 ms\n";
    EXPECT_EQ(printed(), expected);
}

TEST_F(ProfilerFixture, FrameNumberCountsFramesAndSleepResetsEachFrame)
{
    make(33.3);
    frame({{"Work", 20.0}}, 30.0);   // sleep of this frame must not carry into the next
    frame({{"Work", 34.0}}, 0.0);
    EXPECT_THAT(printed(), ::testing::StartsWith("[Spike] frame 1: 34.00 ms busy, 34.00 ms frame\n"));
    EXPECT_EQ(m_profiler->frameNumber(), 2u);
}

TEST_F(ProfilerFixture, ZeroThresholdTurnsSpikeChecksOffButKeepsStatistics)
{
    KRProfiler& profiler = make(0.0);
    frame({{"Work", 100.0}}, 0.0);
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(profiler.frameNumber(), 0u);
    EXPECT_EQ(profiler.frameItemCount(), 0u);
    EXPECT_EQ(profiler.scopes().at("Work").calls, 1);
    EXPECT_EQ(profiler.scopes().at("Frame_Total").calls, 1);
}

TEST_F(ProfilerFixture, StatisticsKeepTotalMinimumMaximumAndNestedScopes)
{
    KRProfiler& profiler = make(0.0);
    profiler.EndScope();   // nothing open: nothing happens
    EXPECT_TRUE(profiler.scopes().empty());

    profiler.BeginScope("Outer");
    scope("Inner", 2.0);
    scope("Inner", 6.0);
    advanceMs(1.0);
    profiler.EndScope();

    const auto& inner = profiler.scopes().at("Inner");
    EXPECT_EQ(inner.calls, 2);
    EXPECT_DOUBLE_EQ(inner.total, 8.0);
    EXPECT_DOUBLE_EQ(inner.minimum, 2.0);
    EXPECT_DOUBLE_EQ(inner.maximum, 6.0);
    const auto& outer = profiler.scopes().at("Outer");
    EXPECT_EQ(outer.calls, 1);
    EXPECT_DOUBLE_EQ(outer.total, 9.0);
    EXPECT_DOUBLE_EQ(outer.minimum, outer.maximum);
}

TEST_F(ProfilerFixture, ReportSortsByTotalOrAverageAndCutsLongNames)
{
    KRProfiler& profiler = make(0.0);
    for (int i = 0; i < 4; ++i)
        scope("Many", 1.0);          // total 4, average 1
    scope("Once", 3.0);              // total 3, average 3
    scope(std::string(40, 'N'), 0.5);

    profiler.PrintReport(true);
    const std::string header = "\n========== PROFILING REPORT ==========\n"
                               "Scope                              Calls   Total(ms)     Avg(ms)     Min(ms)     Max(ms)\n" +
                               std::string(88, '-') + "\n";
    const std::string many = "Many                                   4       4.000       1.000       1.000       1.000\n";
    const std::string once = "Once                                   1       3.000       3.000       3.000       3.000\n";
    const std::string longName = std::string(29, 'N') + " " +
                                 "         1       0.500       0.500       0.500       0.500\n";
    const std::string footer = "======================================\n\n";
    EXPECT_EQ(printed(), header + many + once + longName + footer);

    make(0.0);
    scope("Many", 1.0);
    scope("Many", 1.0);
    scope("Once", 3.0);
    m_profiler->PrintReport(false);
    std::string text = printed();
    EXPECT_LT(text.find("Once "), text.find("Many "));
}

TEST(ProfileScope, TimesOnlyOnTheOwnerThread)
{
    KRProfiler& profiler = KRProfiler::GetInstance();
    ASSERT_TRUE(profiler.isOwnerThread());
    std::thread worker([] { KRProfileScope scope("ProfileScopeTest_Worker"); });
    worker.join();
    EXPECT_EQ(profiler.scopes().count("ProfileScopeTest_Worker"), 0u);

    {
        KRProfileScope outer("ProfileScopeTest_Main");
        KRProfileScope inner("ProfileScopeTest_Main");
    }
    EXPECT_EQ(profiler.scopes().at("ProfileScopeTest_Main").calls, 2);
}

TEST(ProfileScope, SpikeThresholdComesFromTheEnvironment)
{
    struct Case {
        const char* value;   // null: unset
        double expected;
    };
    const Case cases[] = {{nullptr, 33.3}, {"0", 0.0}, {"12.5", 12.5}, {"-4", -4.0}, {"fast", 0.0}};
    for (const Case& c : cases) {
        krtest::ScopedEnvironment env;
        if (c.value)
            env.set("KR_PROFILE_SPIKE_MS", c.value);
        else
            env.unset("KR_PROFILE_SPIKE_MS");
        EXPECT_DOUBLE_EQ(KRProfiler::spikeThresholdFromEnvironment(), c.expected) << (c.value ? c.value : "unset");
    }
}

} // namespace
