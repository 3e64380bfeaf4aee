// The map's water surfaces built from small maps on the recording device: the quads a
// water cell and its shore ring give, which body a quad takes where two meet and how its corners
// lean, the per-cell textures and underwater state, the culled and whole draws, and the water
// questions asked by world position (directly and through the terrain renderer); on a first-game
// map, the bodies registered with the resource file and the dry cells painted into them.
#include "TerrainMapFixture.h"

#include "legacy/KRTerrainSurfaceMaterials.h"
#include "legacy/KRTerrainTextureSet.h"
#include "legacy/assets/V2Sky.h"
#include "render/core/Frustum.h"
#include "world/KRInstancedWater.h"
#include "world/KRWaterSwitches.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRShadowManager.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

namespace {

using krtest::LegacyMapWriter;
using krtest::LegacyRscWriter;

constexpr float kLowest = std::numeric_limits<float>::lowest();
constexpr int kSide = krtest::kTerrainSide;

struct WaterQuadInstance {
    int x, z, layer;
    bool danger;
    std::int8_t offsets[4];
};

std::vector<WaterQuadInstance> instancesOf(const krtest::RecordingDevice& device, const KRRhiBuffer* buffer)
{
    std::vector<WaterQuadInstance> instances;
    for (const auto& record : device.buffers) {
        if (record->buffer != buffer) continue;
        for (std::size_t at = 0; at + 8 <= record->bytes.size(); at += 8) {
            std::uint32_t tile = 0;
            std::memcpy(&tile, record->bytes.data() + at, 4);
            WaterQuadInstance instance{int(tile & 0xFFF), int((tile >> 12) & 0xFFF), int((tile >> 24) & 0x7F), (tile >> 31) != 0, {}};
            std::memcpy(instance.offsets, record->bytes.data() + at + 4, 4);
            instances.push_back(instance);
        }
    }
    return instances;
}

struct KRInstancedWaterTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    KRInstancedWater water{fixture.device};
    std::shared_ptr<V2MapFile> map;
    std::vector<float> underwater;

    // Bodies as (texture, raw level, fog colour); cells as (x, z, body).
    void build(const std::vector<std::tuple<int, int, int>>& bodies,
               const std::vector<std::tuple<int, int, int>>& cells)
    {
        LegacyRscWriter rsc(4);
        for (const auto& [texture, level, fog] : bodies) rsc.water(texture, level, 0.5f, fog);
        fixture.loadResources(rsc);
        LegacyMapWriter writer(KRMapType::Small);
        for (const auto& [x, z, body] : cells) writer.water(x, z, static_cast<std::uint8_t>(body));
        map = fixture.load(writer);
        underwater = water.build(*map, fixture.resources.get());
    }
    std::set<std::pair<int, int>> quadCorners(int body) const
    {
        std::set<std::pair<int, int>> corners;
        for (const WaterQuadInstance& i : instancesOf(fixture.device, water.entities()[body].instanceBuffer.get())) {
            corners.insert({i.x, i.z});
        }
        return corners;
    }
};

TEST_F(KRInstancedWaterTest, ALoneWaterCellGivesFourLevelQuadsWithItsShoreRing)
{
    build({{3, 25, 0x00FFFF}}, {{10, 12, 0}});
    ASSERT_EQ(water.entities().size(), 1u);
    const auto& body = water.entities()[0];
    EXPECT_FLOAT_EQ(body.level, 100.0f) << "raw level times the map's height scale";
    EXPECT_EQ(body.fogColor, glm::vec3(1.0f, 1.0f, 0.0f)) << "red in the low byte";
    EXPECT_EQ(water.totalInstances(), 4);
    EXPECT_EQ(quadCorners(0), (std::set<std::pair<int, int>>{{9, 11}, {10, 11}, {9, 12}, {10, 12}}));
    for (const WaterQuadInstance& i : instancesOf(fixture.device, body.instanceBuffer.get())) {
        EXPECT_EQ(i.layer, 3);
        EXPECT_FALSE(i.danger);
        for (std::int8_t offset : i.offsets) EXPECT_EQ(offset, 0);
    }
    ASSERT_EQ(underwater.size(), std::size_t(kSide) * kSide * 3);
    EXPECT_FLOAT_EQ(underwater[(9 + 11 * kSide) * 3], 100.0f) << "a quad's own corner holds the level";
    EXPECT_FLOAT_EQ(underwater[(11 + 12 * kSide) * 3], 0.0f) << "no quad starts there";

    const auto waterMap = fixture.device.last("Water map");
    const auto fogColour = fixture.device.last("Underwater fog colour");
    ASSERT_TRUE(waterMap && fogColour);
    const auto& texels = waterMap->uploads.at({0, 0});
    const std::size_t at = (10 + 12 * kSide) * 4;
    EXPECT_EQ(std::vector<int>(texels.begin() + at, texels.begin() + at + 4), (std::vector<int>{1, 0, 3, 0}));
    const auto& fog = fogColour->uploads.at({0, 0});
    EXPECT_EQ(std::vector<int>(fog.begin() + at, fog.begin() + at + 4), (std::vector<int>{255, 255, 0, 255}));

    ASSERT_EQ(water.reflectionBlocks().size(), 1u);
    EXPECT_EQ(water.reflectionBlocks()[0].boundsMin, glm::vec3(16 * 9.5f, 99.0f, 16 * 11.5f));
    EXPECT_EQ(water.reflectionBlocks()[0].boundsMax, glm::vec3(16 * 11.5f, 101.0f, 16 * 13.5f));
}

