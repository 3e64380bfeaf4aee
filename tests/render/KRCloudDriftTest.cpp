// The wind drift of the cloud patterns: heading fixed by the first draw, travel along the current
// wind at 8 + 12 x clamped speed units per second, frame gaps capped at a quarter second.
#include "render/core/KRCloudDrift.h"

#include <gtest/gtest.h>

TEST(KRCloudDrift, MovesAlongTheCurrentWindWithTheHeadingOfTheFirstDraw)
{
    struct Case {
        const char* what;
        glm::vec2 firstWind, laterWind;
        float speed;
        double gap;
        glm::vec2 heading, moved;
    };
    const Case cases[] = {
        {"steady east wind at speed 1", {2, 0}, {2, 0}, 1.0f, 0.1, {1, 0}, {2.0f, 0.0f}},
        {"no wind travels along (1, 0.3) as given", {0, 0}, {0, 0}, 1.0f, 0.1, {1, 0.3f}, {2.0f, 0.6f}},
        {"speed above 2 counts as 2", {0, 1}, {0, 1}, 5.0f, 0.1, {0, 1}, {0.0f, 3.2f}},
        {"negative speed counts as 0", {0, -1}, {0, -1}, -3.0f, 0.1, {0, -1}, {0.0f, -0.8f}},
        {"a two-second stall moves a quarter second's worth", {1, 0}, {1, 0}, 0.0f, 2.0, {1, 0}, {2.0f, 0.0f}},
        {"a turned wind moves the offset, not the heading", {1, 0}, {0, 3}, 1.0f, 0.1, {1, 0}, {0.0f, 2.0f}},
        {"a calm after wind keeps travelling along the heading", {0, 2}, {0, 0}, 1.0f, 0.1, {0, 1}, {0.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        KRCloudDrift drift;
        drift.advance(10.0, c.firstWind, c.speed);
        EXPECT_EQ(drift.offset(), glm::vec2(0.0f)) << c.what << ": the first draw only starts the clock";
        drift.advance(10.0 + c.gap, c.laterWind, c.speed);
        EXPECT_NEAR(drift.heading().x, c.heading.x, 1e-5f) << c.what;
        EXPECT_NEAR(drift.heading().y, c.heading.y, 1e-5f) << c.what;
        EXPECT_NEAR(drift.offset().x, c.moved.x, 1e-4f) << c.what;
        EXPECT_NEAR(drift.offset().y, c.moved.y, 1e-4f) << c.what;
    }
}

TEST(KRCloudDrift, AccumulatesOverManyDraws)
{
    KRCloudDrift drift;
    for (int frame = 0; frame <= 100; ++frame) drift.advance(frame * 0.02, {0, 1}, 2.0f);
    EXPECT_NEAR(drift.offset().y, 32.0f * 2.0f, 1e-3f) << "two seconds at 32 units per second";
    EXPECT_NEAR(drift.offset().x, 0.0f, 1e-6f);
}
