// Tileability of square terrain textures.
#include "legacy/KRTextureTileability.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> image(int side, std::uint8_t (*grey)(int x, int y))
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::uint8_t v = grey(x, y);
            rgba.insert(rgba.end(), {v, v, v, std::uint8_t(x * 37)}); // alpha noise is ignored
        }
    return rgba;
}

} // namespace

TEST(KRTextureTileability, ClassifiesBySeamRatio)
{
    struct Case {
        const char* name;
        std::uint8_t (*grey)(int, int);
        TextureTileability::Kind kind;
        float leftRight, topBottom;
    };
    const Case cases[] = {
        {"uniform", [](int, int) { return std::uint8_t(90); }, TextureTileability::Repeats, 0.0f, 0.0f},
        {"horizontal ramp", [](int x, int) { return std::uint8_t(x * 2); }, TextureTileability::EdgeBandTopBottom, 127.0f, 0.0f},
        {"vertical ramp", [](int, int y) { return std::uint8_t(y * 2); }, TextureTileability::EdgeBandLeftRight, 0.0f, 127.0f},
        {"diagonal ramp", [](int x, int y) { return std::uint8_t(x + y); }, TextureTileability::Corner, 127.0f, 127.0f},
        {"checker", [](int x, int y) { return std::uint8_t(((x + y) % 2) * 200); }, TextureTileability::Repeats, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const TextureTileability result = analyseTextureTileability(image(128, c.grey), 128, 1.8f);
        EXPECT_EQ(result.kind, c.kind) << c.name;
        EXPECT_NEAR(result.seamRatioLeftRight, c.leftRight, 1e-3f) << c.name;
        EXPECT_NEAR(result.seamRatioTopBottom, c.topBottom, 1e-3f) << c.name;
    }
}

TEST(KRTextureTileability, ARatioEqualToTheThresholdStillTiles)
{
    const auto ramp = image(128, [](int x, int) { return std::uint8_t(x * 2); });
    EXPECT_EQ(analyseTextureTileability(ramp, 128, 127.0f).kind, TextureTileability::EdgeBandTopBottom);
    EXPECT_EQ(analyseTextureTileability(ramp, 128, 127.01f).kind, TextureTileability::Repeats);
}

TEST(KRTextureTileability, ShortImagesAndTinySidesAreLeftAlone)
{
    const auto ramp = image(8, [](int x, int) { return std::uint8_t(x * 30); });
    for (const auto& [bytes, side] : {std::pair{ramp, 9}, std::pair{ramp, 1}, std::pair{ramp, 0}}) {
        const TextureTileability result = analyseTextureTileability(bytes, side, 1.8f);
        EXPECT_EQ(result.kind, TextureTileability::Repeats) << side;
        EXPECT_EQ(result.seamRatioLeftRight, 0.0f);
        EXPECT_EQ(result.seamRatioTopBottom, 0.0f);
    }
    const auto batch = analyseTextureTileability({ramp, image(8, [](int, int) { return std::uint8_t(3); })}, 8, 1.8f);
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0].kind, TextureTileability::EdgeBandTopBottom);
    EXPECT_EQ(batch[1].kind, TextureTileability::Repeats);
}

TEST(KRTextureTileability, KindLabels)
{
    EXPECT_STREQ(tileabilityKindLabel(TextureTileability::Repeats), "repeats");
    EXPECT_STREQ(tileabilityKindLabel(TextureTileability::EdgeBandLeftRight), "edge band (tiles left-right only)");
    EXPECT_STREQ(tileabilityKindLabel(TextureTileability::EdgeBandTopBottom), "edge band (tiles top-bottom only)");
    EXPECT_STREQ(tileabilityKindLabel(TextureTileability::Corner), "corner (does not repeat)");
    EXPECT_STREQ(tileabilityKindLabel(static_cast<TextureTileability::Kind>(4)), "");
}