TEST_F(KRInstancedWaterTest, ShoreDistancesGoToTheirTextureAndWaveWeightsIntoTheUnderwaterState)
{
    // A 6 x 6 block of water cells: quads start on 7 x 7 vertices (the ring included).
    std::vector<std::tuple<int, int, int>> cells;
    for (int z = 20; z < 26; ++z)
        for (int x = 20; x < 26; ++x) cells.emplace_back(x, z, 0);
    build({{3, 25, 0}}, cells);
    const auto shore = fixture.device.last("Shore distance");
    ASSERT_TRUE(shore);
    EXPECT_EQ(shore->desc.format, KRRhiFormat::R8);
    const auto& bytes = shore->uploads.at({0, 0});
    EXPECT_EQ(bytes, water.waves().shoreDistances());
    EXPECT_EQ(bytes[19 + 19 * kSide], KRWaterWaveField::shore) << "the ring's corner quad";
    EXPECT_EQ(bytes[22 + 22 * kSide], 4) << "three steps in";
    EXPECT_EQ(bytes[10 + 10 * kSide], KRWaterWaveField::land);
    const std::size_t middle = (22 + 22 * kSide) * 3;
    EXPECT_GT(underwater[middle + 1], 0.0f) << "waves in the middle";
    EXPECT_FLOAT_EQ(underwater[middle + 2], 0.0f) << "no swell without an ocean";
    EXPECT_FLOAT_EQ(underwater[(19 + 19 * kSide) * 3 + 1], 0.0f) << "none on the shore";
    EXPECT_EQ(water.waves().waveAmpScaleAt(16.0f * 22.5f, 16.0f * 22.5f), underwater[middle + 1]);
}

TEST_F(KRInstancedWaterTest, TheFlowMapLoadsFromAGreyImageAndOutlivesRebuilds)
{
    build({{3, 25, 0}}, {{10, 12, 0}});
    const std::string missing = (fixture.folder / "none.png").string();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(water.loadFlowMapTexture(missing));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[KRInstancedWater] Failed to load flow map: " + missing + "\n");
    EXPECT_EQ(water.flowMapTexture(), nullptr);

    const std::string image = (fixture.folder / "flow.png").string();
    const std::vector<std::uint8_t> pixels(4 * 2 * 4, 200);
    stbi_write_png(image.c_str(), 4, 2, 4, pixels.data(), 16);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(water.loadFlowMapTexture(image));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[KRInstancedWater] Loaded flow map: " + image + " (4x2)\n");
    const auto flow = fixture.device.last("Water flow map");
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->desc.format, KRRhiFormat::R8);
    EXPECT_EQ(flow->desc.mipLevels, 0) << "the full chain";
    EXPECT_EQ(flow->uploads.at({0, 0}).size(), 8u);
    testing::internal::CaptureStdout();
    water.rebuild();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(water.flowMapTexture(), nullptr);
}

TEST_F(KRInstancedWaterTest, ABodyWithoutAFogColourTakesItsTexturesDarkenedMean)
{
    fixture.loadResources(LegacyRscWriter(4).texture(0x7C00).water(0, 25, 0.5f, 0).water(0, 25, 0.5f, 0x0000FF));
    map = fixture.load(LegacyMapWriter(KRMapType::Small).water(10, 12, 0));
    testing::internal::CaptureStdout();
    water.build(*map, fixture.resources.get());
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(water.entities().size(), 2u);
    const glm::vec3 darkened = water.entities()[0].fogColor;
    EXPECT_NEAR(darkened.r, 0.7f, 1e-5f);
    EXPECT_NEAR(darkened.g, 0.0f, 1e-5f);
    EXPECT_NEAR(darkened.b, 0.0f, 1e-5f);
    EXPECT_EQ(water.entities()[1].fogColor, glm::vec3(1.0f, 0.0f, 0.0f)) << "its own colour kept";
    EXPECT_NE(log.find("[KRInstancedWater] Entity 0: fogRGB unset, computed avg color from texture 0 = (0.7, 0, 0)\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Entity 1: fogRGB unset"), std::string::npos);
}

