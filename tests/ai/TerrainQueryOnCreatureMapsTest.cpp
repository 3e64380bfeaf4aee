// The steering's terrain and sensory queries on the creature test world's maps, and their neutral
// answers without a map.
#include "ai/SensoryQueryImpl.h"
#include "ai/TerrainQueryImpl.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/CreatureTestWorld.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using krtest::CreatureTestWorld;
using QueryMap = CreatureTestWorld::Map;

// One of the test world's maps with its resource file.
class QueryWorld {
public:
    explicit QueryWorld(QueryMap which) : world(folder.path())
    {
        KRTexture::setDevice(&device);
        const auto path = world.writeMap(which);
        testing::internal::CaptureStdout();
        resources = std::make_shared<V2MapRscFile>(device, CreatureTestWorld::mapType(which),
                                                   CreatureTestWorld::rscPathOf(path).string(), folder.path().string());
        map = std::make_shared<V2MapFile>(CreatureTestWorld::mapType(which), path.string(), resources, false);
        testing::internal::GetCapturedStdout();
    }
    ~QueryWorld() { KRTexture::setDevice(nullptr); }

    ai::TerrainQueryImpl terrain() const { return ai::TerrainQueryImpl(map, resources); }
    ai::SensoryQueryImpl senses() const { return ai::SensoryQueryImpl(map, resources); }

    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    krtest::RecordingDevice device;
    CreatureTestWorld world;
    std::shared_ptr<V2MapRscFile> resources;
    std::shared_ptr<V2MapFile> map;
};

float queryTileCentre(int tile)
{
    return static_cast<float>(tile) * 16.0f + 8.0f;
}

} // namespace

TEST(TerrainQueryOnCreatureMaps, WithoutAMapEveryQueryAnswersNeutrally)
{
    const ai::TerrainQueryImpl terrain(nullptr, nullptr);
    EXPECT_EQ(terrain.getHeightAt(100, 100), 0.0f);
    EXPECT_EQ(terrain.getWaterHeightAt(100, 100), -1.0f);
    EXPECT_EQ(terrain.getSlopeAngleAt(100, 100), 0.0f);
    EXPECT_EQ(terrain.getInterpolatedSlopeAngle(100, 100), 0.0f);
    EXPECT_EQ(terrain.getSlopeDirectionAt(100, 100), glm::vec3(0.0f));
    EXPECT_FALSE(terrain.isWaterAt(100, 100));
    EXPECT_EQ(terrain.getWaterDepthAt(100, 100), 0.0f);
    EXPECT_FALSE(terrain.isValidPosition(100, 100));
    EXPECT_FALSE(terrain.hasCollisionAt(100, 100, 0));
    EXPECT_EQ(terrain.getTileLength(), 16.0f);
    EXPECT_EQ(terrain.getMapWidth(), 256);
    EXPECT_EQ(terrain.getMapHeight(), 256);
    EXPECT_FALSE(terrain.isNearWater(10, 10, 3));
    EXPECT_EQ(terrain.computeMultiPointSlope(100, 100, 32), 0.0f);
    glm::vec3 hazard(7.0f);
    int found = 5;
    EXPECT_FALSE(terrain.sampleHazards(100, 100, 2, true, hazard, found, 0));
    EXPECT_EQ(found, 0);
    int tileX = 0, tileZ = 0;
    terrain.worldToTile(40.0f, -20.0f, tileX, tileZ);
    EXPECT_EQ(tileX, 2);
    EXPECT_EQ(tileZ, -1);
    float x = 0, z = 0;
    terrain.tileToWorld(2, 3, x, z);
    EXPECT_EQ(x, 40.0f);
    EXPECT_EQ(z, 56.0f);

    const ai::SensoryQueryImpl senses(nullptr, nullptr);
    EXPECT_TRUE(senses.hasLineOfSight({0, 0, 0}, {500, 0, 500}));
    EXPECT_EQ(senses.getCoverFactorAt({1, 2, 3}), 0.0f);
    EXPECT_FALSE(senses.isInVegetation({1, 2, 3}));
    EXPECT_EQ(senses.getLightLevelAt({1, 2, 3}), 1.0f);
}

