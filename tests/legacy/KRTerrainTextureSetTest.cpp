// Terrain texture conversion: BC1 blocks, mips, resampling, the per-texture chains, the GPU array and
// the average colours.
#include "legacy/KRTerrainTextureSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "legacy/KRBCDecode.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/null/KRRhiNullDevice.h"

using testing::HasSubstr;

namespace {

std::vector<std::uint8_t> solidRGBA(int width, int height, std::array<std::uint8_t, 4> colour)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < width * height; ++i) out.insert(out.end(), colour.begin(), colour.end());
    return out;
}

std::uint16_t legacyPixel(int r, int g, int b) { return static_cast<std::uint16_t>((r << 10) | (g << 5) | b); }

std::vector<std::uint16_t> flatLegacy(std::uint16_t pixel) { return std::vector<std::uint16_t>(128 * 128, pixel); }

// Red brightens from left to right: opposite edges differ, so the texture is a transition.
std::vector<std::uint16_t> rampLegacy()
{
    std::vector<std::uint16_t> pixels(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) pixels[y * 128 + x] = legacyPixel(x / 4, 8, 8);
    return pixels;
}


} // namespace

TEST(KRTerrainTextureSet, BC1OutputHasOneBlockPerStartedFourByFour)
{
    struct Case { int width, height; std::size_t bytes; };
    const Case cases[] = {{4, 4, 8}, {1, 1, 8}, {5, 3, 16}, {8, 9, 48}, {256, 256, 32768}, {0, 4, 0}, {4, -1, 0}};
    for (const Case& c : cases) {
        const auto pixels = solidRGBA(std::max(c.width, 0), std::max(c.height, 0), {10, 20, 30, 255});
        EXPECT_EQ(KRTerrainTextureSet::compressBC1(pixels, c.width, c.height).size(), c.bytes) << c.width << "x" << c.height;
    }
}

TEST(KRTerrainTextureSet, BC1RoundTripStaysCloseToTheSourceIncludingPartialBlocks)
{
    // Smooth gradients (BC1's strength) at sizes whose last blocks are partial; edge blocks repeat the
    // last row and column, so they decode as closely as the rest.
    for (const auto& [width, height] : {std::pair{16, 16}, std::pair{5, 5}, std::pair{9, 6}, std::pair{1, 1}}) {
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.insert(pixels.end(), {std::uint8_t(40 + 8 * x), std::uint8_t(60 + 6 * x), std::uint8_t(200 - 4 * y), 255});
        const auto blocks = KRTerrainTextureSet::compressBC1(pixels, width, height);
        const auto decoded = KRBCDecode::decodeLevel("DXT1", blocks.data(), blocks.size(), width, height);
        ASSERT_EQ(decoded.size(), pixels.size()) << width << "x" << height;
        int worst = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(decoded[i]) - int(pixels[i])));
        EXPECT_LE(worst, 12) << width << "x" << height;
    }
    // A 5 x 5 image whose last row and column are white: the partial blocks hold only white.
    std::vector<std::uint8_t> edged = solidRGBA(5, 5, {0, 0, 0, 255});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (x == 4 || y == 4) std::fill_n(&edged[(y * 5 + x) * 4], 3, 255);
    const auto blocks = KRTerrainTextureSet::compressBC1(edged, 5, 5);
    const auto decoded = KRBCDecode::decodeLevel("DXT1", blocks.data(), blocks.size(), 5, 5);
    EXPECT_EQ(decoded, edged);
}

TEST(KRTerrainTextureSet, DownsamplingTakesRoundedMeansWithClampedEdges)
{
    struct Case {
        int size;
        std::vector<std::uint8_t> red; // red channel of the source, row-major
        std::vector<std::uint8_t> expectedRed;
    };
    const Case cases[] = {
        {1, {77}, {77}},
        {2, {1, 2, 3, 4}, {3}},          // (10 + 2) >> 2
        {2, {0, 0, 0, 1}, {0}},          // (1 + 2) >> 2
        {2, {0, 0, 1, 1}, {1}},          // (2 + 2) >> 2
        {3, {0, 0, 8, 0, 0, 8, 4, 4, 4}, {0}},
        {4, {0, 4, 8, 8, 0, 4, 8, 8, 100, 100, 0, 0, 100, 100, 0, 4}, {2, 8, 100, 1}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rgba;
        for (std::uint8_t r : c.red) rgba.insert(rgba.end(), {r, 9, 0, 255});
        const auto half = KRTerrainTextureSet::downsampleRGBA(rgba, c.size);
        ASSERT_EQ(half.size(), c.expectedRed.size() * 4) << "size " << c.size;
        for (std::size_t i = 0; i < c.expectedRed.size(); ++i) {
            EXPECT_EQ(half[i * 4], c.expectedRed[i]) << "size " << c.size << " texel " << i;
            EXPECT_EQ(half[i * 4 + 1], 9);
            EXPECT_EQ(half[i * 4 + 3], 255);
        }
    }
}

TEST(KRTerrainTextureSet, LegacyPixelsWidenTheirFiveBitFields)
{
    const auto rgba = KRTerrainTextureSet::legacyToRGBA({legacyPixel(31, 0, 16), std::uint16_t(0x8000 | legacyPixel(1, 2, 3))});
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{255, 0, 132, 255, 8, 16, 24, 255}));
}