TEST_F(KRInstancedWaterTest, WhereBodiesMeetTheQuadTakesTheLowerOneAndItsCornersLeanUpToTheOther)
{
    struct Case {
        int lowLevel, highLevel;
        std::int8_t lean;   // world units above the lower body, clamped to a signed byte
    };
    for (const Case c : {Case{25, 30, 20}, Case{0, 50, 127}}) {
        SCOPED_TRACE(c.highLevel);
        // (20, 20) holds the higher body, (21, 20) the lower; the ring below gives (20, 21) the
        // lower body and (21, 21) the higher one (the last wet neighbour wins).
        build({{1, c.lowLevel, 0}, {2, c.highLevel, 0}}, {{20, 20, 1}, {21, 20, 0}});
        bool found = false;
        for (const WaterQuadInstance& i : instancesOf(fixture.device, water.entities()[0].instanceBuffer.get())) {
            if (i.x != 20 || i.z != 20) continue;
            found = true;
            EXPECT_EQ(i.layer, 1) << "the lower corner gives the texture";
            EXPECT_EQ(std::vector<int>(i.offsets, i.offsets + 4), (std::vector<int>{c.lean, 0, 0, c.lean}));
        }
        EXPECT_TRUE(found);
        const auto& waterMap = fixture.device.last("Water map")->uploads.at({0, 0});
        EXPECT_EQ(waterMap[(20 + 20 * kSide) * 4], 1) << "the lower body's index + 1";
    }
}

TEST_F(KRInstancedWaterTest, WaterInTheLastColumnStillGivesAQuadAndBlocksSplitAtThirtyTwoTiles)
{
    build({{0, 20, 0}}, {{255, 5, 0}, {255, 6, 0}, {31, 40, 0}});
    EXPECT_EQ(quadCorners(0).count({255, 5}), 1u) << "its far corners clamp to itself";
    // Blocks go rows first: the column-7 block of the border cells, then the cell at x 31 whose
    // shore ring reaches x 32 but whose quads all start in block column 0.
    const auto& blocks = water.entities()[0].blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].boundsMin.x, 16.0f * 32 * 7);
    EXPECT_EQ(blocks[1].count, 4u);
    EXPECT_EQ(blocks[1].boundsMin, glm::vec3(0.0f, 80.0f - 140.0f, 16.0f * 32));
    EXPECT_EQ(blocks[1].boundsMax, glm::vec3(16.0f * 33, 80.0f + 140.0f, 16.0f * 65));
    EXPECT_EQ(blocks[0].count + blocks[1].count, static_cast<std::uint32_t>(water.totalInstances()));
}

TEST_F(KRInstancedWaterTest, AMapWithoutWaterBuildsNoQuadsButStillItsTextures)
{
    build({{0, 20, 0}}, {});
    EXPECT_EQ(water.totalInstances(), 0);
    EXPECT_EQ(water.entities()[0].instanceBuffer, nullptr);
    EXPECT_TRUE(water.reflectionBlocks().empty());
    ASSERT_TRUE(fixture.device.last("Water map"));
    for (std::uint8_t texel : fixture.device.last("Water map")->uploads.at({0, 0})) ASSERT_EQ(texel, 0);
    EXPECT_EQ(water.getPrimaryWaterLevel(), 0.0f);
    EXPECT_EQ(water.getPrimaryWaterFogColor(), glm::vec3(0.0f));
}