TEST(TerrainQueryOnCreatureMaps, TilesTruncateAndWaterIsFoundByTileAndNeighbourhood)
{
    const QueryWorld lake(QueryMap::Water);
    const ai::TerrainQueryImpl terrain = lake.terrain();
    const int edge = CreatureTestWorld::kLakeMin;
    const struct {
        float x, z;
        bool valid;
    } positions[] = {{-1.0f, 5.0f, true}, {-16.0f, 5.0f, false}, {4095.0f, 4095.0f, true}, {4096.0f, 5.0f, false}};
    for (const auto& row : positions) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.z);
        EXPECT_EQ(terrain.isValidPosition(row.x, row.z), row.valid);
    }

    const float wet = queryTileCentre(edge + 4), dry = queryTileCentre(edge - 4);
    EXPECT_TRUE(terrain.isWaterAt(wet, wet));
    EXPECT_GT(terrain.getWaterDepthAt(wet, wet), 0.0f);
    EXPECT_EQ(terrain.getWaterHeightAt(wet, wet), lake.map->getWaterHeightAt(edge + 4, edge + 4));
    EXPECT_FALSE(terrain.isWaterAt(dry, dry));
    EXPECT_EQ(terrain.getWaterHeightAt(dry, dry), -1.0f);
    EXPECT_EQ(terrain.getWaterDepthAt(dry, dry), 0.0f);

    const float depth = lake.map->getWaterDepth(edge, edge, lake.resources.get());
    const struct {
        int tile, radius;
        float minDepth;
        bool water, deep;
    } near[] = {{edge - 1, 1, 0.0f, true, true},         {edge - 1, 0, 0.0f, false, false},
                {edge - 1, -1, 0.0f, false, false},      {edge - 1, 1, depth - 0.5f, true, true},
                {edge - 1, 1, depth + 1000.0f, true, false}, {edge - 3, 1, 0.0f, false, false}};
    for (const auto& row : near) {
        SCOPED_TRACE(testing::Message() << "tile " << row.tile << " radius " << row.radius << " deeper than "
                                        << row.minDepth);
        EXPECT_EQ(terrain.isNearWater(row.tile, row.tile, row.radius), row.water);
        EXPECT_EQ(terrain.isNearDeepWater(row.tile, row.tile, row.radius, row.minDepth), row.deep);
    }
}

TEST(TerrainQueryOnCreatureMaps, HazardsAreTheWeightedCentreOfTheWetSamples)
{
    const QueryWorld lake(QueryMap::Water);
    const ai::TerrainQueryImpl terrain = lake.terrain();
    // Standing 20 units west of the lake, looking 4 tiles out: wet are the outer samples at 0 and
    // +-45 degrees (weight 1) and the inner ones at +-22.5 degrees (weight 2).
    const float x = static_cast<float>(CreatureTestWorld::kLakeMin) * 16.0f - 20.0f;
    const float z = queryTileCentre(128);
    glm::vec3 hazard(0.0f);
    int found = 0;
    ASSERT_TRUE(terrain.sampleHazards(x, z, 4.0f, true, hazard, found, 0.0f));
    EXPECT_EQ(found, 1);
    const float outerDiagonal = 64.0f * std::cos(0.7853982f), innerNear = 32.0f * std::cos(0.3926991f);
    EXPECT_NEAR(hazard.x, x + (64.0f + 2.0f * outerDiagonal + 4.0f * innerNear) / 7.0f, 1e-2f);
    EXPECT_NEAR(hazard.z, z, 1e-2f);
    EXPECT_EQ(hazard.y, 0.0f);
    EXPECT_FALSE(terrain.sampleHazards(x, z, 4.0f, false, hazard, found, 0.0f));
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(terrain.sampleHazards(x, z, 4.0f, true, hazard, found, 1e6f)) << "no water that deep";
}

