// The terrain brushes on a Small map (height scale 4, tiles 16 long): footprints, the
// at-least-one-unit rule, falloff, the plateau of the set-height brush, and the brushes that
// leave flat ground alone.
#include "TerrainMapFixture.h"

#include "world/KRTerrainModificationSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using krtest::LegacyMapWriter;
using Shape = KRTerrainModificationSystem::BrushShape;
using CellDeltas = std::map<std::pair<int, int>, int>;   // (x, z) → delta

// The world position a brush must have to sit exactly on cell (x, z).
constexpr float brushOnCell(int cell)
{
    return static_cast<float>(cell + 1) * 16.0f;
}

struct BrushTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    KRTerrainModificationSystem overlay;

    void bindFlat(std::uint8_t height) { overlay.bind(fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(height)), 32); }

    CellDeltas deltas() const
    {
        CellDeltas out;
        for (const auto& [index, entry] : overlay.heightModifications) {
            if (entry.delta != 0) out[{index % krtest::kTerrainSide, index / krtest::kTerrainSide}] = entry.delta;
        }
        return out;
    }
};

CellDeltas plusAround(int centreX, int centreZ, int delta)
{
    return {{{centreX, centreZ}, delta},     {{centreX - 1, centreZ}, delta}, {{centreX + 1, centreZ}, delta},
            {{centreX, centreZ - 1}, delta}, {{centreX, centreZ + 1}, delta}};
}

CellDeltas blockAround(int centreX, int centreZ, int delta)
{
    CellDeltas out;
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -1; dx <= 1; ++dx) out[{centreX + dx, centreZ + dz}] = delta;
    }
    return out;
}

