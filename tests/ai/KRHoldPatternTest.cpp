// The hold pattern: circling the hunter's ring for a drawn while, closing in, backing off to the
// ring, and going idle when the creature leaves the ring's reach.
#include "ai/KRHoldPattern.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHoldRadius = 160.0f;
constexpr float kHoldReach = 16.0f;   // a tile: the margin is 24
const glm::vec2 kHoldCentre{1000.0f, 1000.0f};

glm::vec2 onHoldRing(float angle, float distance = kHoldRadius)
{
    return kHoldCentre + glm::vec2(std::sin(angle), std::cos(angle)) * distance;
}

TEST(KRHoldPattern, ADrawOf0Point3CirclesThePlusWayFor4Point5SecondsThenClosesIn)
{
    KRHoldPattern pattern;
    const KRHoldPattern::Step first = pattern.step(onHoldRing(0.0f), kHoldCentre, kHoldRadius, kHoldReach, 10.0, 0.3);
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.mode, KRHoldPattern::Circling);
    EXPECT_EQ(pattern.direction(), 1.0f);
    EXPECT_DOUBLE_EQ(pattern.circleEnd(), 14.5);
    EXPECT_NEAR(first.goal.x, onHoldRing(0.6f).x, 1e-3f) << "0.6 rad further round, the + way";
    EXPECT_NEAR(first.goal.y, onHoldRing(0.6f).y, 1e-3f);
    EXPECT_EQ(first.speedFactor, 1.0f);

    EXPECT_EQ(pattern.step(onHoldRing(1.0f), kHoldCentre, kHoldRadius, kHoldReach, 14.5, 0.9).mode, KRHoldPattern::Circling);
    const KRHoldPattern::Step closing = pattern.step(onHoldRing(1.0f), kHoldCentre, kHoldRadius, kHoldReach, 14.51, 0.9);
    EXPECT_EQ(closing.mode, KRHoldPattern::ClosingIn);
    EXPECT_EQ(closing.goal, kHoldCentre);

    KRHoldPattern other;
    other.step(onHoldRing(0.0f), kHoldCentre, kHoldRadius, kHoldReach, 0.0, 0.5);
    EXPECT_EQ(other.direction(), -1.0f) << "a draw of one half circles the other way";
}

TEST(KRHoldPattern, ClosingInBacksOffToTheRingThenCirclesAgain)
{
    KRHoldPattern pattern;
    pattern.step(onHoldRing(0.0f), kHoldCentre, kHoldRadius, kHoldReach, 0.0, 0.0);   // circles until 3 s
    pattern.step(onHoldRing(0.0f), kHoldCentre, kHoldRadius, kHoldReach, 3.5, 0.0);   // closes in
    ASSERT_EQ(pattern.mode(), KRHoldPattern::ClosingIn);
    EXPECT_EQ(pattern.step(onHoldRing(0.0f, 50.0f), kHoldCentre, kHoldRadius, kHoldReach, 4.0, 0.0).mode, KRHoldPattern::ClosingIn)
        << "still farther than 2.5 tiles";

    const KRHoldPattern::Step back = pattern.step(onHoldRing(0.0f, 40.0f), kHoldCentre, kHoldRadius, kHoldReach, 5.0, 0.0);
    EXPECT_EQ(back.mode, KRHoldPattern::BackingOff);
    EXPECT_NEAR(back.goal.x, onHoldRing(0.0f).x, 1e-3f) << "straight back out to the ring";
    EXPECT_NEAR(back.goal.y, onHoldRing(0.0f).y, 1e-3f);
    EXPECT_EQ(pattern.step(onHoldRing(0.0f, 100.0f), kHoldCentre, kHoldRadius, kHoldReach, 8.9, 0.0).mode, KRHoldPattern::BackingOff);

    // Back on the ring, or 4 s of backing off, and it circles again.
    KRHoldPattern onTheRing = pattern;
    EXPECT_EQ(onTheRing.step(onHoldRing(0.0f, 140.0f), kHoldCentre, kHoldRadius, kHoldReach, 6.0, 0.2).mode, KRHoldPattern::Circling);
    EXPECT_DOUBLE_EQ(onTheRing.circleEnd(), 10.0);
    EXPECT_EQ(pattern.step(onHoldRing(0.0f, 100.0f), kHoldCentre, kHoldRadius, kHoldReach, 9.01, 0.0).mode, KRHoldPattern::Circling);
}

TEST(KRHoldPattern, BeyondTheRingsReachItIdlesTowardTheCentre)
{
    KRHoldPattern pattern;
    const KRHoldPattern::Step far = pattern.step(onHoldRing(0.0f, kHoldRadius + 25.0f), kHoldCentre, kHoldRadius, kHoldReach, 0.0, 0.1);
    EXPECT_FALSE(far.active);
    EXPECT_EQ(far.mode, KRHoldPattern::Idle);
    EXPECT_EQ(far.goal, kHoldCentre);

    pattern.step(onHoldRing(0.0f), kHoldCentre, kHoldRadius, kHoldReach, 0.0, 0.1);
    const KRHoldPattern::Step inside = pattern.step(onHoldRing(2.0f, 100.0f), kHoldCentre, kHoldRadius, kHoldReach, 1.0, 0.1);
    EXPECT_EQ(inside.mode, KRHoldPattern::Circling);
    EXPECT_NEAR(inside.goal.x, onHoldRing(2.0f).x, 1e-3f) << "well inside the ring it steps out to it";
    EXPECT_FALSE(pattern.step(onHoldRing(0.0f, kHoldRadius + 30.0f), kHoldCentre, kHoldRadius, kHoldReach, 2.0, 0.1).active);
    EXPECT_EQ(pattern.mode(), KRHoldPattern::Idle);

    // At the centre itself the creature counts as lying along +z.
    KRHoldPattern centred;
    centred.step(kHoldCentre, kHoldCentre, 10.0f, kHoldReach, 0.0, 0.0);
    const KRHoldPattern::Step out = centred.step(kHoldCentre, kHoldCentre, kHoldRadius, kHoldReach, 0.1, 0.0);
    EXPECT_NEAR(out.goal.y, kHoldCentre.y + kHoldRadius, 1e-3f);
}

} // namespace
