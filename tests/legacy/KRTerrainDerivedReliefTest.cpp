// Relief normals derived from a texture's shading.
#include "legacy/KRTerrainDerivedRelief.h"

#include <gtest/gtest.h>

namespace {

using namespace KRTerrainDerivedRelief;

// A grey image with a bright round bump in the middle.
std::vector<std::uint8_t> bumpImage(int side)
{
    std::vector<std::uint8_t> rgba;
    const float centre = (side - 1) / 2.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float d2 = (x - centre) * (x - centre) + (y - centre) * (y - centre);
            const auto v = static_cast<std::uint8_t>(60 + 150 * std::exp(-d2 / 18.0f));
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    return rgba;
}

} // namespace

TEST(KRTerrainDerivedRelief, BoxPassesReflectAtTheEdges)
{
    struct Case { std::vector<float> in; int side, radius; bool horizontal; std::vector<float> out; };
    const Case cases[] = {
        // Rows [0 3 6] and [9 9 9]: index -1 reads 0, index 3 reads 2.
        {{0, 3, 6, 9, 9, 9, 0, 0, 0}, 3, 1, true, {1, 3, 5, 9, 9, 9, 0, 0, 0}},
        {{0, 9, 0, 3, 9, 0, 6, 9, 0}, 3, 1, false, {1, 9, 0, 3, 9, 0, 5, 9, 0}},
        // A radius wider than the row reflects again.
        {{4, 8}, 1, 2, true, {4}},
    };
    for (const Case& c : cases) {
        std::vector<float> in = c.in;
        in.resize(static_cast<std::size_t>(c.side) * c.side);
        std::vector<float> out;
        detail::boxBlurPass(in, out, c.side, c.radius, c.horizontal);
        std::vector<float> expected = c.out;
        expected.resize(in.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;
    }
}

TEST(KRTerrainDerivedRelief, BlurCopiesBelowRadiusOneAndKeepsAFlatField)
{
    const std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(detail::blur(values, 3, 0), values);
    const auto flat = detail::blur(std::vector<float>(64, 0.25f), 8, 3);
    for (float v : flat) EXPECT_NEAR(v, 0.25f, 1e-6f);
    // Blurring spreads a spike but keeps it the peak.
    std::vector<float> spike(49, 0.0f);
    spike[24] = 1.0f;
    const auto spread = detail::blur(spike, 7, 1);
    EXPECT_LT(spread[24], 1.0f);
    EXPECT_GT(spread[23], 0.0f);
    EXPECT_GT(spread[24], spread[23]);
}

TEST(KRTerrainDerivedRelief, TiltsLeanAwayFromABrightBumpAndFadeAtTheEdges)
{
    constexpr int side = 32;
    const Params params{8.0f, 12, 1, 4};
    const auto flatTilt = tiltField(std::vector<std::uint8_t>(side * side * 4, 128), side, params);
    ASSERT_EQ(flatTilt.size(), std::size_t(side) * side);
    for (const glm::vec2& t : flatTilt) ASSERT_EQ(t, glm::vec2(0.0f));

    const auto tilt = tiltField(bumpImage(side), side, params);
    const auto at = [&](int x, int y) { return tilt[static_cast<std::size_t>(y) * side + x]; };
    // Height rises towards the bump: left of it the gradient is positive, so the tilt x is negative.
    EXPECT_LT(at(12, 16).x, -0.01f);
    EXPECT_GT(at(19, 16).x, 0.01f);
    EXPECT_LT(at(16, 12).y, -0.01f);
    EXPECT_GT(at(16, 19).y, 0.01f);
    EXPECT_NEAR(at(12, 16).x, -at(19, 15).x, 0.05f) << "roughly mirror-symmetric";
    for (int i = 0; i < side; ++i) {
        EXPECT_EQ(at(0, i), glm::vec2(0.0f)) << "faded out at the edge";
        EXPECT_EQ(at(i, side - 1), glm::vec2(0.0f));
    }
    for (const glm::vec2& t : tilt) ASSERT_LT(glm::length(t), 1.0f);
}

TEST(KRTerrainDerivedRelief, NormalChainHasEveryLevelDownToOne)
{
    const Params params;
    const auto flat = normalChain(std::vector<std::uint8_t>(16 * 16 * 4, 77), 16, 32, params);
    std::size_t expected = 0;
    for (int s = 32; s >= 1; s /= 2) expected += std::size_t(s) * s * 4;
    ASSERT_EQ(flat.size(), expected);
    for (std::size_t i = 0; i < flat.size(); i += 4) {
        ASSERT_EQ(flat[i], 128);
        ASSERT_EQ(flat[i + 1], 128);
        ASSERT_EQ(flat[i + 2], 255);
        ASSERT_EQ(flat[i + 3], 255);
    }
    // A bump: red follows tilt x, green the negated tilt y.
    const auto bump = normalChain(bumpImage(32), 32, 32, params);
    const auto texel = [&](int x, int y) { return &bump[(static_cast<std::size_t>(y) * 32 + x) * 4]; };
    EXPECT_LT(texel(12, 16)[0], 128);
    EXPECT_GT(texel(19, 16)[0], 128);
    EXPECT_GT(texel(16, 12)[1], 128);
    EXPECT_LT(texel(16, 19)[1], 128);
    EXPECT_TRUE(normalChain({}, 16, 16, params).empty());
}
