// The landing keep-out field: distances to the nearest landing, the route floor, retreat points,
// and the switch-off on maps crowded with landings.
#include "ai/KRLandingClearance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const KRLandingClearance::Radii kSessionRadii{20.0f, 40.0f, 80.0f};

TEST(LandingClearance, DistancesAndRouteFloor)
{
    const KRLandingClearance field(256, 256, {{100.0f, 100.0f}}, kSessionRadii);
    ASSERT_TRUE(field.isReady());
    EXPECT_EQ(field.tilesToNearest(100.5f, 100.5f), 0.0f);
    EXPECT_EQ(field.tilesToNearest(130.9f, 100.2f), 30.0f);
    EXPECT_EQ(field.tilesToNearest(103.0f, 104.0f), 5.0f);
    EXPECT_EQ(field.tilesToNearest(250.0f, 250.0f), 255.0f) << "beyond the reach";
    EXPECT_EQ(field.tilesToNearest(-0.5f, 3.0f), 255.0f) << "outside the grid";
    EXPECT_EQ(field.routeFloor(130.0f, 100.0f), 28.5f);
    EXPECT_EQ(field.routeFloor(150.0f, 100.0f), 40.0f);
    EXPECT_NEAR(field.coveredFraction(), 5025.0f / 65536.0f, 0.003f);
}

TEST(LandingClearance, CrowdedOrEmptyMapsSwitchTheFieldOff)
{
    struct OffCase {
        const char* what;
        int side;
        std::vector<glm::vec2> landings;
        KRLandingClearance::Radii radii;
    };
    const OffCase cases[] = {
        {"more than half the map within the keep-out radius", 100, {{50, 50}}, kSessionRadii},
        {"no landings", 256, {}, kSessionRadii},
        {"no keep-out radius", 256, {{10, 10}}, {20.0f, 0.0f, 80.0f}},
        {"no tiles", -4, {{10, 10}}, kSessionRadii},
    };
    for (const OffCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KRLandingClearance field(c.side, c.side, c.landings, c.radii);
        EXPECT_FALSE(field.isReady());
        EXPECT_EQ(field.tilesToNearest(10.0f, 10.0f), 255.0f);
        EXPECT_EQ(field.routeFloor(10.0f, 10.0f), 0.0f);
        EXPECT_FALSE(field.retreatPoint({12.0f, 12.0f}, nullptr, 0).has_value());
    }
}

TEST(LandingClearance, RetreatPointsLieBeyondTheKeepOutAndRetriesFanFurtherRound)
{
    const KRLandingClearance field(512, 512, {{200.0f, 200.0f}, {400.0f, 60.0f}}, kSessionRadii);
    const glm::vec2 from{215.5f, 200.5f};   // 15 tiles east of the first landing
    const auto bearingOf = [&from](const glm::vec2& point) {
        return std::atan2(point.y - from.y, point.x - from.x) * 180.0f / 3.14159265f;
    };
    const auto first = field.retreatPoint(from, nullptr, 0);
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(field.tilesToNearest(first->x, first->y), 40.0f);
    EXPECT_NEAR(bearingOf(*first), 0.0f, 0.01f) << "straight away from the landing";
    EXPECT_NEAR(std::hypot(first->x - from.x, first->y - from.y), 80.0f, 0.01f);
    const float expectedBearings[] = {25.0f, 50.0f, 75.0f};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const auto retry = field.retreatPoint(from, nullptr, attempt);
        ASSERT_TRUE(retry.has_value());
        EXPECT_NEAR(bearingOf(*retry), expectedBearings[attempt - 1], 0.01f) << attempt;
    }
    const auto refused = field.retreatPoint(from, [](const glm::vec2& point) { return point.y < 150.0f; }, 0);
    ASSERT_TRUE(refused.has_value());
    EXPECT_LT(refused->y, 150.0f) << "the accept callback decides";
    EXPECT_FALSE(field.retreatPoint(from, [](const glm::vec2&) { return false; }, 0).has_value());
}

} // namespace