TEST(KRTerrainTextureSet, ResamplingBlendsTheTwoNearestSourceTexels)
{
    // Red holds the column number, green the row number.
    std::vector<std::uint8_t> source;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) source.insert(source.end(), {std::uint8_t(x), std::uint8_t(y), 0, 7});
    const auto same = KRTerrainTextureSet::resampleToTile(source, 128);
    for (std::size_t i = 0; i < same.size(); i += 4) {
        ASSERT_EQ(same[i], source[i]);
        ASSERT_EQ(same[i + 3], 255) << "alpha is opaque";
    }
    const auto doubled = KRTerrainTextureSet::resampleToTile(source, 256);
    const auto red = [&](int x) { return doubled[x * 4]; };
    // Output x maps to (x + 0.5) / 2 - 0.5: 0 -> 0 (clamped), 1 -> 0.25, 2 -> 0.75, 255 -> 127 (capped).
    EXPECT_EQ(red(0), 0);
    EXPECT_EQ(red(1), 0);  // 0.25 + 0.5 rounds down
    EXPECT_EQ(red(2), 1);  // 0.75 rounds up
    EXPECT_EQ(red(100), 50);
    EXPECT_EQ(red(255), 127);
    EXPECT_EQ(doubled[(200 * 256 + 3) * 4 + 1], 100);
}

TEST(KRTerrainTextureSet, ChainAtTheDefaultTileSizeHasNineLevels)
{
    KRTerrainTextureSet set;
    set.beginConversion(0, false);
    set.addTexture(flatLegacy(legacyPixel(20, 10, 5)));
    EXPECT_EQ(set.tileSize(), 256);
    EXPECT_EQ(set.commonMipCount(), 9);
    const std::size_t levelBytes[] = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
    std::size_t total = 0;
    for (std::size_t bytes : levelBytes) total += bytes;
    ASSERT_EQ(set.chains().size(), 1u);
    EXPECT_EQ(set.chains()[0].size(), total);
    EXPECT_EQ(set.rgbaCopies()[0].size(), 128u * 128 * 4);
    // Every level of a flat texture decodes to the flat colour (165, 82, 41).
    std::size_t offset = 0;
    int side = 256;
    for (std::size_t bytes : levelBytes) {
        const auto rgba = KRBCDecode::decodeLevel("DXT1", set.chains()[0].data() + offset, bytes, side, side);
        ASSERT_EQ(rgba.size(), std::size_t(side) * side * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            ASSERT_NEAR(rgba[i], 165, 2) << "level " << side;
            ASSERT_NEAR(rgba[i + 1], 82, 2);
            ASSERT_NEAR(rgba[i + 2], 41, 2);
        }
        offset += bytes;
        side = std::max(1, side / 2);
    }
}

TEST(KRTerrainTextureSet, HDChainsReplaceTheConversionAndCapTheCommonMipCount)
{
    KRTerrainTextureSet set;
    set.beginConversion(8, false);
    set.addTexture(flatLegacy(legacyPixel(1, 1, 1)));
    int levels = 0;
    const auto hd = KRTerrainTextureSet::buildBC1Chain(solidRGBA(8, 8, {0, 0, 255, 255}), 8, &levels);
    EXPECT_EQ(levels, 4);
    std::vector<std::uint8_t> shortChain(hd.begin(), hd.begin() + 16); // levels 8 and 4 only
    set.addTexture(flatLegacy(legacyPixel(2, 2, 2)), shortChain, 2);
    EXPECT_EQ(set.commonMipCount(), 2);
    EXPECT_EQ(set.chains()[1], shortChain);
    EXPECT_EQ(set.hdFlags(), (std::vector<bool>{false, true}));
    EXPECT_EQ(set.rgbaCopies()[1][0], 16) << "the CPU copy is the legacy texture even for HD";
}

TEST(KRTerrainTextureSet, SeamBordersTouchRepeatingTexturesOnly)
{
    KRTerrainTextureSet set;
    set.beginConversion(0, true);
    set.addTexture(flatLegacy(legacyPixel(10, 12, 14)));
    set.addTexture(rampLegacy());
    set.addTexture(flatLegacy(legacyPixel(3, 3, 3)));
    EXPECT_EQ(set.borderedCount(), 2);
    EXPECT_EQ(set.transitionCount(), 1);
    testing::internal::CaptureStdout();
    set.logConversionSummary();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Rotation-proof tile edges: 2 repeating texture(s) bordered, 1 transition(s) left as they are"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Converted 3 terrain textures: GPU 256x256 BC1 + 9 mips (0 MiB), CPU 128x128 RGBA (0 MiB)"));
}

