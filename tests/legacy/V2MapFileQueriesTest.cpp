#include "MapFixture.h"

#include <glm/geometric.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using krtest::LegacyMapWriter;
using krtest::MapFixture;
using testing::HasSubstr;

namespace {

using krtest::kSmallMap;
using krtest::kSmallMapSide;

// The height of the plane through three points (x, h, z) at (x, z).
float planeHeight(glm::vec3 a, glm::vec3 b, glm::vec3 c, float x, float z)
{
    const glm::vec3 n = glm::cross(b - a, c - a);
    return a.y - (n.x * (x - a.x) + n.z * (z - a.z)) / n.y;
}

} // namespace

TEST(V2MapFileHeights, OutsideTheGridLogsAndAnswersMinusOne)
{
    MapFixture fixture;
    const auto map = fixture.load(LegacyMapWriter(kSmallMap).fillHeight(3), kSmallMap);
    testing::internal::CaptureStdout();
    EXPECT_EQ(map->getHeightAt(-1), -1.0f);
    EXPECT_EQ(map->getHeightAt(kSmallMapSide * kSmallMapSide), -1.0f);
    EXPECT_EQ(map->getTerrainHeightAt(kSmallMapSide * kSmallMapSide), -1.0f);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("OOB height requested for heightmap! Returning -1"));
    EXPECT_THAT(log, HasSubstr("OOB terrain height requested! Returning -1"));
    EXPECT_EQ(map->getRawHeightAt(-1), 0);
    EXPECT_EQ(map->getRawHeightAt(kSmallMapSide * kSmallMapSide), 0);
    EXPECT_EQ(map->getHeightAt(5), 12.0f);
}

TEST(V2MapFileHeights, FirstGameGroundIsLandOrTwiceTheWaterLevel)
{
    MapFixture fixture;
    LegacyMapWriter writer(KRMapType::V1);
    writer.height(4, 4, 10).height(5, 4, 10).texture(5, 4, 0, 7).waterLevel(5, 4, 30);
    const auto map = fixture.load(writer, KRMapType::V1);
    EXPECT_EQ(map->getHeightAt(4 + 4 * 512), 116.0f);
    // A texture-only water tile gets a shallow bed: level byte = height + 46.
    EXPECT_EQ(map->getHeightAt(5 + 4 * 512), 2.0f * 56);
    EXPECT_EQ(map->getTerrainHeightAt(4 + 4 * 512), 2.0f * 255);
}

// The interpolated ground lies on the tile's triangle, split along one diagonal or the other.
TEST(V2MapFileHeights, InterpolationLiesOnTheTrianglesOfTheTile)
{
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "rotated" : "plain");
        MapFixture fixture;
        LegacyMapWriter writer(kSmallMap);
        writer.height(10, 20, 10).height(11, 20, 30).height(10, 21, 50).height(11, 21, 20);
        if (rotated) {
            writer.flags(10, 20, 0x10);
        }
        const auto map = fixture.load(writer, kSmallMap);
        const float x0 = 10 * 16 + 8, z0 = 20 * 16 + 8;
        const glm::vec3 p00(x0, 40, z0), p10(x0 + 16, 120, z0), p01(x0, 200, z0 + 16), p11(x0 + 16, 80, z0 + 16);
        const float samples[][2] = {{0.1f, 0.2f}, {0.8f, 0.1f}, {0.3f, 0.9f}, {0.9f, 0.7f}, {0.5f, 0.45f}};
        for (const auto& s : samples) {
            const float x = x0 + 16 * s[0], z = z0 + 16 * s[1];
            float expected;
            if (!rotated) {
                expected = s[1] < s[0] ? planeHeight(p00, p10, p11, x, z) : planeHeight(p00, p11, p01, x, z);
            } else {
                expected = s[1] < 1 - s[0] ? planeHeight(p00, p10, p01, x, z) : planeHeight(p10, p11, p01, x, z);
            }
            EXPECT_NEAR(map->getInterpolatedGroundHeight(x, z), expected, 1e-3f) << s[0] << "," << s[1];
            const glm::vec3 normal = map->getExactFaceNormalAt(x, z);
            EXPECT_NEAR(glm::length(normal), 1.0f, 1e-5f);
            EXPECT_GT(normal.y, 0.0f);
            // The normal is perpendicular to the surface: a small step along it stays on the plane.
            const float step = 0.01f;
            const float slopeX = (map->getInterpolatedGroundHeight(x + step, z) - map->getInterpolatedGroundHeight(x - step, z)) / (2 * step);
            EXPECT_NEAR(-normal.x / normal.y, slopeX, 1e-2f);
        }
    }
}

