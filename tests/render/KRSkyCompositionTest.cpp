// The generated sky's seeded weather and its tiling noise volume, with the numbers the seed and the
// bake are known to give.
#include "render/core/KRCloudNoiseVolume.h"
#include "render/core/KRSkyComposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

TEST(SkyComposition, SeedsGiveTheirRegimeStrengthCoversAndPhases)
{
    const KRSkyComposition one(1);
    EXPECT_EQ(one.regime, KRSkyComposition::Layered);
    EXPECT_STREQ(KRSkyComposition::regimeName(one.regime), "layered");
    EXPECT_NEAR(one.strength, 0.5108f, 1e-4f);
    const float covers[] = {0.0313f, 0.3344f, 0.4350f, 0.9731f, 0.8130f, 0.1117f, 0.8905f, 0.7679f};
    const float phases[] = {799.45f, 973.02f, 696.09f, 529.07f, 375.04f, 719.90f, 213.62f, 131.24f};
    for (int kind = 0; kind < KRSkyComposition::kKinds; ++kind) {
        EXPECT_NEAR(one.cover[static_cast<std::size_t>(kind)], covers[kind], 1e-4f) << kind;
        EXPECT_NEAR(one.phase[static_cast<std::size_t>(kind)], phases[kind], 0.01f) << kind;
    }

    const KRSkyComposition zero(0);
    EXPECT_EQ(zero.seed, 0u);
    EXPECT_EQ(zero.regime, KRSkyComposition::Clear);
    EXPECT_FLOAT_EQ(zero.strength, 0.03f);
    for (int kind = 0; kind < KRSkyComposition::kKinds; ++kind) {
        EXPECT_EQ(zero.cover[static_cast<std::size_t>(kind)], 0.0f);
        EXPECT_EQ(zero.phase[static_cast<std::size_t>(kind)], 0.0f);
    }
}

TEST(SkyComposition, AmountsForWeatherAndSun)
{
    const KRSkyComposition sky(1);
    struct Case {
        const char* what;
        int kind;
        KRSkyComposition::Inputs inputs;
        float atLeast, atMost;
    };
    for (const Case& c : {Case{"a layer of no kind", 8, {-0.5f, 3.0f, 0.0f, 12.0f}, 1.0f, 1.0f},
                          Case{"stratocumulus under full cover", 6, {0.5f, 1.0f, 0.0f, 100.0f}, 0.8f, 1.0f},
                          Case{"cumulus under full cover", 7, {0.5f, 1.0f, 0.0f, 100.0f}, 0.0f, 0.0f},
                          Case{"altostratus under full cover", 3, {0.5f, 1.0f, 0.0f, 0.0f}, 1.0f, 1.0f},
                          Case{"cumulus by day, clear weather", 7, {0.8f, 0.0f, 0.0f, 0.0f}, 0.01f, 1.0f}}) {
        SCOPED_TRACE(c.what);
        const float amount = sky.amount(c.kind, c.inputs);
        EXPECT_GE(amount, c.atLeast);
        EXPECT_LE(amount, c.atMost);
    }
    // Cumulus by day: strength × weight 0.3 × presence 1 (its cover 0.77 is past 0.65) × a slow
    // variation between 0.5 and 1.1; at night a twentieth of that.
    for (float elapsed : {0.0f, 450.0f, 900.0f, 5000.0f}) {
        const float day = sky.amount(7, {0.8f, 0.0f, 0.0f, elapsed});
        EXPECT_GE(day, sky.strength * 0.3f * 0.5f - 1e-6f) << elapsed;
        EXPECT_LE(day, sky.strength * 0.3f * 1.1f + 1e-6f) << elapsed;
        EXPECT_NEAR(sky.amount(7, {-0.5f, 0.0f, 0.0f, elapsed}), 0.05f * day, 1e-6f) << elapsed;
    }
}

TEST(CloudNoiseVolume, SizeLayoutAndTiling)
{
    std::vector<std::uint8_t> bytes(7, 9);
    KRCloudNoiseVolume::bake(bytes);
    ASSERT_EQ(bytes.size(), 524288u);
    const int noShift[3] = {0, 0, 0};
    const int fineShift[3] = {3, 5, 7};
    // The byte of a voxel from the noise itself: x fastest, then y, then z; R then G.
    for (const auto& [x, y, z] : {std::array<int, 3>{0, 0, 0}, {1, 2, 3}, {63, 0, 17}, {5, 63, 63}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y << ", " << z);
        const float u = (x + 0.5f) / 64.0f, v = (y + 0.5f) / 64.0f, w = (z + 0.5f) / 64.0f;
        float fractal = 0.0f;
        for (int octave = 0; octave < 3; ++octave) {
            fractal += 0.5f / static_cast<float>(1 << octave) *
                       KRCloudNoiseVolume::periodicNoise(u, v, w, 4 << octave, 0x78DDE6C4u << octave, noShift);
        }
        const std::size_t at = ((static_cast<std::size_t>(z) * 64 + static_cast<std::size_t>(y)) * 64 + static_cast<std::size_t>(x)) * 2;
        EXPECT_EQ(bytes[at], static_cast<int>(std::min(fractal / 0.875f * 255.0f + 0.5f, 255.0f)));
        EXPECT_EQ(bytes[at + 1], static_cast<int>(std::min(
                                     KRCloudNoiseVolume::periodicNoise(u, v, w, 16, 0xE3779B10u, fineShift) * 255.0f + 0.5f, 255.0f)));
    }
    // Across the volume's edge the noise goes on as between any two neighbours.
    int widestStep = 0, edgeStep = 0;
    for (int z = 0; z < 64; ++z) {
        for (int y = 0; y < 64; ++y) {
            const std::size_t row = (static_cast<std::size_t>(z) * 64 + static_cast<std::size_t>(y)) * 64 * 2;
            for (int x = 0; x < 63; ++x) {
                widestStep = std::max(widestStep, std::abs(bytes[row + x * 2] - bytes[row + x * 2 + 2]));
            }
            edgeStep = std::max(edgeStep, std::abs(bytes[row + 63 * 2] - bytes[row]));
        }
    }
    EXPECT_LE(edgeStep, widestStep);
    for (float u : {0.013f, 0.5f, 0.97f}) {
        EXPECT_FLOAT_EQ(KRCloudNoiseVolume::periodicNoise(u, 0.3f, 0.7f, 4, 5u, noShift),
                        KRCloudNoiseVolume::periodicNoise(u + 1.0f, 0.3f, 0.7f, 4, 5u, noShift)) << "period of one volume";
    }
}
