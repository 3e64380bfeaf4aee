// Block decoding of BC1, BC3, BC4 and BC5 levels into RGBA8, and a BC1 round trip through stb_dxt.
#include "legacy/KRBCDecode.h"

#include <gtest/gtest.h>
#include <stb_dxt.h>

#include <cstdlib>

namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Block = std::array<std::uint8_t, 8>;

Rgba texelOf(const std::array<std::uint8_t, 64>& texels, int texel)
{
    const auto at = static_cast<std::size_t>(texel) * 4;
    return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
}

Rgba pixelAt(const std::vector<std::uint8_t>& image, int width, int x, int y)
{
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

// A BC1 block whose texels 0..3 use indices 0..3 and the rest index 0.
Block bc1(std::uint16_t p, std::uint16_t q)
{
    return {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(q),
            static_cast<std::uint8_t>(q >> 8), 0xE4, 0, 0, 0};
}

// A BC4 block whose texels 0..7 use indices 0..7 and the rest index 0.
Block bc4(std::uint8_t a, std::uint8_t b)
{
    // Indices 0..7 at 3 bits each: 0b111'110'101'100'011'010'001'000 = 0xFAC688.
    return {a, b, 0x88, 0xC6, 0xFA, 0, 0, 0};
}

TEST(KRBCDecode, BC1BlocksUseFourOrThreeColoursByTheOrderOfTheirEnds)
{
    const struct {
        const char* label;
        Block block;
        bool force;
        std::array<Rgba, 4> palette;
    } cases[] = {
        {"red over blue: four colours", bc1(0xF800, 0x001F), false,
         {{{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}}},
        {"blue under red: three colours and transparent black", bc1(0x001F, 0xF800), false,
         {{{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}}},
        {"equal ends: index 3 transparent", bc1(0x07E0, 0x07E0), false,
         {{{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}}}},
        {"equal ends forced to four colours", bc1(0x07E0, 0x07E0), true,
         {{{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}}}},
        {"bit replication of mid values", bc1(0x8410, 0x0000), false,
         {{{132, 130, 132, 255}, {0, 0, 0, 255}, {88, 87, 88, 255}, {44, 43, 44, 255}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::array<std::uint8_t, 64> texels{};
        KRBCDecode::decodeBC1Block(c.block.data(), texels, c.force);
        for (int index = 0; index < 4; ++index) {
            EXPECT_EQ(texelOf(texels, index), c.palette[static_cast<std::size_t>(index)]) << "index " << index;
        }
        EXPECT_EQ(texelOf(texels, 15), c.palette[0]);
    }
}

TEST(KRBCDecode, BC4BlocksInterpolateSixOrFourValues)
{
    const struct {
        const char* label;
        Block block;
        std::array<std::uint8_t, 8> values;
    } cases[] = {
        {"second end lower: six steps", bc4(200, 100), {200, 100, 186, 171, 157, 143, 129, 114}},
        {"second end higher: four steps, 0 and 255", bc4(100, 200), {100, 200, 120, 140, 160, 180, 0, 255}},
        {"equal ends", bc4(7, 7), {7, 7, 7, 7, 7, 7, 0, 255}},
        {"full range", bc4(255, 0), {255, 0, 219, 182, 146, 109, 73, 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::array<std::uint8_t, 16> values{};
        KRBCDecode::decodeBC4Block(c.block.data(), values);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(values[i], c.values[i]) << "texel " << i;
        }
        EXPECT_EQ(values[15], c.values[0]);
    }
}

TEST(KRBCDecode, EachFourCCFillsItsChannels)
{
    const Block colour = bc1(0x001F, 0xF800);   // three-colour order: index 3 would be transparent
    const Block alpha = bc4(200, 100), second = bc4(100, 200);
    auto join = [](const Block& a, const Block& b) {
        std::vector<std::uint8_t> bytes(a.begin(), a.end());
        bytes.insert(bytes.end(), b.begin(), b.end());
        return bytes;
    };
    const struct {
        const char* fourCC;
        std::vector<std::uint8_t> data;
        Rgba texel3;
        Rgba texel7;
    } cases[] = {
        {"DXT1", {colour.begin(), colour.end()}, {0, 0, 0, 0}, {0, 0, 255, 255}},
        // The colour half is always four-colour: index 3 is (P + 2Q + 1) / 3.
        {"DXT5", join(alpha, colour), {170, 0, 85, 171}, {0, 0, 255, 114}},
        {"ATI1", {alpha.begin(), alpha.end()}, {171, 0, 0, 255}, {114, 0, 0, 255}},
        {"ATI2", join(alpha, second), {171, 140, 0, 255}, {114, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fourCC);
        const auto image = KRBCDecode::decodeLevel(c.fourCC, c.data.data(), c.data.size(), 4, 4);
        ASSERT_EQ(image.size(), 64u);
        EXPECT_EQ(pixelAt(image, 4, 3, 0), c.texel3);
        EXPECT_EQ(pixelAt(image, 4, 3, 1), c.texel7);
    }
}

TEST(KRBCDecode, LevelsCoverPartialBlocksAndRefuseShortOrUnknownData)
{
    std::vector<std::uint8_t> blocks;
    for (int i = 0; i < 4; ++i) {
        const Block b = bc1(static_cast<std::uint16_t>(0x0800 * (i + 1)), 0);   // red rises block by block
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    const struct {
        const char* label;
        const char* fourCC;
        std::size_t length;
        int width, height;
        std::size_t pixels;
    } cases[] = {
        {"2x2 needs one block", "DXT1", 8, 2, 2, 4},
        {"5x3 needs two blocks", "DXT1", 16, 5, 3, 15},
        {"8x8 needs four blocks", "DXT1", 32, 8, 8, 64},
        {"8x8 with three blocks", "DXT1", 24, 8, 8, 0},
        {"DXT5 needs sixteen bytes a block", "DXT5", 8, 4, 4, 0},
        {"BC2 is unknown", "DXT3", 32, 4, 4, 0},
        {"zero width", "DXT1", 32, 0, 4, 0},
        {"negative height", "DXT1", 32, 4, -4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(KRBCDecode::decodeLevel(c.fourCC, blocks.data(), c.length, c.width, c.height).size(), c.pixels * 4);
    }
    // Blocks run left to right, then down; texels past the image edge are dropped.
    const auto wide = KRBCDecode::decodeLevel("DXT1", blocks.data(), 16, 5, 3);
    EXPECT_EQ(pixelAt(wide, 5, 3, 2)[0], 8);
    EXPECT_EQ(pixelAt(wide, 5, 4, 2)[0], 16);
    const auto square = KRBCDecode::decodeLevel("DXT1", blocks.data(), 32, 8, 8);
    EXPECT_EQ(pixelAt(square, 8, 0, 4)[0], 24);
    EXPECT_EQ(pixelAt(square, 8, 7, 7)[0], 33);
}

// An RGBA8 image of width x height from a function of the texel position.
template <typename F>
std::vector<std::uint8_t> image(int width, int height, F colour)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba c = colour(x, y);
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    return pixels;
}

std::vector<std::uint8_t> encodeBC1(const std::vector<std::uint8_t>& pixels, int width, int height)
{
    std::vector<std::uint8_t> blocks;
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4) {
            std::array<std::uint8_t, 64> source{};
            for (int i = 0; i < 16; ++i) {
                const Rgba p = pixelAt(pixels, width, bx + i % 4, by + i / 4);
                std::copy(p.begin(), p.end(), source.begin() + i * 4);
            }
            Block block{};
            stb_compress_dxt_block(block.data(), source.data(), 0, STB_DXT_HIGHQUAL);
            blocks.insert(blocks.end(), block.begin(), block.end());
        }
    }
    return blocks;
}

TEST(KRBCDecode, BC1RoundTripThroughStbDxtStaysCloseToTheSource)
{
    const struct {
        const char* label;
        int width;
        std::vector<std::uint8_t> pixels;   // width x 8
        int worstError;                     // largest channel difference allowed
    } cases[] = {
        {"565 colours come back exactly", 8, image(8, 8, [](int x, int) { return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{8, 251, 16, 255}; }), 0},
        {"horizontal ramp", 16, image(16, 8, [](int x, int) { return Rgba{static_cast<std::uint8_t>(x * 16), 64, 200, 255}; }), 12},
        {"grey diagonal ramp", 8, image(8, 8, [](int x, int y) {
             const auto v = static_cast<std::uint8_t>((x + y) * 15);
             return Rgba{v, v, v, 255};
         }), 20},
        {"two-colour checker", 8, image(8, 8, [](int x, int y) { return (x + y) % 2 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255}; }), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto blocks = encodeBC1(c.pixels, c.width, 8);
        const auto decoded = KRBCDecode::decodeLevel("DXT1", blocks.data(), blocks.size(), c.width, 8);
        ASSERT_EQ(decoded.size(), c.pixels.size());
        int worst = 0;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            worst = std::max(worst, std::abs(int(decoded[i]) - int(c.pixels[i])));
        }
        EXPECT_LE(worst, c.worstError);
    }
}

} // namespace
