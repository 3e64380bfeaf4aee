// The water queries on small written maps: waves, tiles, bodies, surface heights and tints.
#include "render/KRWaterQuery.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using krtest::LegacyMapWriter;

namespace {

struct WaterMap {
    krtest::TempDirectory folder;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    std::unique_ptr<V2MapFile> map;

    WaterMap(const LegacyMapWriter& writer, KRMapType type)
    {
        writer.writeTo(folder / "AREA.MAP");
        map = std::make_unique<V2MapFile>(type, (folder / "AREA.MAP").string(), resources, false);
    }
};

KRWaterEntity bodyAt(std::int32_t level, std::int32_t colour)
{
    return KRWaterEntity{0, level, 0.5f, colour};
}

void expectColour(glm::vec3 actual, glm::vec3 expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-6f);
    EXPECT_NEAR(actual.g, expected.g, 1e-6f);
    EXPECT_NEAR(actual.b, expected.b, 1e-6f);
}

} // namespace

TEST(WaterWaves, AmplitudesOfZeroOrLessLeaveTheirPartOut)
{
    for (float x : {0.0f, 13.0f, -410.0f}) {
        for (float t : {0.0f, 2.5f, 100.0f}) {
            EXPECT_EQ(KRWaterQuery::waveOffsetAt(x, 7.0f, t, 0.0f, 0.0f), 0.0f);
            EXPECT_EQ(KRWaterQuery::waveOffsetAt(x, 7.0f, t, 0.7f, -2.0f), KRWaterQuery::waveOffsetAt(x, 7.0f, t, 0.7f, 0.0f));
        }
    }
    // At the origin and time 0 the ripple is its cosine term, 0.4, and the swell is the two
    // sharpened crests' −0.12 × (8 + 4.5).
    EXPECT_NEAR(KRWaterQuery::waveOffsetAt(0.0f, 0.0f, 0.0f, 1.0f, 0.0f), 0.4f, 1e-6f);
    EXPECT_NEAR(KRWaterQuery::waveOffsetAt(0.0f, 0.0f, 0.0f, 0.0f, 2.0f), 2.0f * -1.5f, 1e-5f);
    EXPECT_NEAR(KRWaterQuery::waveOffsetAt(0.0f, 0.0f, 0.0f, 1.0f, 2.0f), -2.6f, 1e-5f);
    // The longest swell alone at a quarter of its period in time: 8 × (sin π/2 − 0.12 cos π)
    // plus the shorter three, all at the origin.
    const float quarter = 1.5707963f / 0.55f;
    const float others = 4.5f * (std::sin(0.75f * quarter) - 0.12f * std::cos(1.5f * quarter)) +
                         2.4f * std::sin(1.05f * quarter) + std::sin(1.5f * quarter);
    EXPECT_NEAR(KRWaterQuery::waveOffsetAt(0.0f, 0.0f, quarter, 0.0f, 1.0f), 8.0f * 1.12f + others, 1e-4f);
}

TEST(WaterTiles, WorldCoordinatesFloorToTilesOfSixteenUnits)
{
    const WaterMap water(LegacyMapWriter(KRMapType::Small), KRMapType::Small);
    struct Case {
        float coordinate;
        int tile;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{15.99f, 0}, Case{16.0f, 1}, Case{-0.5f, -1}, Case{4095.0f, 255}}) {
        EXPECT_EQ(KRWaterQuery::toTile(water.map.get(), c.coordinate), c.tile) << c.coordinate;
    }
    EXPECT_EQ(KRWaterQuery::toTile(nullptr, 400.0f), 0);
}

TEST(WaterBodies, TheBodyOfATileOrMinusOne)
{
    LegacyMapWriter writer(KRMapType::Small);
    writer.water(4, 5, 1).water(6, 5, 9).water(0, 0, 1);
    WaterMap water(writer, KRMapType::Small);
    water.resources->setWaterBodies({bodyAt(10, 0), bodyAt(20, 0)});
    const V2MapFile* map = water.map.get();
    const V2MapRscFile* resources = water.resources.get();
    struct Case {
        const char* what;
        const V2MapFile* map;
        const V2MapRscFile* resources;
        int x, z;
        int body;
    };
    for (const Case& c : {Case{"wet tile of body 1", map, resources, 4, 5, 1},
                          Case{"an id beyond the bodies means body 0", map, resources, 6, 5, 0},
                          Case{"the corner tile", map, resources, 0, 0, 1},
                          Case{"dry tile", map, resources, 5, 5, -1},
                          Case{"left of the map", map, resources, -1, 5, -1},
                          Case{"below the map", map, resources, 4, 256, -1},
                          Case{"no resources", map, nullptr, 4, 5, -1},
                          Case{"no map", nullptr, resources, 4, 5, -1}}) {
        EXPECT_EQ(KRWaterQuery::entityIndexAt(c.map, c.resources, c.x, c.z), c.body) << c.what;
    }
    water.resources->setWaterBodies({});
    EXPECT_EQ(KRWaterQuery::entityIndexAt(map, resources, 4, 5), -1) << "no bodies";
}