TEST(KRTerrainTextureSet, TextureArrayHoldsEveryChainAsALayer)
{
    KRRhiNullDevice device({});
    KRTerrainTextureSet set;
    testing::internal::CaptureStdout();
    set.createTextureArray(device);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("No compressed textures available for texture array"));
    EXPECT_EQ(set.textureArray(), nullptr);

    set.beginConversion(16, false);
    for (int i = 0; i < 3; ++i) set.addTexture(flatLegacy(legacyPixel(i, i, i)));
    testing::internal::CaptureStdout();
    set.createTextureArray(device);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Creating texture array: 3 layers @ 16x16"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Texture array created successfully"));
    ASSERT_NE(set.textureArray(), nullptr);
    const KRRhiTextureDesc& desc = set.textureArray()->desc();
    EXPECT_EQ(desc.kind, KRRhiTexture2DArray);
    EXPECT_EQ(desc.format, KRRhiFormat::BC1);
    EXPECT_EQ(desc.width, 16);
    EXPECT_EQ(desc.depth, 3);
    EXPECT_EQ(desc.mipLevels, 5);
    EXPECT_EQ(desc.sampler.maxLevel, 4);
    EXPECT_EQ(desc.sampler.mipFilter, 2);
    EXPECT_EQ(desc.sampler.wrapS, 1);
    EXPECT_FLOAT_EQ(desc.sampler.maxAnisotropy, 16.0f);

    testing::internal::CaptureStdout();
    set.ensureTextureArrayOnMainThread(device);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Recreating texture array on main GL thread"));
    EXPECT_NE(set.textureArray(), nullptr);
}

TEST(KRTerrainTextureSet, ATruncatedChainStopsTheUploadWithAMessage)
{
    KRRhiNullDevice device({});
    KRTerrainTextureSet set;
    set.beginConversion(16, false);
    set.addTexture(flatLegacy(0));
    int levels = 0;
    auto chain = KRTerrainTextureSet::buildBC1Chain(solidRGBA(16, 16, {1, 2, 3, 255}), 16, &levels);
    chain.resize(128 + 32 + 4); // levels 0 and 1 whole, level 2 cut
    set.addTexture(flatLegacy(0), chain, levels);
    testing::internal::CaptureStdout();
    set.createTextureArray(device);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Texture 1 BC1 chain truncated at level 2"));
    EXPECT_NE(set.textureArray(), nullptr) << "the array keeps what was uploaded";
}

TEST(KRTerrainTextureSet, AverageColoursComeFromTheCopiesOrTheLastHDLevel)
{
    KRTerrainTextureSet plain;
    EXPECT_TRUE(plain.getTextureAverageColors().empty());
    plain.beginConversion(4, false);
    plain.addTexture(flatLegacy(legacyPixel(31, 0, 0)));
    std::vector<std::uint16_t> half = flatLegacy(legacyPixel(0, 0, 31));
    std::fill(half.begin(), half.begin() + half.size() / 2, legacyPixel(0, 31, 0));
    plain.addTexture(half);
    // A 128 x 128 copy is sampled at every 4th texel: columns 0, 4, 8, ... are red here.
    std::vector<std::uint16_t> stripes = flatLegacy(legacyPixel(0, 0, 31));
    for (std::size_t i = 0; i < stripes.size(); i += 4) stripes[i] = legacyPixel(31, 0, 0);
    plain.addTexture(stripes);
    const auto& colours = plain.getTextureAverageColors();
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[2], glm::vec3(1, 0, 0)) << "only every 4th texel is sampled";
    EXPECT_EQ(colours[0], glm::vec3(1, 0, 0));
    EXPECT_NEAR(colours[1].g, 0.5f, 0.01f);
    EXPECT_NEAR(colours[1].b, 0.5f, 0.01f);

    // With HD chains every texture's colour comes from its chain's last level.
    KRTerrainTextureSet hd;
    hd.beginConversion(4, false);
    hd.addTexture(flatLegacy(legacyPixel(31, 31, 31)));   // converted at 4 x 4: white chain
    int levels = 0;
    hd.addTexture(flatLegacy(0), KRTerrainTextureSet::buildBC1Chain(solidRGBA(4, 4, {0, 255, 0, 255}), 4, &levels), levels);
    hd.addTexture(flatLegacy(0), std::vector<std::uint8_t>(20, 0), 1); // no level ends at the chain's end
    const auto& hdColours = hd.getTextureAverageColors();
    ASSERT_EQ(hdColours.size(), 3u);
    EXPECT_EQ(hdColours[0], glm::vec3(1, 1, 1));
    EXPECT_EQ(hdColours[1], glm::vec3(0, 1, 0));
    EXPECT_EQ(hdColours[2], glm::vec3(0.5f));
}
