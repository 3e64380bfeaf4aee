// The steering terrain query over generated legacy maps.
#include "SteeringFixtureMaps.h"

#include "ai/TerrainQueryImpl.h"
#include "legacy/assets/V2MapFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using krtest::makeSteeringMap;
using krtest::SteeringTerrain;

ai::TerrainQueryImpl queryOver(SteeringTerrain terrain)
{
    const krtest::SteeringMap fixture = makeSteeringMap(terrain);
    return ai::TerrainQueryImpl(fixture.map, fixture.rsc);
}

TEST(TerrainQueryImpl, WorldToTileTruncatesTowardZero)
{
    const ai::TerrainQueryImpl terrain = queryOver(SteeringTerrain::Flat);
    struct Case {
        float x, z;
        int tileX, tileZ;
        bool valid;
    };
    const Case cases[] = {
        {-1.0f, 5.0f, 0, 0, true},          {-15.9f, -15.9f, 0, 0, true}, {-16.0f, 5.0f, -1, 0, false},
        {17.0f, 33.0f, 1, 2, true},         {4095.9f, 0.0f, 255, 0, true}, {4096.0f, 0.0f, 256, 0, false},
    };
    for (const Case& c : cases) {
        int tileX = 99, tileZ = 99;
        terrain.worldToTile(c.x, c.z, tileX, tileZ);
        EXPECT_EQ(tileX, c.tileX) << c.x;
        EXPECT_EQ(tileZ, c.tileZ) << c.z;
        EXPECT_EQ(terrain.isValidPosition(c.x, c.z), c.valid) << c.x << ", " << c.z;
    }
    float x = 0.0f, z = 0.0f;
    terrain.tileToWorld(3, 7, x, z);
    EXPECT_FLOAT_EQ(x, 56.0f);
    EXPECT_FLOAT_EQ(z, 120.0f);
}

TEST(TerrainQueryImpl, WaterQueriesOverDryGroundAndBothHalvesOfTheLake)
{
    const ai::TerrainQueryImpl terrain = queryOver(SteeringTerrain::Lake);
    struct Case {
        float tileX, tileZ;
        bool water;
        float depth;
    };
    const Case cases[] = {{50.5f, 50.5f, false, 0.0f}, {70.5f, 70.5f, true, krtest::kDeepWater},
                          {90.5f, 70.5f, true, krtest::kShallowWater}};
    for (const Case& c : cases) {
        const float x = c.tileX * 16.0f, z = c.tileZ * 16.0f;
        EXPECT_EQ(terrain.isWaterAt(x, z), c.water) << c.tileX;
        EXPECT_FLOAT_EQ(terrain.getWaterDepthAt(x, z), c.depth) << c.tileX;
    }
    EXPECT_FLOAT_EQ(terrain.getWaterHeightAt(50.5f * 16.0f, 50.5f * 16.0f), -1.0f);
}

TEST(TerrainQueryImpl, NeighbourhoodSearchesCompareSteepnessInclusivelyAndDepthStrictly)
{
    const ai::TerrainQueryImpl ramp = queryOver(SteeringTerrain::Ramp);
    EXPECT_TRUE(ramp.isNearSteepSlope(98, 50, 2, krtest::kRampTableAngle));
    EXPECT_FALSE(ramp.isNearSteepSlope(98, 50, 1, krtest::kRampTableAngle));
    EXPECT_FALSE(ramp.isNearSteepSlope(98, 50, 2, krtest::kRampTableAngle + 0.1f));
    EXPECT_FALSE(ramp.isNearSteepSlope(98, 50, -1, 0.0f));

    const ai::TerrainQueryImpl lake = queryOver(SteeringTerrain::Lake);
    struct Case {
        int tileX, tileZ, radius;
        float minDepth;
        bool near;
    };
    const Case cases[] = {
        {58, 70, 2, krtest::kDeepWater, false},           {58, 70, 2, krtest::kDeepWater - 0.1f, true},
        {58, 70, 1, 0.0f, false},                          {58, 70, 2, 0.0f, true},
        {85, 58, 2, krtest::kShallowWater, false},         {85, 58, 2, krtest::kShallowWater - 0.1f, true},
        {58, 70, -1, 0.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lake.isNearDeepWater(c.tileX, c.tileZ, c.radius, c.minDepth), c.near)
            << c.tileX << "," << c.tileZ << " r " << c.radius << " depth " << c.minDepth;
    }
    EXPECT_TRUE(lake.isNearWater(58, 70, 2));
    EXPECT_FALSE(lake.isNearWater(58, 70, 1));
}

TEST(TerrainQueryImpl, SlidingDirectionPointsDownhillAndVanishesOnFlatGround)
{
    const ai::TerrainQueryImpl ramp = queryOver(SteeringTerrain::Ramp);
    const glm::vec3 down = ramp.computeSlidingDirection(110.5f, 50.5f);
    EXPECT_NEAR(down.x, -1.0f, 1e-5f);
    EXPECT_NEAR(down.z, 0.0f, 1e-5f);
    EXPECT_EQ(down.y, 0.0f);
    EXPECT_EQ(ramp.computeSlidingDirection(50.5f, 50.5f), glm::vec3(0.0f));
    EXPECT_EQ(ramp.getSlopeDirectionAt(110.5f * 16.0f, 50.5f * 16.0f), down);
    const float rampAngle = std::atan(20.0f / 16.0f) * 57.29578f;
    EXPECT_NEAR(ramp.computeMultiPointSlope(110.5f * 16.0f, 50.5f * 16.0f, 8.0f), rampAngle, 0.01f);
    // Heights sit at tile centres, so the ramp begins at x 1608: beside its foot only the samples
    // that reach it are steep, and the direction is theirs.
    EXPECT_NEAR(ramp.computeMultiPointSlope(1604.0f, 800.0f, 8.0f), rampAngle, 0.01f);
    EXPECT_NEAR(ramp.computeMultiPointSlidingDirection(1604.0f, 800.0f, 8.0f).x, -1.0f, 1e-5f);
    EXPECT_EQ(ramp.computeMultiPointSlope(800.0f, 800.0f, 8.0f), 0.0f);
}