TEST(V2MapFileHeights, OutsideTheMapExtrapolatesFromTheEdgeCell)
{
    MapFixture fixture;
    LegacyMapWriter writer(kSmallMap);
    writer.height(0, 0, 10).height(1, 0, 20).height(0, 1, 10).height(1, 1, 20);
    const auto map = fixture.load(writer, kSmallMap);
    // Slope of 40 height units per tile along x; one tile left of the first cell centre gives 40 - 40.
    EXPECT_NEAR(map->getInterpolatedGroundHeight(8 - 16, 8), 0.0f, 1e-3f);
    EXPECT_NEAR(map->getInterpolatedGroundHeight(8, 8), 40.0f, 1e-3f);
}

TEST(V2MapFileWater, BorderWaterReachesTheMarginOnly)
{
    MapFixture fixture;
    const auto map = fixture.load(LegacyMapWriter(kSmallMap), kSmallMap);
    EXPECT_FALSE(map->hasWaterAt(-256, 5));
    EXPECT_EQ(map->getWaterHeightAt(-256, 5), -1.0f);
    map->borderWaterLevel = 20.0f;
    EXPECT_TRUE(map->hasWaterAt(-256, 5));
    EXPECT_EQ(map->getWaterHeightAt(-256, 5), 20.0f);
    EXPECT_FALSE(map->hasWaterAt(-257, 5));
    EXPECT_EQ(map->getWaterHeightAt(-257, 5), -1.0f);
    EXPECT_TRUE(map->hasWaterAt(kSmallMapSide + 255, 5));
    EXPECT_FALSE(map->hasWaterAt(kSmallMapSide + 256, 5));
}

TEST(V2MapFileWater, SetWaterIndexStoresClampedBodyOrRefusesTheFirstGame)
{
    MapFixture fixture;
    const auto map = fixture.load(LegacyMapWriter(kSmallMap), kSmallMap);
    map->setWaterIndexAt(3, 3, 300);
    EXPECT_EQ(map->getWaterAt(3 + 3 * kSmallMapSide), 255);
    EXPECT_TRUE(map->hasDynamicWaterAt(3, 3));
    EXPECT_TRUE(map->hasWaterAt(3, 3));
    EXPECT_FALSE(map->hasOriginalWaterAt(3, 3));
    map->setWaterIndexAt(3, 3, 0);
    EXPECT_FALSE(map->hasDynamicWaterAt(3, 3));
    EXPECT_FALSE(map->hasWaterAt(3, 3));

    const auto v1 = fixture.load(LegacyMapWriter(KRMapType::V1), KRMapType::V1, false, "V1.MAP");
    try {
        v1->setWaterIndexAt(3, 3, 1);
        ADD_FAILURE() << "a first-game map took a water index";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "setWaterIndexAt only supported for V2-format maps.");
    }
}

TEST(V2MapFileWater, DepthUsesTheBodyLevelOfTheResourceFile)
{
    MapFixture fixture;
    fixture.resources->setWaterBodies({KRWaterEntity{0, 50, 0.5f, 0}});
    LegacyMapWriter writer(kSmallMap);
    writer.height(6, 6, 40).water(6, 6, 0).height(7, 6, 40).water(7, 6, 4);
    const auto map = fixture.load(writer, kSmallMap);
    EXPECT_EQ(map->getWaterDepth(6, 6, fixture.resources.get()), 40.0f);
    EXPECT_EQ(map->getWaterDepth(7, 6, fixture.resources.get()), 10.0f);   // body beyond the list
    EXPECT_EQ(map->getWaterDepth(6, 6, nullptr), 10.0f);
    EXPECT_EQ(map->getWaterDepth(8, 6, fixture.resources.get()), 0.0f);
    EXPECT_TRUE(map->shouldFillWater(8 + 6 * kSmallMapSide, 6 + 6 * kSmallMapSide, fixture.resources.get()));
}

