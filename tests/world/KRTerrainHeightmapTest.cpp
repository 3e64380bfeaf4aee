#include "TerrainMapFixture.h"

#include "world/KRTerrainHeightmap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <vector>

namespace {

using krtest::kTerrainSide;
using krtest::LegacyMapWriter;

// Raw heights 3 at (0, 0), 5 at (5, 7) and 9 at (255, 0): 12, 20 and 36 units.
std::shared_ptr<V2MapFile> loadMarkedMap(krtest::TerrainMapFixture& fixture)
{
    const auto map = fixture.loadFlat();
    map->setRawHeightAt(0, 3);
    map->setRawHeightAt(5 + 7 * kTerrainSide, 5);
    map->setRawHeightAt(255, 9);
    return map;
}

struct HeightQueryCase {
    const char* name;
    float x, z;
    float height;
};

void PrintTo(const HeightQueryCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeightQueryCases : public ::testing::TestWithParam<HeightQueryCase> {};

TEST_P(HeightQueryCases, AnswersTheHeightOfTheTileUnderAPositionAndZeroOutside)
{
    const HeightQueryCase& c = GetParam();
    krtest::TerrainMapFixture fixture;
    const KRTerrainHeightmap heights(fixture.device, loadMarkedMap(fixture));
    EXPECT_FLOAT_EQ(heights.getTerrainHeightAtWorldPos(c.x, c.z), c.height);
}

INSTANTIATE_TEST_SUITE_P(
    KRTerrainHeightmap, HeightQueryCases,
    ::testing::Values(HeightQueryCase{"Origin", 0.0f, 0.0f, 12.0f},
                      HeightQueryCase{"MinusEightTruncatesToTileZero", -8.0f, 8.0f, 12.0f},
                      HeightQueryCase{"MinusSixteenIsOutside", -16.0f, 8.0f, 0.0f},
                      HeightQueryCase{"WholeTileAnswersWithoutInterpolation", 5 * 16 + 15.9f, 7 * 16 + 0.5f, 20.0f},
                      HeightQueryCase{"LastTile", kTerrainSide * 16 - 0.5f, 1.0f, 36.0f},
                      HeightQueryCase{"FarEdgeIsOutside", kTerrainSide * 16.0f, 1.0f, 0.0f},
                      HeightQueryCase{"FarEdgeAlongZIsOutside", 1.0f, kTerrainSide * 16.0f, 0.0f}),
    [](const ::testing::TestParamInfo<HeightQueryCase>& info) { return std::string(info.param.name); });

TEST(KRTerrainHeightmap, SizesOfABoundMapAndOfNoMap)
{
    krtest::TerrainMapFixture fixture;
    const KRTerrainHeightmap bound(fixture.device, fixture.loadFlat());
    EXPECT_EQ(bound.getMapWidth(), kTerrainSide);
    EXPECT_EQ(bound.getMapHeight(), kTerrainSide);
    EXPECT_FLOAT_EQ(bound.getTerrainWidth(), kTerrainSide);
    EXPECT_FLOAT_EQ(bound.getHeightmapScale(), 4.0f);
    EXPECT_FLOAT_EQ(bound.getTileWidth(), 16.0f);

    const KRTerrainHeightmap unbound(fixture.device, nullptr);
    EXPECT_EQ(unbound.getMapWidth(), 0);
    EXPECT_EQ(unbound.getMapHeight(), 0);
    EXPECT_FLOAT_EQ(unbound.getMapTileLength(), 16.0f);
    EXPECT_FLOAT_EQ(unbound.getTerrainHeightAtWorldPos(8.0f, 8.0f), 0.0f);
}

TEST(KRTerrainHeightmap, TextureHoldsOneFloatHeightPerCell)
{
    krtest::TerrainMapFixture fixture;
    KRTerrainHeightmap heights(fixture.device, loadMarkedMap(fixture));
    heights.createTexture();

    ASSERT_EQ(fixture.device.textures.size(), 1u);
    const krtest::TextureRecord& texture = *fixture.device.textures[0];
    EXPECT_EQ(texture.label, "Terrain heightmap");
    EXPECT_EQ(texture.desc.format, KRRhiFormat::R32F);
    EXPECT_EQ(texture.desc.width, kTerrainSide);
    EXPECT_EQ(texture.desc.height, kTerrainSide);
    EXPECT_EQ(texture.desc.mipLevels, 1);
    ASSERT_EQ(texture.writes.size(), 1u);
    const std::vector<float> texels = texture.writes[0].floats();
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kTerrainSide * kTerrainSide));
    EXPECT_FLOAT_EQ(texels[0], 12.0f);
    EXPECT_FLOAT_EQ(texels[5 + 7 * kTerrainSide], 20.0f);
    EXPECT_FLOAT_EQ(texels[7 + 5 * kTerrainSide], 0.0f);
    EXPECT_FLOAT_EQ(texels[255], 36.0f);
    EXPECT_NE(heights.texture(), nullptr);
}

