#include "ai/KREngagementSnapshot.h"

#include <gtest/gtest.h>

namespace {

KREngagementSnapshot snapshotWith(KREngagementSnapshot::Grants grants)
{
    KREngagementSnapshot snapshot;
    snapshot.setEnabled(true);
    snapshot.replaceGrants(std::move(grants));
    snapshot.replacePlayerClusters({{1, 10}, {2, 10}, {3, 20}});
    return snapshot;
}

} // namespace

TEST(KREngagementSnapshot, OffItAllowsEveryAttackAndHoldsNoGrant)
{
    KREngagementSnapshot snapshot = snapshotWith({{7, {false, 1, 96.0f}}});
    snapshot.setEnabled(false);
    EXPECT_TRUE(snapshot.mayCommit(7, 1));
    EXPECT_FALSE(snapshot.grantOf(7).has_value());
}

TEST(KREngagementSnapshot, CommitsFollowTheGrantAndThePlayersClusters)
{
    const KREngagementSnapshot snapshot =
        snapshotWith({{7, {true, 1, 96.0f}}, {8, {false, 1, 120.0f}}, {9, {true, 4, 100.0f}}});
    struct Case {
        std::uint64_t creature;
        std::uint8_t player;
        bool may;
        const char* why;
    };
    const Case cases[] = {
        {7, 1, true, "its own target"},
        {7, 2, true, "another member of its target's cluster"},
        {7, 3, false, "a player of another cluster"},
        {7, 5, true, "a player in no cluster"},
        {8, 1, false, "a refused grant"},
        {9, 1, false, "its granted player stands in no cluster"},
        {42, 3, true, "a creature that asked nothing"},
    };
    for (const Case& c : cases) EXPECT_EQ(snapshot.mayCommit(c.creature, c.player), c.may) << c.why;
    ASSERT_TRUE(snapshot.grantOf(8).has_value());
    EXPECT_FLOAT_EQ(snapshot.grantOf(8)->holdRadius, 120.0f);
    EXPECT_FALSE(snapshot.grantOf(42).has_value());
}