TEST(TerrainQueryOnCreatureMaps, SlopesPointDownhillAndSteepGroundIsFoundInclusively)
{
    const QueryWorld slopes(QueryMap::Slopes);
    const ai::TerrainQueryImpl terrain = slopes.terrain();
    int step = 0;   // a column of the gentle slope whose eastern neighbour is a step higher
    while (step < CreatureTestWorld::kGentleSlopeEnd &&
           !(slopes.map->getHeightAt(step + 1 + 128 * 256) > slopes.map->getHeightAt(step + 128 * 256)))
        ++step;
    ASSERT_LT(step, CreatureTestWorld::kGentleSlopeEnd);
    const glm::vec3 gentle = terrain.getSlopeDirectionAt(queryTileCentre(step), queryTileCentre(128));
    EXPECT_NEAR(gentle.x, -1.0f, 1e-4f) << "the gentle slope rises toward +x";
    EXPECT_NEAR(gentle.z, 0.0f, 1e-4f);
    EXPECT_EQ(terrain.getSlopeDirectionAt(queryTileCentre(140), queryTileCentre(128)), glm::vec3(0.0f)) << "flat between";
    const glm::vec3 cliff = terrain.computeMultiPointSlidingDirection(queryTileCentre(156), queryTileCentre(128), 64.0f);
    EXPECT_NEAR(cliff.x, -1.0f, 1e-4f);
    EXPECT_GE(terrain.computeMultiPointSlope(queryTileCentre(156), queryTileCentre(128), 64.0f),
              terrain.getInterpolatedSlopeAngle(queryTileCentre(156), queryTileCentre(128)));

    const int cliffTile = CreatureTestWorld::kCliffStart + 2;
    const float steep = slopes.map->getGroundAngleAt(cliffTile, 128);
    EXPECT_EQ(terrain.getSlopeAngleAt(queryTileCentre(cliffTile), queryTileCentre(128)), steep);
    EXPECT_TRUE(terrain.isNearSteepSlope(cliffTile - 1, 128, 1, steep)) << "an angle equal to the limit counts";
    EXPECT_FALSE(terrain.isNearSteepSlope(cliffTile - 1, 128, 1, 90.01f));
}

TEST(TerrainQueryOnCreatureMaps, NoWayTilesCollideAndSightLinesMeetTheCliff)
{
    const QueryWorld blocked(QueryMap::NoWayAndBlocked);
    const ai::TerrainQueryImpl terrain = blocked.terrain();
    EXPECT_TRUE(terrain.hasCollisionAt(queryTileCentre(CreatureTestWorld::kNoWayColumn), queryTileCentre(100), 1e6f));
    EXPECT_FALSE(terrain.hasCollisionAt(queryTileCentre(20), queryTileCentre(20), 0.0f));

    const QueryWorld slopes(QueryMap::Slopes);
    const ai::SensoryQueryImpl senses = slopes.senses();
    const auto ground = [&](int column) { return slopes.map->getInterpolatedGroundHeight(queryTileCentre(column), queryTileCentre(128)); };
    const glm::vec3 below(queryTileCentre(140), ground(140) + 5.0f, queryTileCentre(128));
    const glm::vec3 beyond(queryTileCentre(200), ground(200) + 5.0f, queryTileCentre(128));
    ASSERT_GT(ground(200), ground(140) + 100.0f);
    EXPECT_FALSE(senses.hasLineOfSight(below, beyond + glm::vec3(0.0f, -ground(200) + ground(140), 0.0f)))
        << "the cliff rises between two points at the foot's height";
    EXPECT_TRUE(senses.hasLineOfSight(below + glm::vec3(0.0f, 5000.0f, 0.0f), beyond + glm::vec3(0.0f, 5000.0f, 0.0f)));
    EXPECT_TRUE(senses.hasLineOfSight(glm::vec3(queryTileCentre(170), -1000.0f, 0.0f), glm::vec3(queryTileCentre(170) + 0.5f, -1000.0f, 0.0f)))
        << "shorter than one unit is always clear";
}
