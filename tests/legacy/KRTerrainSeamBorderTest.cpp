// Rotation-proof edges and the cross-tile gradient of terrain textures.
#include "legacy/KRTerrainSeamBorder.h"

#include <random>

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> noiseImage(int side, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4);
    for (auto& byte : rgba) byte = static_cast<std::uint8_t>(random() & 0xFF);
    return rgba;
}

// The image turned a quarter clockwise.
std::vector<std::uint8_t> rotated(const std::vector<std::uint8_t>& rgba, int side)
{
    std::vector<std::uint8_t> out(rgba.size());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 4; ++c)
                out[(static_cast<std::size_t>(x) * side + (side - 1 - y)) * 4 + c] = rgba[(static_cast<std::size_t>(y) * side + x) * 4 + c];
    return out;
}

} // namespace

TEST(KRTerrainSeamBorder, TheFullStrengthRingIsTheSameUnderEveryQuarterTurn)
{
    struct Case { int side, band, full; };
    const Case cases[] = {{16, 5, 1}, {32, 5, 2}, {12, 3, 3}};
    for (const Case& c : cases) {
        auto image = noiseImage(c.side, 7);
        const auto original = image;
        KRTerrainSeamBorder::apply(image, c.side, c.band, c.full);
        const auto turned = rotated(image, c.side);
        for (int y = 0; y < c.side; ++y) {
            for (int x = 0; x < c.side; ++x) {
                const int d = std::min({y, c.side - 1 - y, x, c.side - 1 - x});
                const std::size_t i = (static_cast<std::size_t>(y) * c.side + x) * 4;
                for (int ch = 0; ch < 3; ++ch) {
                    if (d < c.full) {
                        ASSERT_EQ(image[i + ch], turned[i + ch]) << c.side << " at " << x << "," << y;
                    }
                    if (d >= c.band) {
                        ASSERT_EQ(image[i + ch], original[i + ch]) << "the inside is untouched";
                    }
                }
                ASSERT_EQ(image[i + 3], original[i + 3]) << "alpha is untouched";
            }
        }
    }
}

TEST(KRTerrainSeamBorder, AFlatColourStaysFlat)
{
    std::vector<std::uint8_t> image;
    for (int i = 0; i < 128 * 128; ++i) image.insert(image.end(), {90, 140, 30, 200});
    const auto original = image;
    KRTerrainSeamBorder::apply(image, 128, 5, 1);
    EXPECT_EQ(image, original);
    EXPECT_FLOAT_EQ(KRTerrainSeamBorder::crossTileGradient(image, 128), 0.0f);
}

TEST(KRTerrainSeamBorder, CrossTileGradientIsThePlaneSlopeOfTheCellMeans)
{
    // Cells constant at 100 + 80 x (cell centre): the fitted slope is exactly 80 in x.
    constexpr int side = 64;
    std::vector<std::uint8_t> image;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float centre = ((x / 8) + 0.5f) / 8.0f - 0.5f;
            const auto v = static_cast<std::uint8_t>(100 + 80 * centre);
            image.insert(image.end(), {v, v, v, 255});
        }
    EXPECT_NEAR(KRTerrainSeamBorder::crossTileGradient(image, side), 80.0f, 1.0f);
    EXPECT_NEAR(KRTerrainSeamBorder::crossTileGradient(rotated(image, side), side), 80.0f, 1.0f);
    EXPECT_EQ(KRTerrainSeamBorder::crossTileGradient(image, 4), 0.0f) << "below 8 texels";
}
