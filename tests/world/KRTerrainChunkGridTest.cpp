#include "world/KRTerrainChunkGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

struct ChunkGridCase {
    const char* name;
    KRMapType type;
    int width, height;
    int chunkSize, across, down;
    int lastColumns, lastRows;   // tiles of the last chunk column and row
};

void PrintTo(const ChunkGridCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChunkGridCases : public ::testing::TestWithParam<ChunkGridCase> {};

TEST_P(ChunkGridCases, CutsTheMapIntoSquareChunksWithANarrowerLastColumnAndRow)
{
    const ChunkGridCase& c = GetParam();
    const KRTerrainChunkGrid grid(c.type, c.width, c.height);
    EXPECT_EQ(grid.chunkSize(), c.chunkSize);
    EXPECT_EQ(grid.across(), c.across);
    EXPECT_EQ(grid.down(), c.down);
    const KRTerrainTileRange last = grid.tilesOf(c.across - 1, c.down - 1);
    EXPECT_EQ(last.x0, (c.across - 1) * c.chunkSize);
    EXPECT_EQ(last.z0, (c.down - 1) * c.chunkSize);
    EXPECT_EQ(last.columns, c.lastColumns);
    EXPECT_EQ(last.rows, c.lastRows);
    EXPECT_EQ(grid.tilesOf(0, 0).columns, std::min(c.chunkSize, c.width));
}

INSTANTIATE_TEST_SUITE_P(
    MapTypes, ChunkGridCases,
    ::testing::Values(ChunkGridCase{"Default1024", KRMapType::V2, 1024, 1024, 32, 32, 32, 32, 32},
                      ChunkGridCase{"Mega2048", KRMapType::Mega, 2048, 2048, 64, 32, 32, 64, 64},
                      ChunkGridCase{"Mega2x4096", KRMapType::Mega2x, 4096, 4096, 128, 32, 32, 128, 128},
                      ChunkGridCase{"Small256", KRMapType::Small, 256, 256, 32, 8, 8, 32, 32},
                      ChunkGridCase{"FirstGame512", KRMapType::V1, 512, 512, 32, 16, 16, 32, 32},
                      ChunkGridCase{"DefaultNotMultiple", KRMapType::V2, 100, 70, 32, 4, 3, 4, 6},
                      ChunkGridCase{"MegaNotMultiple", KRMapType::Mega, 130, 200, 64, 3, 4, 2, 8},
                      ChunkGridCase{"Mega2xNotMultiple", KRMapType::Mega2x, 129, 300, 128, 2, 3, 1, 44},
                      ChunkGridCase{"SmallerThanAChunk", KRMapType::V2, 5, 5, 32, 1, 1, 5, 5}),
    [](const ::testing::TestParamInfo<ChunkGridCase>& info) { return std::string(info.param.name); });

TEST(KRTerrainChunkGrid, HugeMapsAreMegaAndMega2xOnly)
{
    EXPECT_TRUE(KRTerrainChunkGrid::isHugeMap(KRMapType::Mega));
    EXPECT_TRUE(KRTerrainChunkGrid::isHugeMap(KRMapType::Mega2x));
    for (KRMapType type : {KRMapType::V2, KRMapType::V1, KRMapType::Small, KRMapType::Medium}) {
        EXPECT_FALSE(KRTerrainChunkGrid::isHugeMap(type));
    }
}

TEST(KRTerrainChunkGrid, GeometryOfA1024MapIsAbout37AndAHalfMiBSlimAndSeveralTimesThatPerTile)
{
    const KRTerrainChunkGrid grid(KRMapType::V2, 1024, 1024);
    // 1024 chunks of 33 x 33 grid points of 24 bytes and 6144 16-bit indices.
    EXPECT_EQ(grid.geometryBytes(true), 1024u * (33u * 33u * 24u + 6144u * 2u));
    EXPECT_NEAR(static_cast<double>(grid.geometryBytes(true)) / (1024.0 * 1024.0), 37.5, 0.05);
    EXPECT_EQ(grid.geometryBytes(false), 1024u * 1024u * (160u + 24u));
}

} // namespace
