#include "MapFixture.h"

#include "world/core/KRWorldModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using krtest::LegacyMapWriter;
using krtest::MapFixture;
using testing::HasSubstr;

namespace {

using krtest::kSmallMap;
using krtest::kSmallMapSide;
constexpr int kV1Side = 512;

std::vector<std::unique_ptr<KRWorldModel>> shadowModels()
{
    KRWorldModel::ObjectInfo tree;
    tree.shadowLength = 600;
    tree.shadowStrength = 12;
    tree.shadowCircleRadius = 300;
    tree.shadowCircleStrength = 6;
    std::vector<std::unique_ptr<KRWorldModel>> models;
    models.push_back(std::make_unique<KRWorldModel>(tree));
    return models;
}

} // namespace

TEST(V2MapFileLandings, InnerCellsOnlyWithTheCentreAsFallback)
{
    MapFixture fixture;
    LegacyMapWriter writer(kSmallMap);
    writer.fillHeight(10).landing(0, 5).landing(kSmallMapSide - 1, 9).landing(5, 1).landing(3, 7);
    const auto map = fixture.load(writer, kSmallMap);
    ASSERT_EQ(map->landings.size(), 2u);
    EXPECT_EQ(map->landings[0], glm::vec2(5, 1));   // row-major scan order
    EXPECT_EQ(map->landings[1], glm::vec2(3, 7));
    map->landingRandom = [] { return 3; };
    EXPECT_EQ(map->getRandomLanding(), glm::vec3(3 * 16 + 8, 40 + 14.5f, 7 * 16 + 8));
    EXPECT_EQ(map->getLandingEye(0), glm::vec3(5 * 16 + 8, 54.5f, 1 * 16 + 8));
    EXPECT_EQ(map->getLandingEye(2), glm::vec3(128 * 16 + 8, 54.5f, 128 * 16 + 8));

    map->clearObjectAt(5, 1);
    map->clearObjectAt(3, 7);
    testing::internal::CaptureStdout();
    map->rebuildLandings();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Rebuilt landings cache: found 0 spawn points"));
    EXPECT_EQ(map->getRandomLanding(), glm::vec3(128 * 16 + 8, 54.5f, 128 * 16 + 8));
}

TEST(V2MapFilePostProcess, BorderStripesOfFogAndWaterAreRepaired)
{
    MapFixture fixture;
    LegacyMapWriter writer(kSmallMap);
    for (int y = 1; y < 127; ++y) {
        writer.fog(0, y, 9).fog(1, y, 2);   // zone 8 only on the left border
    }
    for (int y = 1; y < kSmallMapSide - 1; ++y) {
        writer.water(0, y, 7).water(1, y, 3);   // body 7 only on the left border
    }
    testing::internal::CaptureStdout();
    const auto map = fixture.load(writer, kSmallMap);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[Map] Fog map: 126 border cell(s) of a zone found nowhere inside them cleared"));
    EXPECT_THAT(log, HasSubstr("[Map] Water map: 254 border vertices of a body found nowhere inside them given the body inside"));
    EXPECT_EQ(map->getFogIndexAt(0, 10), 1);
    EXPECT_EQ(map->getWaterAt(0 + 10 * kSmallMapSide), 3);
}

namespace {

// A first-game map with one row of water cells at row 10, columns 10 … 10 + heights.size() - 1.
std::unique_ptr<V2MapFile> v1WaterRow(MapFixture& fixture, const std::vector<std::uint8_t>& heights, std::string* log)
{
    LegacyMapWriter writer(KRMapType::V1);
    writer.fillHeight(200);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        writer.height(10 + static_cast<int>(i), 10, heights[i]).flags(10 + static_cast<int>(i), 10, 0x80);
    }
    testing::internal::CaptureStdout();
    auto map = fixture.load(writer, KRMapType::V1);
    *log = testing::internal::GetCapturedStdout();
    return map;
}

} // namespace

// Water cells take the lowest water-holding neighbour's height + 48 as candidate; neighbours
// whose candidates differ by at most 3 form one body, levelled at its most frequent candidate.
TEST(V2MapFilePostProcess, FirstGameWaterBodiesAreLevelled)
{
    struct Case {
        std::vector<std::uint8_t> heights;
        std::vector<int> levels;
        const char* summary;
    };
    const Case cases[] = {
        {{52, 56, 56, 56}, {100, 100, 104, 104}, "2 body(ies) levelled, 0 tile(s) moved"},
        {{52, 55, 55, 55}, {100, 100, 100, 100}, "1 body(ies) levelled, 2 tile(s) moved"},
        {{52, 52, 60, 60, 53, 60, 60}, {100, 100, 100, 100, 100, 100, 108}, "2 body(ies) levelled, 3 tile(s) moved"},
    };
    for (const Case& c : cases) {
        MapFixture fixture;
        std::string log;
        const auto map = v1WaterRow(fixture, c.heights, &log);
        EXPECT_THAT(log, HasSubstr(c.summary));
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(map->getV1WaterLevelAt(10 + static_cast<int>(i) + 10 * kV1Side), c.levels[i]) << i;
        }
        EXPECT_EQ(map->getWaterHeightAt(10, 10), 2.0f * c.levels[0]);
    }
}

// A body as large as the whole map is levelled without deep recursion.
TEST(V2MapFilePostProcess, AWholeMapOfWaterIsOneBody)
{
    MapFixture fixture;
    LegacyMapWriter writer(KRMapType::V1);
    for (int y = 0; y < kV1Side; ++y) {
        for (int x = 0; x < kV1Side; ++x) {
            writer.flags(x, y, 0x80).height(x, y, static_cast<std::uint8_t>(20 + (x + y) % 2));
        }
    }
    testing::internal::CaptureStdout();
    const auto map = fixture.load(writer, KRMapType::V1);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("1 body(ies) levelled"));
    EXPECT_EQ(map->getV1WaterLevelAt(kV1Side * kV1Side - 1), 68);
}