struct RefreshCase {
    const char* name;
    int x0, z0, x1, z1;
    bool uploads;
    int x, z, width, height;   // the region uploaded
};

void PrintTo(const RefreshCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefreshCases : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshCases, RefreshUploadsTheRegionClippedToTheMap)
{
    const RefreshCase& c = GetParam();
    krtest::TerrainMapFixture fixture;
    const auto map = loadMarkedMap(fixture);
    KRTerrainHeightmap heights(fixture.device, map);
    heights.createTexture();
    map->setRawHeightAt(1 + 1 * kTerrainSide, 2);   // an edit after the texture was built
    map->setRawHeightAt(251 + 252 * kTerrainSide, 6);
    heights.refreshRegion(c.x0, c.z0, c.x1, c.z1);

    const auto& writes = fixture.device.textures.at(0)->writes;
    ASSERT_EQ(writes.size(), c.uploads ? 2u : 1u);
    if (!c.uploads) {
        return;
    }
    const krtest::TextureWrite& region = writes[1];
    const std::vector<float> texels = region.floats();
    EXPECT_EQ(region.x, c.x);
    EXPECT_EQ(region.y, c.z);
    EXPECT_EQ(region.width, c.width);
    EXPECT_EQ(region.height, c.height);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(c.width * c.height));
    for (int z = 0; z < c.height; ++z) {
        for (int x = 0; x < c.width; ++x) {
            EXPECT_FLOAT_EQ(texels[static_cast<std::size_t>(x + z * c.width)],
                            map->getTerrainHeightAt(c.x + x + (c.z + z) * kTerrainSide));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KRTerrainHeightmap, RefreshCases,
                         ::testing::Values(RefreshCase{"Inside", 1, 1, 3, 4, true, 1, 1, 2, 3},
                                           RefreshCase{"ClippedAtTheOrigin", -5, -5, 10, 10, true, 0, 0, 10, 10},
                                           RefreshCase{"ClippedAtTheFarEdges", 250, 250, 300, 300, true, 250, 250, 6, 6},
                                           RefreshCase{"Empty", 5, 5, 5, 9, false, 0, 0, 0, 0},
                                           RefreshCase{"Inverted", 8, 8, 4, 4, false, 0, 0, 0, 0},
                                           RefreshCase{"WhollyOutside", 300, 0, 310, 10, false, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

TEST(KRTerrainHeightmap, RefreshWithoutATextureUploadsNothing)
{
    krtest::TerrainMapFixture fixture;
    KRTerrainHeightmap heights(fixture.device, fixture.loadFlat());
    heights.refreshRegion(0, 0, 4, 4);
    EXPECT_TRUE(fixture.device.textures.empty());
}

TEST(KRTerrainHeightmap, FlatMapLogsTheSameHeightTwice)
{
    krtest::TerrainMapFixture fixture;
    const auto map = fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(5));
    KRTerrainHeightmap heights(fixture.device, map);
    ::testing::internal::CaptureStdout();
    heights.createTexture();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Terrain height range: 20 to 20\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Created heightmap texture with 256x256 resolution\n"), std::string::npos) << log;
}

} // namespace