// The walk samples every 8 units up to 500 samples, and refines a hit by five halvings.
TEST(V2MapFileRaycast, SampleCountsAndHits)
{
    MapFixture fixture;
    const auto map = fixture.load(LegacyMapWriter(kSmallMap).fillHeight(10), kSmallMap);   // ground at 40
    struct Case {
        glm::vec3 from, to;
        float maxDistance;
        bool hit;
        int steps;
    };
    const Case cases[] = {
        {{100, 50, 100}, {100, 50, 100.0005f}, 1000, false, 0},   // shorter than 0.001
        {{100, 50, 100}, {108, 50, 100}, 1000, false, 2},         // 8 units: 2 samples
        {{100, 50, 100}, {3000, 50, 100}, 10000, false, 363},     // 2900 units: 363 samples
        {{100, 60, 100}, {100, 60, 10100}, 10000, false, 200},    // 20-unit samples leave the map at z 4100
        {{100, 500, 100}, {4000, 500, 4000}, 10000, false, 500},  // 5515 units capped at 500 samples
        {{100, 50, 100}, {100, 30, 100}, 1000, true, 2},          // straight down onto the ground
    };
    for (const Case& c : cases) {
        const V2MapFile::RaycastResult result = map->raycastTerrain(c.from, c.to, c.maxDistance);
        EXPECT_EQ(result.hit, c.hit) << c.to.x << " " << c.to.z;
        EXPECT_EQ(result.steps, c.steps) << c.to.x << " " << c.to.z;
    }
    const V2MapFile::RaycastResult down = map->raycastTerrain({100, 50, 100}, {100, 30, 100}, 1000);
    EXPECT_NEAR(down.distance, 10.0f, 10.0f / 32);
    EXPECT_EQ(down.point, glm::vec3(100, 40, 100));
    EXPECT_EQ(down.normal, glm::vec3(0, 1, 0));

    const V2MapFile::RaycastResult ten = map->raycastTerrain({100, 1000, 100}, {4000, 10, 4000}, 10000);
    EXPECT_TRUE(ten.hit);
    EXPECT_LE(ten.steps, 500);
    const V2MapFile::RaycastResult shortened = map->raycastTerrain({100, 50, 100}, {100, 30, 100}, 5);
    EXPECT_FALSE(shortened.hit);
}

TEST(V2MapFileFlags, NoWayTextureDirectionAndBrightness)
{
    MapFixture fixture;
    LegacyMapWriter writer(kSmallMap);
    writer.flags(2, 2, 0x0103).light(2, 2, 0, 77, 0);
    const auto map = fixture.load(writer, kSmallMap);
    testing::internal::CaptureStdout();
    map->setNoWayAt(2, 2, true);
    map->setNoWayAt(-1, 2, true);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[V2MapFile] setNoWayAt: xy=514 enabled=1 oldFlags=0x103 newFlags=0x123"));
    EXPECT_THAT(log, HasSubstr("out of range (size=65536)"));
    EXPECT_TRUE(map->isNoWayAt(2, 2));
    EXPECT_FALSE(map->isNoWayAt(-1, 2));
    EXPECT_EQ(map->getTextureDirectionAt(2 + 2 * kSmallMapSide), 3);
    map->setTextureDirectionAt(2 + 2 * kSmallMapSide, 6);
    EXPECT_EQ(map->getFlagsAt(2, 2), 0x0122);
    EXPECT_EQ(map->getBrightnessAt(2, 2), 77);
}

// First-game brightness runs from 0 (brightest) to 55; darker bytes read as black, not negative.
TEST(V2MapFileFlags, FirstGameBrightnessStaysInRange)
{
    MapFixture fixture;
    LegacyMapWriter writer(KRMapType::V1);
    writer.light(1, 1, 0, 0, 0).light(2, 1, 0, 55, 0).light(3, 1, 0, 200, 0).light(4, 1, 0, 11, 0);
    const auto map = fixture.load(writer, KRMapType::V1);
    EXPECT_EQ(map->getBrightnessAt(1, 1), 255);
    EXPECT_EQ(map->getBrightnessAt(2, 1), 0);
    EXPECT_EQ(map->getBrightnessAt(3, 1), 0);
    EXPECT_EQ(map->getBrightnessAt(4, 1), 204);
}