TEST_F(BrushTest, RaiseAndLowerMoveEveryCellOfTheFootprintByAtLeastOneUnit)
{
    struct Case {
        const char* name;
        float radius, strength;
        Shape shape;
        CellDeltas expected;
    };
    const Case cases[] = {
        {"strength under one unit still moves one", 16, 1, Shape::Circle, plusAround(10, 10, 1)},
        {"strength 8 is two units", 16, 8, Shape::Circle, plusAround(10, 10, 2)},
        {"a square reaches the 3 x 3 block", 16, 8, Shape::Square, blockAround(10, 10, 2)},
        {"lowering", 16, -1, Shape::Circle, plusAround(10, 10, -1)},
        {"radius 0 does nothing", 0, 8, Shape::Circle, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bindFlat(50);
        overlay.heightModifications.clear();
        overlay.consumeDirtyChunks();
        overlay.applyBrush(brushOnCell(10), brushOnCell(10), c.radius, c.strength, false, c.shape);
        EXPECT_EQ(deltas(), c.expected);
        EXPECT_EQ(overlay.consumeDirtyChunks().empty(), c.expected.empty());
    }
}

TEST_F(BrushTest, WithoutAMapNoBrushDoesAnything)
{
    overlay.applyBrush(100, 100, 64, 8, true, Shape::Circle);
    overlay.applyLevelBrush(100, 100, 64, 0, 0.5f, Shape::Circle);
    overlay.applySetHeightBrush(100, 100, 64, 200, 0.5f, 1, Shape::Circle);
    overlay.applySmoothBrush(100, 100, 64, 1, 1, Shape::Circle);
    overlay.applyEdgeAngleBrush(100, 100, 64, 30, 10, 1, Shape::Circle);
    EXPECT_TRUE(overlay.heightModifications.empty());
    EXPECT_TRUE(overlay.consumeDirtyChunks().empty());
}

TEST_F(BrushTest, SmoothFalloffGivesTheCentreTheFullStrengthAndFadesOutward)
{
    bindFlat(50);
    overlay.applyBrush(brushOnCell(40), brushOnCell(40), 5 * 16, 40, true, Shape::Circle);
    const CellDeltas changed = deltas();
    EXPECT_EQ(changed.at({40, 40}), 10) << "40 world units are 10 height units";
    EXPECT_GT(changed.at({41, 40}), changed.at({43, 40}));
    EXPECT_GE(changed.at({43, 40}), 1);
    EXPECT_FALSE(changed.contains({46, 40})) << "outside the radius";
    EXPECT_EQ(changed.at({38, 40}), changed.at({42, 40})) << "symmetric about the centre";
}

TEST_F(BrushTest, SetHeightMakesAPlateauAndStopsAtTheDeltaLimit)
{
    bindFlat(10);
    overlay.applySetHeightBrush(brushOnCell(20), brushOnCell(20), 16, 100 * 4.0f, 0.0f, 1.0f, Shape::Square);
    EXPECT_EQ(deltas(), blockAround(20, 20, 90)) << "edge smoothness 0 sets every inside cell";

    overlay.applySetHeightBrush(brushOnCell(60), brushOnCell(60), 1, 255 * 4.0f, 0.0f, 1.0f, Shape::Circle);
    EXPECT_EQ(overlay.getModifiedHeight(60, 60), 137) << "10 + 127";

    bindFlat(10);
    overlay.heightModifications.clear();
    overlay.applySetHeightBrush(brushOnCell(80), brushOnCell(80), 6 * 16, 110 * 4.0f, 1.0f, 1.0f, Shape::Circle);
    EXPECT_EQ(overlay.getModifiedHeight(80, 80), 110) << "the centre reaches the target";
    const int halfway = overlay.getModifiedHeight(83, 80);
    EXPECT_GT(halfway, 10);
    EXPECT_LT(halfway, 110) << "a smoothness of 1 falls off over the whole radius";
}

TEST_F(BrushTest, FlatGroundAndAZeroGoalAreLeftAlone)
{
    bindFlat(70);
    overlay.applyLevelBrush(brushOnCell(30), brushOnCell(30), 5 * 16, 0, 0.5f, Shape::Circle);
    overlay.applySmoothBrush(brushOnCell(30), brushOnCell(30), 5 * 16, 1, 0.6f, Shape::Circle);
    overlay.applyEdgeAngleBrush(brushOnCell(30), brushOnCell(30), 5 * 16, 45, 0, 1, Shape::Circle);
    overlay.applyEdgeAngleBrush(brushOnCell(0), brushOnCell(0), 5 * 16, 45, 0, 1, Shape::Square);
    EXPECT_TRUE(deltas().empty());

    overlay.setHeight(30, 30, 150);
    overlay.applySmoothBrush(brushOnCell(30), brushOnCell(30), 5 * 16, 0, 0.6f, Shape::Circle);
    EXPECT_EQ(deltas(), (CellDeltas{{{30, 30}, 80}})) << "smoothing goal 0";
}

TEST_F(BrushTest, SmoothingPullsASpikeTowardItsNeighboursMoreNearTheCentre)
{
    bindFlat(70);
    overlay.setHeight(30, 30, 150);
    overlay.setHeight(33, 30, 150);
    overlay.applySmoothBrush(brushOnCell(30), brushOnCell(30), 5 * 16, 1, 0.6f, Shape::Circle);
    const int nearCentre = overlay.getModifiedHeight(30, 30);
    const int offCentre = overlay.getModifiedHeight(33, 30);
    EXPECT_LT(nearCentre, 150);
    EXPECT_GT(nearCentre, 70);
    EXPECT_LT(nearCentre, offCentre);
    EXPECT_GT(overlay.getModifiedHeight(31, 30), 70) << "the spike's neighbours rise toward it";
}

TEST_F(BrushTest, EdgeAngleResetsACliffToTheTargetSlopeButNeverTheMapBorder)
{
    LegacyMapWriter writer(KRMapType::Small);
    writer.fillHeight(10);
    for (int z = 0; z < krtest::kTerrainSide; ++z) {
        for (int x = 0; x < krtest::kTerrainSide; ++x) writer.height(x, z, static_cast<std::uint8_t>(10 + 20 * std::min(x, 12)));
    }
    overlay.bind(fixture.load(writer), 32);
    // A ramp of 80 world units a tile (about 79 degrees); the brush asks for 45 degrees.
    overlay.applyEdgeAngleBrush(brushOnCell(5), brushOnCell(5), 3 * 16, 45, 60, 1, Shape::Square);
    EXPECT_EQ(overlay.getModifiedHeight(5, 5), 94) << "the lower neighbour (90 units) plus 16 world units";
    overlay.applyEdgeAngleBrush(brushOnCell(0), brushOnCell(5), 3 * 16, 45, 60, 1, Shape::Square);
    EXPECT_FALSE(overlay.isModified(0, 5));
}

} // namespace