TEST(V2MapFilePostProcess, FirstGameFogFloodsLowGroundAndTexturesMakeShallowBeds)
{
    MapFixture fixture;
    fixture.resources->setFogZones({RscFogZone{0, 30.0f, 1, 1, 0}});
    LegacyMapWriter writer(KRMapType::V1);
    writer.fillHeight(100).height(40, 40, 20).texture(60, 60, 0, 5).height(60, 60, 220).texture(61, 60, 5, 0).height(61, 60, 40);
    testing::internal::CaptureStdout();
    const auto map = fixture.load(writer, KRMapType::V1);
    const std::string log = testing::internal::GetCapturedStdout();
    // Cell (40, 40) lies in the 3 × 3 blocks of half cells (19 … 20, 19 … 20).
    EXPECT_THAT(log, HasSubstr("[Map] V1 flood fog: zone 1 (YBegin 30, lethal) assigned to 4 low-lying fog cells"));
    EXPECT_THAT(log, HasSubstr("[Map] V1 water: 2 texture-only water tile(s) given a shallow bed"));
    EXPECT_EQ(map->getFogIndexAt(40, 40), 0);
    EXPECT_EQ(map->getFogIndexAt(38, 38), 0);
    EXPECT_EQ(map->getFogIndexAt(44, 44), -1);
    EXPECT_EQ(map->waterMap[60 + 60 * kV1Side], 255);   // 220 + 46 would pass 254
    EXPECT_EQ(map->waterMap[61 + 60 * kV1Side], 86);
    EXPECT_TRUE(map->hasWaterAt(61, 60));
    EXPECT_EQ(map->getTextureIDAt(61 + 60 * kV1Side), 5);
    EXPECT_EQ(map->getSecondaryTextureIDAt(61 + 60 * kV1Side), 1);   // water shows at least texture 1
}

TEST(V2MapFileShadows, BakingTwiceEqualsBakingOnceAndClearingRestores)
{
    MapFixture fixture;
    fixture.resources->setWorldModels(shadowModels());
    LegacyMapWriter writer(kSmallMap);
    writer.fillLight(120, 200, 90).object(50, 50, 0).object(120, 80, 0).object(0, 3, 0).object(60, 60, 5);
    const auto map = fixture.load(writer, kSmallMap);
    EXPECT_TRUE(map->getClassicShadowModulator(0).empty());
    const auto baseline = map->lightMapDay;

    map->applyClassicObjectShadows(*fixture.resources);
    const auto dayOnce = map->lightMapDay, duskOnce = map->lightMapDusk, nightOnce = map->lightMapNight;
    map->applyClassicObjectShadows(*fixture.resources);
    EXPECT_EQ(map->lightMapDay, dayOnce);
    EXPECT_EQ(map->lightMapDusk, duskOnce);
    EXPECT_EQ(map->lightMapNight, nightOnce);
    EXPECT_NE(dayOnce, baseline);
    EXPECT_TRUE(map->classicShadowsBaked);

    // The contact shadow darkens the cell itself; the line runs down-right by day, up-left at night.
    EXPECT_LT(dayOnce[50 + 50 * kSmallMapSide], 200);
    EXPECT_LT(dayOnce[52 + 52 * kSmallMapSide], 200);
    EXPECT_LT(nightOnce[47 + 47 * kSmallMapSide], 90);
    EXPECT_EQ(nightOnce[53 + 53 * kSmallMapSide], 90);
    for (std::uint8_t value : dayOnce) {
        EXPECT_GE(value, 32);
    }
    const auto modulator = map->getClassicShadowModulator(0);
    ASSERT_EQ(modulator.size(), dayOnce.size());
    EXPECT_EQ(modulator[200 + 200 * kSmallMapSide], 255);   // nothing reaches here
    EXPECT_LT(modulator[50 + 50 * kSmallMapSide], 255);
    EXPECT_EQ(map->getClassicLightmap(2), nightOnce);

    map->clearClassicObjectShadows();
    EXPECT_EQ(map->lightMapDay, baseline);
    EXPECT_FALSE(map->classicShadowsBaked);
    EXPECT_TRUE(map->getClassicShadowModulator(0).empty());
}

TEST(V2MapFileShadows, FirstGameLightIsInvertedAndBrightenedByShadows)
{
    MapFixture fixture;
    fixture.resources->setWorldModels(shadowModels());
    LegacyMapWriter writer(KRMapType::V1);
    writer.light(5, 5, 0, 0, 0).light(6, 5, 0, 64, 0).light(7, 5, 0, 10, 0).object(100, 100, 0);
    const auto map = fixture.load(writer, KRMapType::V1);
    const auto light = map->getClassicLightmap(1);
    EXPECT_EQ(light[5 + 5 * kV1Side], 255);
    EXPECT_EQ(light[6 + 5 * kV1Side], 0);
    EXPECT_EQ(light[7 + 5 * kV1Side], 216);

    const auto baseline = map->lightMapDay;
    map->applyClassicObjectShadows(*fixture.resources);
    const auto once = map->lightMapDay;
    map->applyClassicObjectShadows(*fixture.resources);
    EXPECT_EQ(map->lightMapDay, once);
    EXPECT_GT(once[100 + 100 * kV1Side], 0);
    EXPECT_GT(once[102 + 102 * kV1Side], 0);
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (once[i] != baseline[i]) {
            EXPECT_LE(once[i], 56) << i;
        }
    }
    EXPECT_LT(map->getClassicShadowModulator(0)[100 + 100 * kV1Side], 255);
}