TEST(TerrainQueryImpl, HazardRingsReportTheCentreOfTheWaterTheyCross)
{
    const ai::TerrainQueryImpl lake = queryOver(SteeringTerrain::Lake);
    glm::vec3 hazard(-7.0f);
    int found = -1;
    // 20 units west of the deep shore: three outer points (east, north-east, south-east) reach it.
    ASSERT_TRUE(lake.sampleHazards(940.0f, 1280.0f, 2.0f, true, hazard, found, 8.75f));
    EXPECT_EQ(found, 1);
    const float diagonal = 32.0f * std::cos(0.7853982f);
    EXPECT_NEAR(hazard.x, (972.0f + 2.0f * (940.0f + diagonal)) / 3.0f, 1e-3f);
    EXPECT_NEAR(hazard.z, 1280.0f, 1e-3f);
    EXPECT_EQ(hazard.y, 0.0f);

    EXPECT_FALSE(lake.sampleHazards(940.0f, 1280.0f, 2.0f, false, hazard, found, 0.0f));
    EXPECT_EQ(found, 0);
    // Beside the shallow half: 8 units of water count only without a depth floor above 8.
    EXPECT_FALSE(lake.sampleHazards(1620.0f, 1280.0f, 2.0f, true, hazard, found, 8.75f));
    EXPECT_TRUE(lake.sampleHazards(1620.0f, 1280.0f, 2.0f, true, hazard, found, 0.0f));
    // Close to the shore the inner ring (double weight) joins in and pulls the centre nearer.
    ASSERT_TRUE(lake.sampleHazards(955.0f, 1280.0f, 2.0f, true, hazard, found, 8.75f));
    EXPECT_LT(hazard.x, 955.0f + 32.0f);
    EXPECT_GT(hazard.x, 960.0f);
}

TEST(TerrainQueryImpl, ObjectsAndTheirHeightsCollide)
{
    const ai::TerrainQueryImpl wall = queryOver(SteeringTerrain::LeafyWall);
    struct Case {
        float x, z, y;
        bool collides;
    };
    // The object of cell (20, 128) covers x 328 … 344, z 2056 … 2072 up to 24 above the ground.
    const Case cases[] = {{336.0f, 2064.0f, 140.0f, true},  {336.0f, 2064.0f, 160.0f, false},
                          {352.0f, 2064.0f, 140.0f, false}, {-400.0f, 2064.0f, 0.0f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(wall.hasCollisionAt(c.x, c.z, c.y), c.collides) << c.x << " y " << c.y;
    }
}

TEST(TerrainQueryImpl, WithoutAMapEveryQueryGivesItsNeutralAnswer)
{
    const ai::TerrainQueryImpl none(nullptr, nullptr);
    EXPECT_EQ(none.getHeightAt(10, 10), 0.0f);
    EXPECT_EQ(none.getWaterHeightAt(10, 10), -1.0f);
    EXPECT_EQ(none.getSlopeAngleAt(10, 10), 0.0f);
    EXPECT_EQ(none.getSlopeDirectionAt(10, 10), glm::vec3(0.0f));
    EXPECT_FALSE(none.isWaterAt(10, 10));
    EXPECT_FALSE(none.isValidPosition(10, 10));
    EXPECT_FALSE(none.hasCollisionAt(10, 10, 0));
    EXPECT_EQ(none.getTileLength(), 16.0f);
    EXPECT_EQ(none.getMapWidth(), 256);
    EXPECT_FALSE(none.isNearWater(1, 1, 3));
    glm::vec3 hazard(0.0f);
    int found = 5;
    EXPECT_FALSE(none.sampleHazards(10, 10, 2, true, hazard, found, 0));
    EXPECT_EQ(found, 0);
    int tileX = 0, tileZ = 0;
    none.worldToTile(-3.0f, 40.0f, tileX, tileZ);
    EXPECT_EQ(tileX, 0);
    EXPECT_EQ(tileZ, 2);
}

TEST(TerrainQueryImpl, ReadsFromEightThreadsChangeNothing)
{
    const ai::TerrainQueryImpl lake = queryOver(SteeringTerrain::Lake);
    const auto sweep = [&lake] {
        double sum = 0.0;
        for (float x = 800.0f; x < 1700.0f; x += 7.0f) {
            glm::vec3 hazard(0.0f);
            int found = 0;
            lake.sampleHazards(x, 1200.0f, 2.0f, true, hazard, found, 0.0f);
            sum += hazard.x + lake.getWaterDepthAt(x, 1200.0f) + lake.computeMultiPointSlope(x, 1200.0f, 8.0f);
        }
        return sum;
    };
    const double serial = sweep();
    std::vector<double> results(8, 0.0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = sweep(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const double r : results) {
        EXPECT_EQ(r, serial);
    }
}

} // namespace