TEST(V2MapFileSound, BlendWeightsHaveUnitLength)
{
    MapFixture fixture;
    LegacyMapWriter writer(kSmallMap);
    writer.ambient(10, 10, 3).ambient(11, 10, 4);
    const auto map = fixture.load(writer, kSmallMap);
    EXPECT_EQ(map->getAmbientAudioBlendWeights(20, 20, 0), (std::map<std::uint8_t, float>{{3, 1.0f}}));
    EXPECT_TRUE(map->getAmbientAudioBlendWeights(20, 20, -1).empty());
    const auto weights = map->getAmbientAudioBlendWeights(20, 20, 2);
    float sum = 0;
    for (const auto& [id, weight] : weights) {
        sum += weight * weight;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_GT(weights.at(3), weights.at(4));
    EXPECT_GT(weights.at(0), weights.at(4));
}

TEST(V2MapFileFog, ZonesAreSharedPerHalfResolutionCellAndLethalBelowTheCeiling)
{
    MapFixture fixture;
    fixture.resources->setFogZones({RscFogZone{0, 30.0f, 0, 1, 0}, RscFogZone{0, 25.0f, 1, 1, 0}});
    LegacyMapWriter writer(kSmallMap);
    writer.fog(3, 3, 2).fog(4, 3, 1).fillHeight(5);
    const auto map = fixture.load(writer, kSmallMap);
    const V2MapRscFile* rsc = fixture.resources.get();
    // Tiles 6 and 7 share half cell 3; world 96 … 127.
    EXPECT_EQ(map->getFogIndexAt(6, 7), 1);
    EXPECT_EQ(map->getFogIndexAt(7, 6), 1);
    EXPECT_EQ(map->getFogIndexAt(8, 6), 0);
    EXPECT_EQ(map->getFogIndexAt(20, 20), -1);
    float ceiling = 0;
    EXPECT_TRUE(map->getDangerFogCeiling(rsc, 100, 127, ceiling));
    EXPECT_EQ(ceiling, 100.0f);
    EXPECT_FALSE(map->getDangerFogCeiling(rsc, 130, 100, ceiling));   // zone 0 is not lethal
    EXPECT_FALSE(map->getDangerFogCeiling(nullptr, 100, 100, ceiling));
    EXPECT_TRUE(map->isPositionInDangerFog(rsc, {100, 99, 100}));
    EXPECT_FALSE(map->isPositionInDangerFog(rsc, {100, 101, 100}));
    EXPECT_TRUE(map->hasDangerTileAt(rsc, {6, 6}));
    map->setFogZoneBounds(1, 0.0f, 10.0f);
    EXPECT_FALSE(map->hasDangerTileAt(rsc, {6, 6}));   // ground (20) above the new ceiling
    EXPECT_EQ(map->dangerFogStrength(rsc, {100, 5, 100}), 1.0f);
    map->dangerFogStrengthProvider = [](const glm::vec3&) { return 0.25f; };
    EXPECT_EQ(map->dangerFogStrength(rsc, {300, 5, 300}), 0.25f);
}

TEST(V2MapFileEdits, ClearGroundObjectsAndPlacement)
{
    MapFixture fixture;
    const auto map = fixture.load(LegacyMapWriter(kSmallMap).fillHeight(2), kSmallMap);
    map->clearGround({{3, 4}, {-1, 0}, {9, 2}});
    ASSERT_EQ(map->clearedGroundRects.size(), 1u);
    EXPECT_EQ(map->clearedGroundRects[0], (std::array<int, 4>{3, 2, 9, 4}));
    EXPECT_EQ(map->clearedGroundMask[3 + 4 * kSmallMapSide], 1);
    map->clearGround({{-5, -5}});
    EXPECT_EQ(map->clearedGroundRects.size(), 1u);

    map->setObjectAt(5, 5, 12);
    EXPECT_EQ(map->getObjectAt(5 + 5 * kSmallMapSide), 12);
    map->clearObjectAt(5, 5);
    EXPECT_EQ(map->getObjectAt(5 + 5 * kSmallMapSide), 0xFFFF);
    EXPECT_EQ(map->getObjectAt(-1), 0xFFFF);

    EXPECT_EQ(map->getPlaceGroundHeight(4, 4), 0.0f);
    map->setGroundLevelAt(4, 4, 33.0f, 0.5f);
    EXPECT_EQ(map->getPlaceGroundHeight(4, 4), 33.0f);
    EXPECT_EQ(map->getGroundAngleAt(4, 4), 0.5f);
    EXPECT_EQ(map->getPositionAtCenterTile({4, 4}), glm::vec3(80, 33, 80));
    EXPECT_EQ(map->getPositionAtCenterTile({-1, 4}), glm::vec3(0));
    EXPECT_EQ(map->getObjectHeightForFootprint(4, 4, 10.0f), 8.0f);

    float base = 0;
    EXPECT_FALSE(map->getObjectBaseY(1, 1, base));
    map->setObjectBaseY(1, 1, 7.5f);
    EXPECT_TRUE(map->getObjectBaseY(1, 1, base));
    EXPECT_EQ(base, 7.5f);
}

TEST(V2MapFileSlopes, PitchAndRollOfABodyOnAnEvenSlope)
{
    MapFixture fixture;
    LegacyMapWriter writer(kSmallMap);
    for (int y = 0; y < kSmallMapSide; ++y) {
        for (int x = 0; x < kSmallMapSide; ++x) {
            writer.height(x, y, static_cast<std::uint8_t>(x));   // rises 4 units per tile along x
        }
    }
    const auto map = fixture.load(writer, kSmallMap);
    const float slope = std::atan(4.0f / 16.0f);
    for (float length : {10.0f, 40.0f}) {
        // Facing uphill (+x): the nose rises; facing +z: the body rolls.
        const glm::vec2 uphill = map->getTerrainPitchRoll(801, 801, {1, 0, 0}, length, 8);
        EXPECT_NEAR(uphill.x, slope, 0.02f) << length;
        EXPECT_NEAR(uphill.y, 0.0f, 0.02f) << length;
        const glm::vec2 across = map->getTerrainPitchRoll(801, 801, {0, 0, 1}, length, 8);
        EXPECT_NEAR(std::abs(across.y), slope, 0.02f) << length;
    }
    EXPECT_NEAR(map->getInterpolatedSlopeAngle(801, 801), slope * 57.29578f, 0.5f);
}
