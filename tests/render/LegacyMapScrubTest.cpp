#include "render/core/HorizonColor.h"
#include "render/core/KRWaterBorderScrub.h"

#include <gtest/gtest.h>

TEST(FogBorderScrub, StripesFoundNowhereInsideTakeTheInnerValue)
{
    std::vector<std::uint8_t> kept = {2, 2, 0, 2, 2, 0, 0, 0, 0};
    EXPECT_EQ(krScrubFogBorderStripes(kept, 3), 0);
    std::vector<std::uint8_t> stripe = {5, 2, 0, 5, 2, 0, 5, 2, 0};
    EXPECT_EQ(krScrubFogBorderStripes(stripe, 3), 3);
    EXPECT_EQ(stripe, (std::vector<std::uint8_t>{2, 2, 0, 2, 2, 0, 2, 2, 0}));
    std::vector<std::uint8_t> small = {5, 5, 5};
    EXPECT_EQ(krScrubFogBorderStripes(small, 3), 0);
    EXPECT_EQ(krScrubFogBorderStripes(stripe, 2), 0);
}

TEST(WaterBorderScrub, WetBorderCellsTakeTheBodyInside)
{
    // 3 × 3: the left column holds body 7, the middle column body 3.
    std::vector<std::uint8_t> ids = {7, 3, 0, 7, 3, 0, 7, 3, 0};
    const std::vector<std::uint8_t> wet = {1, 1, 0, 1, 1, 0, 1, 1, 0};
    EXPECT_EQ(krScrubWaterBorderStripes(ids, wet, 3, 3), 3);
    EXPECT_EQ(ids[0], 3);
    // A border id found on the inner line is kept even where its neighbour differs.
    std::vector<std::uint8_t> mixed = {3, 3, 0, 4, 3, 0, 0, 0, 0};
    const std::vector<std::uint8_t> upperWet = {1, 1, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(krScrubWaterBorderStripes(mixed, upperWet, 3, 3), 1);
    EXPECT_EQ(mixed[0], 3);
    EXPECT_EQ(mixed[3], 3);
    std::vector<std::uint8_t> narrow = {7, 3, 7, 3};
    EXPECT_EQ(krScrubWaterBorderStripes(narrow, {1, 1, 1, 1}, 2, 2), 0);
}
