// What generating a navigation grid makes of a map: cell flags, regions, clearance, skeleton,
// hints and the summary, on 256 × 256 fixture maps and on small flag grids.
#include "NavFixtureMaps.h"
#include "ai/KRNavData.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using krtest::NavTerrain;
using testing::HasSubstr;

struct GeneratedGrid {
    KRNavData grid;
    std::string log;
};

GeneratedGrid generateCaptured(const krtest::NavFixtureMap& fixture, float minObjectRadius = 4.0f)
{
    GeneratedGrid result;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(result.grid.generate(fixture.map, fixture.rsc, 2, 35.0f, true, minObjectRadius));
    result.log = testing::internal::GetCapturedStdout();
    return result;
}

struct TerrainCase {
    NavTerrain terrain;
    int walkable, water, danger, steep, objectBlocked, nearHazard, regions;
    // One telling cell: its flags, clearance and whether it is walkable ignoring fog.
    int x, y;
    std::uint8_t flags;
    std::uint8_t clearance;
    bool walkableIgnoringDanger;
    const char* logLine;
};

constexpr int kAll = krtest::kNavMapSide * krtest::kNavMapSide;
constexpr std::uint8_t W = KRNavData::Walkable;

const TerrainCase kTerrainCases[] = {
    {NavTerrain::Flat, kAll, 0, 0, 0, 0, 0, 1, 0, 0, W, 255, true, "  Walkable: 65536 (100%)\n"},
    {NavTerrain::Slope, kAll - 40 * 256, 0, 0, 40 * 256, 0, 4 * 256, 2, 98, 10, W | KRNavData::NearSteep, 2, true,
     "  Steep: 10240\n"},
    {NavTerrain::Slope, kAll - 40 * 256, 0, 0, 40 * 256, 0, 4 * 256, 2, 120, 10, KRNavData::Steep, 0, false,
     "  Regions: 2\n"},
    {NavTerrain::Lake, kAll - 1600, 1600, 0, 0, 0, 44 * 44 - 1600, 1, 58, 80, W | KRNavData::NearWater, 2, true,
     "  Water: 1600\n"},
    {NavTerrain::FogOverWater, kAll - 1600, 1600, 1600, 0, 0, 44 * 44 - 1600, 1, 70, 70,
     KRNavData::Water | KRNavData::Danger, 0, false, "  Danger: 1600\n"},
    {NavTerrain::FogOverLand, kAll - 1600, 0, 1600, 0, 0, 44 * 44 - 1600, 1, 210, 210, KRNavData::Danger, 0, true,
     "  Near hazard (buffer zone): 336\n"},
    {NavTerrain::ObjectWall, kAll - 364, 0, 0, 0, 364, 0, 1, 21, 129, KRNavData::ObjectBlocked, 0, false,
     "[NavData] Processed 91 map objects, blocked 364 tiles\n"},
};

TEST(NavDataGenerate, FixtureMapsGiveTheirFlagsRegionsClearanceAndSummary)
{
    for (const TerrainCase& c : kTerrainCases) {
        SCOPED_TRACE(krtest::navTerrainName(c.terrain));
        const GeneratedGrid generated = generateCaptured(krtest::makeNavFixtureMap(c.terrain));
        const KRNavData& grid = generated.grid;
        const KRNavData::Stats stats = grid.getStats();
        EXPECT_EQ(stats.totalTiles, kAll);
        EXPECT_EQ(stats.walkable, c.walkable);
        EXPECT_EQ(stats.water, c.water);
        EXPECT_EQ(stats.danger, c.danger);
        EXPECT_EQ(stats.steep, c.steep);
        EXPECT_EQ(stats.objectBlocked, c.objectBlocked);
        EXPECT_EQ(stats.nearHazard, c.nearHazard);
        EXPECT_EQ(stats.regions, c.regions);
        EXPECT_EQ(grid.getFlags(c.x, c.y), c.flags);
        EXPECT_EQ(grid.getClearance(c.x, c.y), c.clearance);
        EXPECT_EQ(grid.isWalkableIgnoringDanger(c.x, c.y), c.walkableIgnoringDanger);
        EXPECT_THAT(generated.log, HasSubstr("[NavData] Generating navigation data for 256x256 map...\n"));
        EXPECT_THAT(generated.log, HasSubstr("[NavData] Generation complete:\n  Total tiles: 65536\n"));
        EXPECT_THAT(generated.log, HasSubstr(c.logLine));
        if (c.terrain == NavTerrain::Flat) {
            EXPECT_EQ(stats.skeletonTiles, 0) << "the ridge test needs a strict decrease";
            EXPECT_EQ(stats.channelNodeCount, 0);
        }
    }
}