TEST(WaterSurface, BodyLevelsLegacyHeightsOrNoSurface)
{
    LegacyMapWriter writer(KRMapType::Small);
    writer.water(4, 5, 1);
    WaterMap water(writer, KRMapType::Small);
    water.resources->setWaterBodies({bodyAt(10, 0), bodyAt(20, 0)});
    const float scale = water.map->getHeightmapScale();
    EXPECT_EQ(KRWaterQuery::surfaceHeightAt(water.map.get(), water.resources.get(), 4, 5), 20.0f * scale);
    EXPECT_EQ(KRWaterQuery::surfaceHeightAt(water.map.get(), water.resources.get(), 5, 5), KRWaterQuery::kNoSurface);
    EXPECT_EQ(KRWaterQuery::surfaceHeightAt(nullptr, water.resources.get(), 4, 5), KRWaterQuery::kNoSurface);
    // Without resources a second-game map has no legacy height of its own inside the map.
    EXPECT_EQ(KRWaterQuery::surfaceHeightAt(water.map.get(), nullptr, 4, 5), KRWaterQuery::kNoSurface);
    EXPECT_EQ(KRWaterQuery::kNoSurface, std::numeric_limits<float>::lowest());
}

TEST(WaterSurface, FirstGameTilesHaveNoBodyButTheirLegacyLevel)
{
    LegacyMapWriter writer(KRMapType::V1);
    writer.height(5, 4, 10).texture(5, 4, 0, 7).waterLevel(5, 4, 30);
    WaterMap water(writer, KRMapType::V1);
    ASSERT_TRUE(water.map->hasWaterAt(5, 4));
    const float legacyLevel = water.map->getWaterHeightAt(5, 4);
    ASSERT_GT(legacyLevel, 0.0f);
    water.resources->setWaterBodies({bodyAt(10, 0x00FF8040)});
    EXPECT_EQ(KRWaterQuery::entityIndexAt(water.map.get(), water.resources.get(), 5, 4), -1);
    EXPECT_EQ(KRWaterQuery::surfaceHeightAt(water.map.get(), water.resources.get(), 5, 4), legacyLevel);
    expectColour(KRWaterQuery::tintAt(water.map.get(), water.resources.get(), 5, 4), KRWaterQuery::kDefaultTint);
}

TEST(WaterTints, BodyColoursLiftedOrTheDefaults)
{
    struct Case {
        const char* what;
        std::int32_t colour; // red bits 0-7, green 8-15, blue 16-23
        glm::vec3 tint;
        glm::vec3 extinction;
    };
    const glm::vec3 lifted{0.1f + 1.35f * 64.0f / 255.0f, 0.1f + 1.35f * 128.0f / 255.0f, 1.0f};
    for (const Case& c : {Case{"nearly black (1, 1, 0)", 0x000101, KRWaterQuery::kDefaultTint, KRWaterQuery::kDefaultExtinctionTint},
                          Case{"white", 0xFFFFFF, glm::vec3(1.0f), glm::vec3(1.0f)},
                          Case{"blue-green, blue capped at 1", 0xC08040, lifted, lifted},
                          Case{"byte sum 5: both defaults", 0x000302, KRWaterQuery::kDefaultTint, KRWaterQuery::kDefaultExtinctionTint},
                          Case{"byte sum 6: both tinted", 0x020202, glm::vec3(0.1f + 1.35f * 2.0f / 255.0f), glm::vec3(0.1f + 1.35f * 2.0f / 255.0f)}}) {
        SCOPED_TRACE(c.what);
        LegacyMapWriter writer(KRMapType::Small);
        writer.water(3, 3, 0);
        WaterMap water(writer, KRMapType::Small);
        water.resources->setWaterBodies({bodyAt(10, c.colour)});
        expectColour(KRWaterQuery::tintAt(water.map.get(), water.resources.get(), 3, 3), c.tint);
        expectColour(KRWaterQuery::extinctionTintAt(water.map.get(), water.resources.get(), 3, 3), c.extinction);
        expectColour(KRWaterQuery::tintAt(water.map.get(), water.resources.get(), 9, 9), KRWaterQuery::kDefaultTint);
        expectColour(KRWaterQuery::extinctionTintAt(water.map.get(), water.resources.get(), 9, 9), KRWaterQuery::kDefaultExtinctionTint);
    }
}
