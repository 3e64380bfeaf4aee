// The editor's flag markers on a recording device: what a scan finds and in which order, the
// distance cut of the lines, and the renderer's own trophy slot list.
#include "TerrainMapFixture.h"

#include "world/KRFlagRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using krtest::LegacyMapWriter;
using FlagType = KRFlagRenderer::TileFlagType;

struct FlagRendererTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    std::shared_ptr<V2MapFile> map = fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(10).landing(5, 5).landing(9, 2));
    KRFlagRenderer flags;
    std::string log;

    void SetUp() override
    {
        map->setNoWayAt(5, 5, true);
        map->setNoWayAt(1, 7, true);
        map->setWalkableFlagsAt(glm::vec2(3.0f, 3.0f), 1);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(flags.initialize(fixture.device, "shaders"));
        flags.bind(map);
        flags.addTrophySlot({6, 5, 90.0f, 2.0f, -3.0f});
        flags.addTrophySlot({600, 5, 0.0f, 0.0f, 0.0f});   // outside the map: never shown
        flags.scanFlags();
        log = testing::internal::GetCapturedStdout();
    }
};

TEST_F(FlagRendererTest, AScanListsFlagsRowByRowWithTheTrophySlotsLast)
{
    EXPECT_NE(log.find("[FlagRenderer] Scanning 256x256 tiles for flags...\n"), std::string::npos);
    EXPECT_NE(log.find("[FlagRenderer] Found 5 flag markers\n"), std::string::npos);
    ASSERT_EQ(flags.markers.size(), 5u);
    const FlagType expected[] = {FlagType::SpawnPoint, FlagType::NoWay, FlagType::SpawnPoint, FlagType::NoWay,
                                 FlagType::TrophySlot};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(flags.markers[i].type, expected[i]) << i;
    EXPECT_EQ(flags.markers[1].position, flags.markers[2].position) << "NOWAY and spawn point on one cell, NOWAY first";
    EXPECT_EQ(flags.markers[1].position, glm::vec3(96.0f, 40.0f, 96.0f));
    EXPECT_EQ(flags.markers[4].position, glm::vec3(114.0f, 40.0f, 93.0f)) << "the slot's offsets";
    EXPECT_EQ(flags.markers[4].rotation, 90.0f);
    EXPECT_EQ(flags.markers[4].label, "TROPHY");
    EXPECT_EQ(flags.getLabelForType(static_cast<FlagType>(9)), "FLAG");
    EXPECT_EQ(flags.getColorForType(static_cast<FlagType>(9)), glm::vec4(1.0f));

    flags.showSteep = true;
    testing::internal::CaptureStdout();
    flags.scanFlags();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(flags.markers.size(), 6u) << "steep cells only when asked for";
}

TEST_F(FlagRendererTest, LinesReachExactlyToTheDistanceOnTheGroundPlane)
{
    const std::size_t drawsBefore = fixture.device.draws.size();
    // High above (96, 93): the cell (5, 5) is 3 away, the trophy slot at (114, 93) exactly 18, the rest far.
    flags.render(glm::mat4(1.0f), {96.0f, 5000.0f, 93.0f}, 18.0f);
    ASSERT_EQ(fixture.device.draws.size(), drawsBefore + 1);
    const auto& draw = fixture.device.draws.back();
    EXPECT_EQ(draw.pipeline.topology, KRRhiTopology::Lines);
    EXPECT_EQ(draw.pipeline.fixedFunction->lineWidth, 2.0f);
    EXPECT_EQ(draw.vertexCount, 6) << "NOWAY, spawn point and the trophy slot 18 units away";

    flags.render(glm::mat4(1.0f), {5000.0f, 0.0f, 5000.0f}, 100.0f);
    EXPECT_EQ(fixture.device.draws.size(), drawsBefore + 1) << "nothing near enough: no draw";
}

TEST_F(FlagRendererTest, TrophySlotsAreOnePerCellAndRescansPickThemUp)
{
    testing::internal::CaptureStdout();
    flags.addTrophySlot({6, 5, 180.0f, 0.0f, 0.0f});
    flags.removeTrophySlot(40, 40);
    const std::string quiet = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(quiet.empty()) << "replacing and removing nothing print nothing";
    EXPECT_EQ(flags.getTrophySlotAt(6, 5)->rotation, 180.0f);
    EXPECT_EQ(flags.markers.back().rotation, 90.0f) << "until the next scan";
    testing::internal::CaptureStdout();
    flags.removeTrophySlot(6, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[FlagRenderer] Removed trophy slot at tile 6,5\n");
    EXPECT_FALSE(flags.hasTrophySlotAt(6, 5));
}

} // namespace