TEST_F(KRInstancedWaterTest, PrimaryLevelSkipsBodiesWithoutQuadsOrAtLevelZero)
{
    build({{0, 30, 0}, {0, 0, 0xFF}, {0, 12, 0x00FF00}}, {{40, 40, 1}, {60, 60, 2}});
    EXPECT_FLOAT_EQ(water.getPrimaryWaterLevel(), 48.0f);
    EXPECT_EQ(water.getPrimaryWaterFogColor(), glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(KRInstancedWaterTest, PlanesUnderAPointComeFromTheWaterCellThere)
{
    build({{4, 25, 0}, {6, 10, 0}}, {{2, 3, 1}});
    struct Case {
        float x, z;
        bool water;
    };
    for (const Case c : {Case{2 * 16 + 8, 3 * 16 + 8, true}, Case{2 * 16, 3 * 16, true}, Case{3 * 16 + 1, 3 * 16, false},
                         Case{-20, 3 * 16, false}, Case{2 * 16, 300 * 16, false}}) {
        SCOPED_TRACE(c.x);
        const auto planes = water.getWaterPlanesAt(c.x, c.z);
        ASSERT_EQ(planes.size(), c.water ? 1u : 0u);
        if (c.water) {
            EXPECT_FLOAT_EQ(planes[0].level, 40.0f);
            EXPECT_FLOAT_EQ(planes[0].transparency, 0.5f);
            EXPECT_EQ(planes[0].textureIndex, 6);
        }
        EXPECT_EQ(water.getHighestWaterLevelAt(c.x, c.z), c.water ? 40.0f : kLowest);
    }
}

TEST_F(KRInstancedWaterTest, TheCulledDrawIssuesOnlyTheBlocksInViewAndTheWholeDrawOnePerBody)
{
    build({{0, 20, 0}, {0, 22, 0}}, {{5, 5, 0}, {200, 200, 0}, {100, 10, 1}});
    auto program = fixture.device.createProgram(KRRhiProgramDesc{});
    KRRhiFixedFunction state;
    state.depth.test = true;

    std::size_t before = fixture.device.draws.size();
    water.render(*program, state);
    ASSERT_EQ(fixture.device.draws.size() - before, 2u);
    EXPECT_EQ(fixture.device.draws[before].instanceCount, 8) << "two lone cells, four quads each";
    EXPECT_EQ(fixture.device.draws[before].indexCount, 6);
    EXPECT_TRUE(fixture.device.draws[before].pipeline.fixedFunction->depth.test);

    // A view looking down at the first cell only.
    const glm::mat4 view = glm::lookAt(glm::vec3(80, 1000, 80), glm::vec3(80, 0, 80), glm::vec3(0, 0, -1));
    const glm::mat4 projection = glm::ortho(-60.0f, 60.0f, -60.0f, 60.0f, 1.0f, 2000.0f);
    before = fixture.device.draws.size();
    water.renderCulled(*program, Frustum::fromMatrix(projection * view), state);
    ASSERT_EQ(fixture.device.draws.size() - before, 1u);
    EXPECT_EQ(fixture.device.draws[before].instanceCount, 4);
}

// A first-game map: its water cells carry the water flag, the resource file starts without water
// records, and the map sets each body's level 48 above the lowest ground under it. Each level and
// water texture becomes a record of the resource file; a dry cell painted with a body's texture
// beside the water joins the body of its first wet neighbour.
TEST_F(KRInstancedWaterTest, AFirstGameMapRegistersItsBodiesAndPromotesDryCellsPaintedWithTheirTexture)
{
    LegacyMapWriter writer(KRMapType::V1);
    writer.fillHeight(60);
    for (int x = 20; x <= 22; ++x) writer.flags(x, 20, 0x80).texture(x, 20, 5, 5);
    writer.flags(40, 40, 0x80).texture(40, 40, 5, 5).height(40, 40, 80);   // a pond on higher ground
    writer.texture(23, 20, 5, 5);    // painted like the lake, beside it
    writer.texture(100, 100, 5, 5);  // painted like the lake, far from water
    testing::internal::CaptureStdout();
    map = fixture.load(writer, KRMapType::V1);
    underwater = water.build(*map, fixture.resources.get());
    const std::string log = testing::internal::GetCapturedStdout();

    ASSERT_TRUE(map->hasWaterAt(20, 20));
    ASSERT_FALSE(map->hasWaterAt(23, 20));
    ASSERT_EQ(fixture.resources->getWaterCount(), 2) << log;
    EXPECT_EQ(fixture.resources->getWater(0).textureIndex, 5);
    EXPECT_EQ(fixture.resources->getWater(0).level, 60 + 48);
    EXPECT_EQ(fixture.resources->getWater(1).level, 80 + 48);
    ASSERT_EQ(water.entities().size(), 2u);
    EXPECT_FLOAT_EQ(water.entities()[0].level, 216.0f) << "raw level times the first game's height scale 2";
    EXPECT_FLOAT_EQ(water.entities()[0].minSurfaceOpacity, 0.55f);
    EXPECT_FLOAT_EQ(water.entities()[1].level, 256.0f);

    const auto lake = quadCorners(0);
    EXPECT_EQ(lake.count({23, 20}), 1u) << "the promoted cell is water, so its ring reaches x 24";
    EXPECT_EQ(lake.count({19, 19}), 1u);
    EXPECT_EQ(lake.count({100, 100}), 0u) << "a painted cell away from water stays dry";
    EXPECT_EQ(quadCorners(1).size(), 4u) << "the lone cell and its ring";
    EXPECT_NE(log.find("[KRInstancedWater] Tile (20,20) entityIdx=0 tileTexId=5 rawTexA=5 rawTexB=5 danger=0"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Water vertices: 5 flagged"), std::string::npos) << "four wet cells and one promoted";
    EXPECT_FLOAT_EQ(water.getHighestWaterLevelAt(20 * 16 + 8, 20 * 16 + 8), 216.0f) << "each cell's own body";
    EXPECT_FLOAT_EQ(water.getHighestWaterLevelAt(40 * 16 + 8, 40 * 16 + 8), 256.0f);

    // A second build finds the records registered by the first.
    testing::internal::CaptureStdout();
    water.build(*map, fixture.resources.get());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fixture.resources->getWaterCount(), 2);
    EXPECT_EQ(water.entities().size(), 2u);
}

// ---- through the terrain renderer ----

struct TerrainWaterTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;

    std::unique_ptr<TerrainRenderer> terrain(const LegacyMapWriter& writer, bool withBodies = true)
    {
        LegacyRscWriter rsc(4);
        if (withBodies) rsc.water(0, 25, 1.0f, 0).water(0, 40, 1.0f, 0);
        fixture.loadResources(rsc);
        KRTerrainRendererOptions options;
        options.basePath = fixture.folder.path().string();
        return std::make_unique<TerrainRenderer>(fixture.device, fixture.load(writer), fixture.resources, options);
    }
};

TEST_F(TerrainWaterTest, HighestLevelTruncatesTowardZeroSoLessThanATileBelowZeroReadsTheFirstCell)
{
    // A border cell gives no quad of its own (the shore ring stays off the border); the pond does.
    const auto renderer = terrain(LegacyMapWriter(KRMapType::Small).water(0, 3, 0).water(10, 10, 0));
    struct Case {
        float x;
        float level;
    };
    for (const Case c : {Case{8.0f, 100.0f}, Case{-5.0f, 100.0f}, Case{-20.0f, kLowest}, Case{24.0f, kLowest}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(renderer->getHighestWaterLevelAt(c.x, 3 * 16 + 8), c.level);
    }
    EXPECT_FLOAT_EQ(renderer->getPrimaryWaterLevel(), 100.0f);
}

TEST_F(TerrainWaterTest, ReflectionLevelPrefersWaterUnderTheCameraThenAheadThenThePrimaryLevel)
{
    // A pond of the first body at (10, 10); a strip of the second body ahead along +x at x 20.
    LegacyMapWriter writer(KRMapType::Small);
    writer.water(10, 10, 0);
    for (int z = 0; z < kSide; ++z) writer.water(20, z, 1);
    const auto renderer = terrain(writer);
    const glm::vec3 overPond(10 * 16 + 8, 300, 10 * 16 + 8), onLand(12 * 16 + 8, 300, 10 * 16 + 8);
    struct Case {
        const char* what;
        glm::vec3 camera, view;
        float preferred, level;
    };
    const Case cases[] = {
        {"over water, looking anywhere", overPond, {1, 0, 0}, 160.0f, 100.0f},
        {"straight down on land", onLand, {0, -1, 0}, -1e30f, 100.0f},
        {"water ahead", onLand, {1, 0, 0}, -1e30f, 160.0f},
        {"preferred level still in sight", onLand, {1, 0, 0}, 160.3f, 160.3f},
        {"preferred level gone: first met", onLand, {1, 0, 0}, 70.0f, 160.0f},
        {"nothing ahead", onLand, {0, 0, -1}, -1e30f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(renderer->resolveReflectionWaterLevel(c.camera, c.view, c.preferred), c.level);
    }
}

TEST_F(TerrainWaterTest, WaterIsInViewWhenABodyBoxIsInsideTheFrustum)
{
    const auto renderer = terrain(LegacyMapWriter(KRMapType::Small).water(10, 10, 0));
    const glm::mat4 projection = glm::ortho(-60.0f, 60.0f, -60.0f, 60.0f, 1.0f, 2000.0f);
    const auto lookingAt = [&](float x, float z) {
        return Frustum::fromMatrix(projection *
                                   glm::lookAt(glm::vec3(x, 1000, z), glm::vec3(x, 0, z), glm::vec3(0, 0, -1)));
    };
    EXPECT_TRUE(renderer->isAnyWaterVisible(lookingAt(168, 168)));
    EXPECT_FALSE(renderer->isAnyWaterVisible(lookingAt(2000, 2000)));

    const auto dry = terrain(LegacyMapWriter(KRMapType::Small), false);
    EXPECT_FALSE(dry->isAnyWaterVisible(lookingAt(168, 168))) << "no quads at all";
}

TEST_F(TerrainWaterTest, RebuildingAfterAWaterEditRefreshesTheUnderwaterStateAndRefusesAListOfTheWrongLength)
{
    LegacyRscWriter rsc(4);
    fixture.loadResources(rsc.water(0, 25, 1.0f, 0).water(0, 40, 1.0f, 0));
    const auto map = fixture.load(LegacyMapWriter(KRMapType::Small));
    KRTerrainRendererOptions options;
    options.basePath = fixture.folder.path().string();
    TerrainRenderer renderer(fixture.device, map, fixture.resources, options);
    const auto state = fixture.device.last("Terrain underwater state");
    ASSERT_TRUE(state);

    map->setWaterIndexAt(30, 30, 1);
    renderer.rebuildWater();
    EXPECT_FLOAT_EQ(state->writes.back().floats()[(30 + 30 * kSide) * 3], 160.0f);
    EXPECT_FLOAT_EQ(renderer.getHighestWaterLevelAt(30 * 16 + 8, 30 * 16 + 8), 160.0f);

    const std::size_t writes = state->writes.size();
    testing::internal::CaptureStdout();
    renderer.updateUnderwaterStateTexture(std::vector<float>(12, 1.0f));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(state->writes.size(), writes) << "the old state stays";
    EXPECT_NE(log.find("[TerrainRenderer] underwater state rebuild has 12 floats, expected 196608; kept the old state"),
              std::string::npos)
        << log;
}

// ---- the water surface program's uniforms ----

struct WaterUniformsTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    std::unique_ptr<TerrainRenderer> renderer;

    // The water sources, a day sky and the fog noise and flow images, so every sampler has a texture.
    void SetUp() override
    {
        const std::string runtime = fixture.runtimeWithWaterSources();
        const auto particles = fixture.folder / "game" / "images" / "particles";
        std::filesystem::create_directories(particles);
        for (const char* image : {"fog_noise.png", "fog_flow.png"}) {
            std::filesystem::copy_file(std::filesystem::path(KR_RUNTIME_FOLDER) / "game" / "images" / "particles" / image,
                                       particles / image);
        }
        fixture.loadResources(LegacyRscWriter(4).texture(0x7C00).skyTexel(1, 0x4210).water(0, 25, 1.0f, 0));
        KRTerrainRendererOptions options;
        options.basePath = runtime;
        renderer = std::make_unique<TerrainRenderer>(
            fixture.device, fixture.load(LegacyMapWriter(KRMapType::Small).water(4, 4, 0)), fixture.resources, options);
        ASSERT_NE(renderer->programs().waterSurface, nullptr);
    }
    krtest::RecordingProgram& program() const
    {
        return static_cast<krtest::RecordingProgram&>(*renderer->programs().waterSurface->program);
    }
    // The calls from the mark on: uniform names, or the textures bound by name.
    std::vector<std::string> since(std::size_t mark, bool textures) const
    {
        std::vector<std::string> names;
        for (std::size_t i = mark; i < program().calls.size(); ++i) {
            if ((program().calls[i].what == "texture") == textures) names.push_back(program().calls[i].name);
        }
        return names;
    }
    std::unique_ptr<KRRhiTexture> texture(const char* label)
    {
        KRRhiTextureDesc desc;
        desc.width = desc.height = 4;
        return fixture.device.createTexture(desc, label);
    }
};

TEST_F(WaterUniformsTest, SurfaceUniformsGoInTheirOrderAndEverySamplerHasItsOwnUnit)
{
    const auto colour = texture("scene colour"), depth = texture("scene depth"), shadow = texture("sun shadow");
    renderer->sceneColorTex = colour.get();
    renderer->sceneDepthTex = depth.get();
    renderer->sunShadowMap = shadow.get();
    const std::size_t mark = program().calls.size();
    renderer->bindWaterSurfaceUniforms(renderer->programs().waterSurface.get(), nullptr, glm::mat4(1.0f));

    const std::vector<std::string> names = since(mark, false);
    const std::vector<std::string> leading = {
        "time", "tileWidth", "oceanBorders", "deathFocusPos", "deathFocusStrength", "basic_texture", "skyTexture",
        "cloudShadowStrength", "heightmapTexture", "hasHeightmap", "shoreDistanceTexture", "reflectionTexture",
        "hasReflection", "reflectionVP", "hasEnvCubemap", "reflectionBlend", "reflectionIsUnderside", "reflectionLodBias",
        "waterDebugMode", "hasSSR", "hasRefraction", "hasSceneDepth", "sceneColorTex", "sceneDepthTex", "hasFlowMap"};
    ASSERT_GE(names.size(), leading.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + leading.size()), leading);
    const std::vector<std::string> trailing = {
        "enableShadows", "shadowMap", "lightSpaceMatrix", "shadowDepthRange", "rayLightDirection", "rayReflections",
        "enableDynamicShadows", "dynamicShadowMap", "creatureShadowMap", "enableCreatureShadows", "enableFlashlight",
        "flashlightShadowMap", "envCubemap", "envCubemapPrev", "flowMapTexture", "surfaceMaterialTex",
        "hasSurfaceMaterials", "surfaceMaterialSlot"};
    const auto shadows = std::find(names.begin(), names.end(), "enableShadows");
    EXPECT_EQ(std::vector<std::string>(shadows, names.end()), trailing);

    const auto bound = since(mark, true);
    EXPECT_NE(std::find(bound.begin(), bound.end(), "fogNoiseTexture"), bound.end()) << "the fog noise is bound too";
    EXPECT_EQ(program().sharedSamplerUnits(mark), std::vector<std::string>{});
    const std::vector<float> slots = program().last("surfaceMaterialSlot");
    ASSERT_EQ(slots.size(), 128u);
    const auto table = fixture.resources->terrainTextures().surfaceMaterials().slots();
    ASSERT_LT(table.size(), 128u);
    for (std::size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(slots[i], i < table.size() ? float(table[i]) : -1.0f) << i;
    }
    EXPECT_EQ(program().last("sceneDepthTex"), std::vector<float>{float(TerrainRenderer::waterSceneDepthUnit)});
}

// The fog map keeps unit 5, where the flashlight's shadow map of the water would go too.
TEST_F(WaterUniformsTest, TheFlashlightShadowMapHasAUnitOfItsOwnBesideTheFogMap)
{
    ASSERT_NE(renderer->fog().fogMap(), nullptr);
    KRShadowManager manager;
    manager.flashlightMap.texture = texture("torch shadow");
    manager.flashlightBrightness = 2.0f;
    manager.flashlightConeAngle = 90.0f;
    struct Case {
        bool flashlight;
        float flashlightUnit;
    };
    for (const Case c : {Case{false, 3.0f}, Case{true, float(TerrainRenderer::waterFlashlightShadowUnit)}}) {
        SCOPED_TRACE(c.flashlight);
        renderer->appearance().setFlashlightEnabled(c.flashlight, &manager);
        const std::size_t mark = program().calls.size();
        renderer->bindWaterSurfaceUniforms(renderer->programs().waterSurface.get(), nullptr, glm::mat4(1.0f));
        EXPECT_EQ(program().last("enableFlashlight"), std::vector<float>{c.flashlight ? 1.0f : 0.0f});
        EXPECT_EQ(program().last("flashlightShadowMap"), std::vector<float>{c.flashlightUnit});
        EXPECT_EQ(program().last("fogMapTexture"), std::vector<float>{5.0f});
        EXPECT_EQ(program().sharedSamplerUnits(mark), std::vector<std::string>{});
        const auto bound = since(mark, true);
        EXPECT_EQ(std::count(bound.begin(), bound.end(), "flashlightShadowMap"), c.flashlight ? 1 : 0);
    }
    EXPECT_EQ(program().boundTexture("flashlightShadowMap"), manager.flashlightMap.texture.get());
    EXPECT_EQ(program().last("flashlightBrightness"), std::vector<float>{2.0f});
    EXPECT_FLOAT_EQ(program().last("flashlightConeAngle").at(0), 3.14159f / 2.0f) << "degrees to radians";
    renderer->appearance().setFlashlightEnabled(false, nullptr);
}

TEST_F(WaterUniformsTest, WithoutAReflectionOrRefractionTheSkyStandsInForTheirSamplers)
{
    const auto depth = texture("scene depth");
    renderer->sceneDepthTex = depth.get();
    renderer->bindWaterSurfaceUniforms(renderer->programs().waterSurface.get(), nullptr, glm::mat4(1.0f));
    EXPECT_EQ(program().last("hasReflection"), std::vector<float>{0.0f});
    EXPECT_EQ(program().last("hasRefraction"), std::vector<float>{0.0f}) << "no colour snapshot";
    EXPECT_EQ(program().last("hasSceneDepth"), std::vector<float>{1.0f});
    KRRhiTexture* sky = fixture.resources->getDaySky()->image().albedo();
    EXPECT_EQ(program().boundTexture("reflectionTexture"), sky);
    EXPECT_EQ(program().boundTexture("sceneColorTex"), sky);
    EXPECT_EQ(program().boundTexture("sceneDepthTex"), depth.get());
    EXPECT_EQ(program().boundTexture("dynamicShadowMap"), sky) << "every shadow sampler falls back to the sky";
    EXPECT_EQ(program().boundTexture("creatureShadowMap"), sky);
}

TEST(WaterSwitches, ReadTheDebugModeAndTheRefractionSwitchFromTheirValues)
{
    struct Case {
        const char* value;
        int mode;
        bool refraction;
    };
    for (const Case c : {Case{nullptr, 0, false}, Case{"", 0, false}, Case{"1", 1, true}, Case{"10", 10, true},
                         Case{"6 please", 6, false}, Case{"true", 0, false}, Case{"0", 0, false}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        EXPECT_EQ(KRWaterSwitches::debugModeFrom(c.value), c.mode);
        EXPECT_EQ(KRWaterSwitches::refractionFrom(c.value), c.refraction);
    }
}

TEST_F(WaterUniformsTest, TheMainViewDrawsTheSurfaceInViewBlendedAndPulledForwardAndTheEditorItsOwnProgram)
{
    // Looking straight down at the pond at (4, 4).
    const glm::mat4 view = glm::lookAt(glm::vec3(72, 1000, 72), glm::vec3(72, 0, 72), glm::vec3(0, 0, -1));
    renderer->frameMVP = glm::ortho(-60.0f, 60.0f, -60.0f, 60.0f, 1.0f, 2000.0f) * view;
    struct Case {
        bool editor;
        ShaderProgram* program;
        TerrainRenderer::WaterDraw state;
    };
    for (const Case c : {Case{false, renderer->programs().waterSurface.get(), TerrainRenderer::WaterDraw::Surface},
                         Case{true, renderer->programs().waterEditor.get(), TerrainRenderer::WaterDraw::Editor}}) {
        SCOPED_TRACE(c.editor);
        renderer->editorMode = c.editor;
        const std::size_t before = fixture.device.draws.size();
        renderer->RenderWater();
        ASSERT_EQ(fixture.device.draws.size() - before, 1u);
        const auto& draw = fixture.device.draws[before];
        EXPECT_EQ(draw.pipeline.program, c.program->program.get());
        const auto& drawn = static_cast<krtest::RecordingProgram&>(*c.program->program);
        const float level = renderer->instancedWater()->entities().front().level;
        EXPECT_EQ(drawn.last("waterLevel"), std::vector<float>{level}) << "the body's own uniforms before its draw";
        EXPECT_EQ(drawn.last("waterFogColor").size(), 3u);
        EXPECT_EQ(drawn.last("entityIndex"), std::vector<float>{0.0f});
        EXPECT_EQ(draw.instanceCount, 4);
        EXPECT_TRUE(draw.pipeline.fixedFunction == TerrainRenderer::waterState(c.state));
    }
    const KRRhiFixedFunction surface = TerrainRenderer::waterState(TerrainRenderer::WaterDraw::Surface);
    EXPECT_TRUE(surface.blend && surface.depth.write && surface.cull == 0);
    EXPECT_EQ(surface.dstColor, KRRhiBlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(std::pair(surface.depthBias, surface.slopeBias), std::pair(-1.0f, -1.0f));
    const KRRhiFixedFunction editor = TerrainRenderer::waterState(TerrainRenderer::WaterDraw::Editor);
    EXPECT_EQ(std::pair(editor.depthBias, editor.slopeBias), std::pair(0.0f, 0.0f));
    EXPECT_FALSE(TerrainRenderer::waterState(TerrainRenderer::WaterDraw::EdgeSkirt).depth.write);
    EXPECT_FALSE(TerrainRenderer::waterState(TerrainRenderer::WaterDraw::Rays).blend);

    renderer->editorMode = false;
    renderer->frameMVP = glm::ortho(-60.0f, 60.0f, -60.0f, 60.0f, 1.0f, 2000.0f) *
                         glm::lookAt(glm::vec3(3000, 1000, 3000), glm::vec3(3000, 0, 3000), glm::vec3(0, 0, -1));
    const std::size_t before = fixture.device.draws.size();
    renderer->RenderWater();
    EXPECT_EQ(fixture.device.draws.size(), before) << "no water in view";
}

} // namespace
