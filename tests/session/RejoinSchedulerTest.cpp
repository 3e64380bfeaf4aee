// Retrying a failed relay join: growing delays, three attempts, never a direct join.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "session/KRRejoinScheduler.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

JoinServerConfig relayJoin()
{
    JoinServerConfig join;
    join.relayHost = "relay.example";
    join.joinCode = "QWE123";
    join.joinSession = true;
    return join;
}

TEST(RejoinScheduler, ARelayJoinIsRetriedThreeTimesWithGrowingDelaysThenGivenUp)
{
    KRRejoinScheduler scheduler;
    struct Attempt {
        bool scheduled;
        double at;          // when the retry is due (now is 100)
        const char* line;
    };
    const std::vector<Attempt> attempts = {
        {true, 101.5, "[Rejoin] could not reach the host — retrying in 1.5s (attempt 1/3)\n"},
        {true, 103.0, "[Rejoin] could not reach the host — retrying in 3s (attempt 2/3)\n"},
        {true, 104.5, "[Rejoin] could not reach the host — retrying in 4.5s (attempt 3/3)\n"},
        {false, 104.5, "[Rejoin] Giving up after 3 attempts (could not reach the host)\n"},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.line);
        scheduler.pending = false;
        CaptureStdout();
        EXPECT_EQ(scheduler.schedule(relayJoin(), "could not reach the host", 100.0), attempt.scheduled);
        EXPECT_EQ(GetCapturedStdout(), attempt.line);
        EXPECT_EQ(scheduler.pending, attempt.scheduled);
        EXPECT_DOUBLE_EQ(scheduler.at, attempt.at);
    }
    EXPECT_EQ(scheduler.join.joinCode, "QWE123");
    EXPECT_FALSE(scheduler.join.joinSession) << "a retry is a new join, not yet a session";
    EXPECT_FALSE(scheduler.due(104.4));

    // A join that reached its session counts again from the first attempt.
    scheduler.succeeded();
    EXPECT_TRUE(scheduler.schedule(relayJoin(), "file write failed", 0.0));
    EXPECT_TRUE(scheduler.due(1.5));
    EXPECT_FALSE(scheduler.due(1.4));

    // A join that failed for good or was cancelled is not retried.
    scheduler.stop();
    CaptureStdout();
    EXPECT_FALSE(scheduler.schedule(relayJoin(), "file write failed", 0.0));
    GetCapturedStdout();
    EXPECT_FALSE(scheduler.pending);
}

TEST(RejoinScheduler, AJoinWithoutARelayCodeIsNeverRetried)
{
    KRRejoinScheduler scheduler;
    JoinServerConfig direct;
    direct.hostAddress = "10.0.0.2";
    CaptureStdout();
    EXPECT_FALSE(scheduler.schedule(direct, "could not reach the host", 0.0));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(scheduler.attempts, 0);
    EXPECT_FALSE(scheduler.pending);
}

} // namespace