TEST(NavDataGenerate, ObjectsBlockByRadiusAndHeightAndCountACellOnce)
{
    // Objects on (10, 10) and (11, 10); the second is 12 units wide and 20 high, reaching the four
    // cells round its anchor.
    struct ObjectCase {
        int firstRadius16, firstTop16;
        float minObjectRadius;
        const char* line;
    };
    const ObjectCase cases[] = {
        {62, 64, 4.0f, "Processed 1 map objects, blocked 4 tiles"},    // radius 3.9 < 4: ignored
        {62, 64, 3.0f, "Processed 2 map objects, blocked 4 tiles"},    // counted, reaches no centre
        {192, 48, 3.0f, "Processed 1 map objects, blocked 4 tiles"},   // top exactly 3.0: never blocks
        {192, 64, 4.0f, "Processed 2 map objects, blocked 6 tiles"},   // two shared cells count once
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.line);
        krtest::NavFixtureMap fixture = krtest::makeNavFixtureMap(NavTerrain::Flat);
        KRWorldModel::ObjectInfo small, large;
        small.radius = c.firstRadius16;
        small.yHi = c.firstTop16;
        large.radius = 12 * 16;
        large.yHi = 20 * 16;
        std::vector<std::unique_ptr<KRWorldModel>> models;
        models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
        models.push_back(std::make_unique<KRWorldModel>(small));
        models.push_back(std::make_unique<KRWorldModel>(large));
        fixture.rsc->setWorldModels(std::move(models));
        fixture.map->setObjectAt(10, 10, 1);
        fixture.map->setObjectAt(11, 10, 2);
        const GeneratedGrid generated = generateCaptured(fixture, c.minObjectRadius);
        EXPECT_THAT(generated.log, HasSubstr(c.line));
    }
}

TEST(NavDataGenerate, NullMapFailsAndNullResourcesSkipFogAndObjects)
{
    KRNavData empty;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(empty.generate(nullptr, nullptr, 2, 35.0f, true, 4.0f));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[NavData] Cannot generate: map is null\n");
    EXPECT_EQ(empty.getWidth(), 0);

    const krtest::NavFixtureMap fog = krtest::makeNavFixtureMap(NavTerrain::FogOverLand);
    KRNavData grid;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(grid.generate(fog.map, nullptr, 2, 35.0f, true, 4.0f));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(grid.getStats().danger, 0);
    EXPECT_EQ(grid.getStats().walkable, kAll);
}

using krtest::navFlagsFrom;
using krtest::navPipelineGrid;

