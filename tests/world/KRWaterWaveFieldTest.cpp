// Shore distances and wave weights of the water per map vertex: a lake inside land, water with no
// land, a one-quad pond, levels, the second body's damping, the sea along bordering oceans and the
// samples by world position.
#include "world/KRWaterWaveField.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kSide = 40;
constexpr float kTile = 16.0f;

struct Lake {
    std::vector<std::uint8_t> bodies = std::vector<std::uint8_t>(kSide * kSide, 0);
    std::vector<float> underwater = std::vector<float>(kSide * kSide * 3, 0.0f);

    // Water vertices from (x0, z0) to (x1, z1), edges included, of the body (index + 1) at the level.
    Lake& square(int x0, int z0, int x1, int z1, std::uint8_t body, float level)
    {
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                bodies[x + z * kSide] = body;
                underwater[(x + z * kSide) * 3] = level;
            }
        }
        return *this;
    }
    KRWaterWaveField build(const glm::vec4& borders = glm::vec4(0.0f))
    {
        KRWaterWaveField field;
        field.build(bodies, underwater, kSide, kSide, kTile, borders);
        return field;
    }
    int at(int x, int z) const { return x + z * kSide; }
};

float smooth(float u) { return u * u * (3.0f - 2.0f * u); }

TEST(KRWaterWaveField, ALakeInsideLandRisesFromItsShoreRimTowardItsMiddle)
{
    Lake lake;
    lake.square(10, 10, 30, 30, 1, 64.0f);
    const KRWaterWaveField field = lake.build();
    const auto& d = field.shoreDistances();
    EXPECT_EQ(d[lake.at(0, 0)], KRWaterWaveField::land);
    EXPECT_EQ(d[lake.at(30, 20)], KRWaterWaveField::shore) << "the rim";
    EXPECT_EQ(d[lake.at(29, 20)], 2);
    EXPECT_EQ(d[lake.at(20, 20)], 11) << "ten steps in from the rim";
    // Full depth (64 is beyond the 32 ramp), full body from 6 steps on, the first body, no sea.
    EXPECT_FLOAT_EQ(field.waveAmpScaleAt(16.0f * 20.5f, 16.0f * 20.5f), 1.0f);
    EXPECT_FLOAT_EQ(lake.underwater[lake.at(20, 20) * 3 + 1], 1.0f);
    EXPECT_FLOAT_EQ(field.waveAmpScaleAt(16.0f * 30.5f, 16.0f * 20.5f), 0.0f) << "body weight 0 on the rim";
    EXPECT_FLOAT_EQ(field.swellScaleAt(16.0f * 20.5f, 16.0f * 20.5f), 0.0f) << "no ocean border";
}

TEST(KRWaterWaveField, WeightsFollowLevelBodyAndTheSeaAlongAnOceanBorder)
{
    struct Case {
        const char* name;
        std::uint8_t body;
        float level;
        glm::vec4 borders;
        int x;
        float wave, swell;
    };
    const float a16 = smooth(0.5f);   // level 16 of the 32 ramp
    // Entity 0 at x = 0 beside a west ocean: r = 16, s = 1 - smooth(16 / 640).
    const float s16 = 1.0f - smooth(16.0f / 640.0f);
    const Case cases[] = {
        {"level 16", 1, 16.0f, {}, 20, a16, 0.0f},
        {"second body", 2, 64.0f, {}, 20, 0.3f, 0.0f},
        {"west ocean at the border", 1, 64.0f, {1, 0, 0, 0}, 0, 1.0f + s16 * (0.6f - 1.0f), s16},
        {"west ocean 640 units in", 1, 64.0f, {1, 0, 0, 0}, 39, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lake lake;   // every vertex water: no land anywhere, so every shore distance is 255
        lake.square(0, 0, kSide - 1, kSide - 1, c.body, c.level);
        const KRWaterWaveField field = lake.build(c.borders);
        EXPECT_EQ(field.shoreDistances()[lake.at(c.x, 20)], KRWaterWaveField::landless);
        EXPECT_NEAR(lake.underwater[lake.at(c.x, 20) * 3 + 1], c.wave, 1e-5f);
        EXPECT_NEAR(lake.underwater[lake.at(c.x, 20) * 3 + 2], c.swell, 1e-5f);
    }
}

TEST(KRWaterWaveField, AOneVertexPondHasNoWavesAndSamplesOffTheGridAreZero)
{
    Lake lake;
    lake.square(5, 5, 5, 5, 1, 64.0f);
    const KRWaterWaveField field = lake.build({1, 1, 1, 1});
    EXPECT_EQ(field.shoreDistances()[lake.at(5, 5)], KRWaterWaveField::shore);
    EXPECT_FLOAT_EQ(lake.underwater[lake.at(5, 5) * 3 + 1], 0.0f);
    EXPECT_FLOAT_EQ(lake.underwater[lake.at(5, 5) * 3 + 2], 0.0f);

    Lake sea;
    sea.square(0, 0, kSide - 1, kSide - 1, 1, 64.0f);
    const KRWaterWaveField open = sea.build();
    struct Sample {
        float x, z, value;
    };
    // Vertex i is centred at (i + 0.5) tiles: below the first centre, and past the last, is off the grid.
    for (const Sample s : {Sample{8.0f, 8.0f, 1.0f}, Sample{7.9f, 8.0f, 0.0f}, Sample{16.0f * 40.5f, 8.0f, 0.0f},
                           Sample{16.0f * 39.6f, 16.0f * 39.6f, 1.0f}}) {
        EXPECT_FLOAT_EQ(open.waveAmpScaleAt(s.x, s.z), s.value) << s.x << ", " << s.z;
    }
    EXPECT_FLOAT_EQ(KRWaterWaveField().waveAmpScaleAt(100.0f, 100.0f), 0.0f) << "never built";
}

} // namespace
