#include "ai/KRDuckDodge.h"
#include "support/ContactTestHunter.h"
#include "support/RecordingNetworkManager.h"

#include <gtest/gtest.h>

TEST(KRDuckDodge, ChanceFollowsHowLongTheHunterHasBeenCrouching)
{
    struct Case {
        const char* what;
        double crouchedSince, now, chance;
    };
    const Case cases[] = {
        {"standing", -1.0, 10.0, 0.0},
        {"crouched 0.4 s ago", 9.6, 10.0, 1.0},
        {"crouched just now", 10.0, 10.0, 1.0},
        {"crouched exactly 1 s ago", 9.0, 10.0, 0.7},
        {"crouching for 3 s", 7.0, 10.0, 0.7},
        {"crouch stamped after now", 10.5, 10.0, 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(KRDuckDodge::dodgeChance(c.crouchedSince, c.now), c.chance) << c.what;
}

TEST(KRDuckDodge, SeededRollsMatchTheChances)
{
    KRDuckDodge::seed(20261217u);
    int held = 0;
    for (int i = 0; i < 10000; ++i) held += KRDuckDodge::rollDodge(7.0, 10.0) ? 1 : 0;
    EXPECT_NEAR(held / 10000.0, 0.70, 0.02);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(KRDuckDodge::rollDodge(9.6, 10.0));
        ASSERT_FALSE(KRDuckDodge::rollDodge(-1.0, 10.0));
        ASSERT_FALSE(KRDuckDodge::rollDodge(11.0, 10.0));
    }
    // The same seed gives the same rolls.
    auto rolls = [] {
        std::vector<bool> out;
        for (int i = 0; i < 64; ++i) out.push_back(KRDuckDodge::rollDodge(7.0, 10.0));
        return out;
    };
    KRDuckDodge::seed(5u);
    const auto first = rolls();
    KRDuckDodge::seed(5u);
    EXPECT_EQ(rolls(), first);
}

TEST(KRDuckDodge, CrouchTimeComesFromTheLocalControllerOrTheSessionRecord)
{
    krtest::ContactTestHunter local;
    krtest::RecordingNetworkManager network;
    network.players[4].crouchStartTime = 3.5;
    network.players[5].crouchStartTime = -1.0;

    EXPECT_EQ(KRDuckDodge::crouchedSinceOf(true, 0, &local, &network), -1.0) << "standing";
    local.crouchedSince = 2.25;
    EXPECT_EQ(KRDuckDodge::crouchedSinceOf(true, 0, &local, &network), 2.25);
    EXPECT_EQ(KRDuckDodge::crouchedSinceOf(true, 0, nullptr, &network), -1.0);

    EXPECT_EQ(KRDuckDodge::crouchedSinceOf(false, 4, &local, &network), 3.5);
    EXPECT_EQ(KRDuckDodge::crouchedSinceOf(false, 5, &local, &network), -1.0);
    EXPECT_EQ(KRDuckDodge::crouchedSinceOf(false, 6, &local, &network), -1.0) << "unknown player";
    EXPECT_EQ(KRDuckDodge::crouchedSinceOf(false, 4, &local, nullptr), -1.0) << "no session";
}