TEST(NavDataGenerate, BuffersRegionsAndClearanceOnSmallGrids)
{
    const std::vector<std::string> rows{
        "....~....",
        ".........",
        "....#....",
        ".........",
        "!........",
    };
    const KRNavData none = navPipelineGrid(rows, 0);
    EXPECT_EQ(none.getStats().nearHazard, 0) << "radius 0 skips the buffers";
    const KRNavData buffered = navPipelineGrid(rows, 2);
    EXPECT_TRUE(buffered.isNearWater(2, 2));
    EXPECT_FALSE(buffered.isNearWater(1, 2));
    EXPECT_EQ(buffered.getFlags(2, 4) & KRNavData::NearDanger, KRNavData::NearDanger);
    EXPECT_EQ(buffered.getFlags(4, 2) & 0x70, 0) << "object-blocked cells carry no buffers";
    EXPECT_EQ(buffered.getFlags(6, 3) & 0x70, 0) << "object-blocked neighbours set none";
    EXPECT_EQ(buffered.getClearance(8, 2), 4) << "the map edge is not an obstacle";

    const KRNavData diagonal = navPipelineGrid({"..##", "..##", "##..", "##.."});
    EXPECT_EQ(diagonal.getRegionCount(), 1) << "a diagonal corner joins two areas";
    const KRNavData split = navPipelineGrid({"..#..", "..#.."});
    EXPECT_EQ(split.getRegionCount(), 2);
    EXPECT_EQ(split.getRegionId(4, 1), 2);
    EXPECT_FALSE(split.areRegionsConnected(1, 2));
    EXPECT_TRUE(KRNavData().areRegionsConnected(3, 3));
    EXPECT_FALSE(split.areRegionsConnected(0, 1));
    EXPECT_EQ(split.getRegionId(-1, 0), 0);
    EXPECT_EQ(split.getFlags(5, 0), 0);
}

TEST(NavDataGenerate, RegionIdsNeverWrapPastTheSixteenBitCap)
{
    // Single walkable cells two apart: 256 × 257 = 65,792 separate areas.
    constexpr int kSide = 514;
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(kSide) * kSide, KRNavData::ObjectBlocked);
    for (int y = 0; y < kSide; y += 2) {
        for (int x = 0; x < kSide - 2; x += 2) {
            flags[static_cast<std::size_t>(x + y * kSide)] = KRNavData::Walkable;
        }
    }
    KRNavData grid;
    testing::internal::CaptureStdout();
    grid.initAndRunPipeline(kSide, kSide, std::move(flags), 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(grid.getRegionCount(), 65535);
    EXPECT_THAT(log, HasSubstr("[NavData] WARNING: Region count hit cap (65535): 257 further walkable areas carry region 0\n"));
    EXPECT_THAT(log, HasSubstr("connectivity matrix"));
    EXPECT_EQ(grid.getRegionId(0, 0), 1);
    EXPECT_EQ(grid.getRegionId(kSide - 4, kSide - 2), 0) << "the last area keeps no wrapped id";
    EXPECT_TRUE(grid.isWalkableIgnoringDanger(kSide - 4, kSide - 2));
    EXPECT_FALSE(grid.areRegionsConnected(1, 2));
    EXPECT_EQ(grid.sectionsPresent() & 0x01u, 0u) << "regions without their matrix are not saved";
}

TEST(NavDataGenerate, HintsMarkDenseAreasAndProgressNamesEachStage)
{
    std::vector<std::string> rows(20, std::string(20, '.'));
    for (int x = 5; x < 9; ++x) {
        rows[10][static_cast<std::size_t>(x)] = '#';
    }
    KRNavData grid;
    std::vector<std::pair<int, std::string>> stages;
    grid.progressCallback = [&stages](int stage, const std::string& name, float fraction) {
        EXPECT_EQ(fraction, 0.0f);
        stages.emplace_back(stage, name);
    };
    testing::internal::CaptureStdout();
    grid.initAndRunPipeline(20, 20, navFlagsFrom(rows), 2);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(grid.getNavHints(7, 14) & KRNavData::DenseArea, KRNavData::DenseArea);
    EXPECT_EQ(grid.getNavHints(7, 17), 0) << "seven rows away the window holds no blocked cell";
    EXPECT_THAT(log, HasSubstr("channel-recommended tiles (radius=6, threshold=4)\n"));
    const std::vector<std::pair<int, std::string>> expected{
        {2, "Hazard buffers"}, {3, "Regions"},      {4, "Clearance field"}, {5, "Corridor skeleton"},
        {6, "Channel graph"},  {7, "Nearest nodes"}, {8, "Nav hints"}};
    EXPECT_EQ(stages, expected);
}

} // namespace
