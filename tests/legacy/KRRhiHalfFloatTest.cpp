#include "rhi/KRRhiHalfFloat.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

TEST(KRRhiPackRGB32FToRGBA16F, ConvertsEachChannelToTheNearestHalf)
{
    struct Case {
        float value;
        std::uint16_t half;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},                      // the largest half
        {65520.0f, 0x7C00},                      // a tie rounds to even, up into infinity
        {65536.0f, 0x7C00},
        {-1.0e9f, 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400},         // the smallest normal half
        {std::ldexp(1.0f, -24), 0x0001},         // the smallest subnormal
        {std::ldexp(1.0f, -25), 0x0000},         // half of it: a tie to even gives zero
        {std::ldexp(1.5f, -25), 0x0001},         // above the tie rounds up
        {-std::ldexp(1.0f, -30), 0x8000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // tie between 0x3C00 and 0x3C01: even
        {1.0f + std::ldexp(3.0f, -11), 0x3C02},  // tie between 0x3C01 and 0x3C02: even
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::numeric_limits<float>::quiet_NaN(), 0x7E00},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
    };
    for (const Case& c : cases) {
        const float texel[3] = {c.value, c.value, c.value};
        std::uint16_t out[4] = {1, 1, 1, 1};
        KRRhiPackRGB32FToRGBA16F(texel, 1, out);
        EXPECT_EQ(out[0], c.half) << c.value;
        EXPECT_EQ(out[1], c.half) << c.value;
        EXPECT_EQ(out[2], c.half) << c.value;
        EXPECT_EQ(out[3], 0) << c.value;
        EXPECT_EQ(KRRhiFloatToHalf(c.value), c.half) << "single value " << c.value;
    }
}

TEST(KRRhiPackRGB32FToRGBA16F, PacksEveryTexelInOrderWithAZeroFourthChannel)
{
    std::vector<float> source;
    for (int i = 0; i < 11 * 3; ++i) {
        source.push_back(static_cast<float>(i));
    }
    std::vector<std::uint16_t> out(11 * 4 + 1, 0xAAAA);
    KRRhiPackRGB32FToRGBA16F(source.data(), 11, out.data());
    EXPECT_EQ(out[4 * 10 + 0], 0x4F80);   // 30
    EXPECT_EQ(out[4 * 10 + 1], 0x4FC0);   // 31
    EXPECT_EQ(out[4 * 10 + 2], 0x5000);   // 32
    EXPECT_EQ(out[4 * 10 + 3], 0);
    EXPECT_EQ(out[4 * 11], 0xAAAA);       // nothing written past the last texel
}
