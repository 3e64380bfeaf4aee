#include "ai/core/KRObjectFootprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using FootprintRun = KRObjectFootprint::Run;
using Crossing = KRObjectFootprint::Crossing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The camp walls' parameters: unscaled, 2-unit cells, solid matter between 3 and 16 units up.
const KRObjectFootprint::Params kWallParams{1.0f, 2.0f, 3.0f, 16.0f};

struct Mesh {
    std::vector<glm::vec3> vertices;
    std::vector<unsigned> indices;

    // A vertical quad standing on the ground line from (x0, z0) to (x1, z1), between two heights.
    Mesh& wall(glm::vec2 from, glm::vec2 to, float bottom, float top)
    {
        const unsigned first = unsigned(vertices.size());
        vertices.insert(vertices.end(), {{from.x, bottom, from.y}, {to.x, bottom, to.y}, {to.x, top, to.y}, {from.x, top, from.y}});
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        return *this;
    }
    // A level triangle at one height.
    Mesh& flat(glm::vec2 a, glm::vec2 b, glm::vec2 c, float height)
    {
        const unsigned first = unsigned(vertices.size());
        vertices.insert(vertices.end(), {{a.x, height, a.y}, {b.x, height, b.y}, {c.x, height, c.y}});
        indices.insert(indices.end(), {first, first + 1, first + 2});
        return *this;
    }
    KRObjectFootprint build(const KRObjectFootprint::Params& params = kWallParams) const
    {
        return KRObjectFootprint::build(vertices, indices, params);
    }
};

// A mesh and the parameters to build its footprint with.
struct MeshCase {
    const char* what;
    Mesh mesh;
    KRObjectFootprint::Params params;
};

// A wall 3 units long at z = 1, from x = 1 to 4, standing 10 units high: on the grid whose
// corner is (-1, -1) it covers cells (1, 1) and (2, 1), each with the run 3 … 10.
Mesh shortWall(float top = 10.0f)
{
    return Mesh().wall({1, 1}, {4, 1}, 0, top);
}

void expectRuns(const std::vector<FootprintRun>& actual, const std::vector<FootprintRun>& expected, const std::string& label)
{
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].bottom, expected[i].bottom, 1e-5f) << label << " run " << i;
        EXPECT_NEAR(actual[i].top, expected[i].top, 1e-5f) << label << " run " << i;
    }
}

void expectSameFootprint(const KRObjectFootprint& actual, const KRObjectFootprint& expected, const std::string& label)
{
    EXPECT_EQ(actual.origin, expected.origin) << label;
    EXPECT_EQ(actual.dims, expected.dims) << label;
    EXPECT_EQ(actual.solidCount, expected.solidCount) << label;
    EXPECT_FLOAT_EQ(actual.reach, expected.reach) << label;
    EXPECT_EQ(actual.cells, expected.cells) << label;
    EXPECT_EQ(actual.runStart, expected.runStart) << label;
    expectRuns(actual.runs, expected.runs, label);
}

// Every query of an empty footprint answers not solid, no runs, no crossing, not found.
void expectAnswersNothing(const KRObjectFootprint& footprint, const std::string& label)
{
    EXPECT_EQ(footprint.solidCount, 0) << label;
    EXPECT_EQ(footprint.reach, 0.0f) << label;
    const KRFootprintVertical body{0.0f, 100.0f};
    for (const glm::vec2 p : {glm::vec2(2, 1.5f), glm::vec2(0, 0), glm::vec2(-50, 70)}) {
        EXPECT_FALSE(footprint.solidAt(p, body)) << label;
        EXPECT_TRUE(footprint.runsAt(p).empty()) << label;
        EXPECT_FALSE(footprint.nearestSolid(p, 1000.0f, body).found) << label;
    }
    EXPECT_EQ(footprint.segmentEnters({2, -5}, {2, 5}, body, body).kind, Crossing::kNone) << label;
}

} // namespace

TEST(KRObjectFootprint, WallQuadCoversTheCellsAlongItWithOneRunEach)
{
    // The same wall in camp units and in model units (16 to a world unit) gives one footprint.
    Mesh modelUnits = shortWall();
    for (glm::vec3& vertex : modelUnits.vertices)
        vertex *= 16.0f;
    const KRObjectFootprint camp = shortWall().build();
    const KRObjectFootprint model = modelUnits.build({0.0625f, 2.0f, 3.0f, 16.0f});

    EXPECT_EQ(camp.origin, glm::vec2(-1, -1));
    EXPECT_EQ(camp.dims, glm::ivec2(4, 2));
    EXPECT_EQ(camp.solidCount, 2);
    EXPECT_EQ(camp.cells, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(camp.runStart, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 1, 2, 2}));
    ASSERT_EQ(camp.runs.size(), 2u);
    for (const FootprintRun& run : camp.runs) {
        EXPECT_FLOAT_EQ(run.bottom, 3.0f);
        EXPECT_FLOAT_EQ(run.top, 10.0f);
    }
    // The farther cell's centre is (4, 2); every solid cell lies within its half diagonal more.
    EXPECT_NEAR(camp.reach, std::sqrt(20.0f) + 2.0f * 0.7072f, 1e-5f);
    EXPECT_EQ(camp.bandLow, 3.0f);
    EXPECT_EQ(camp.bandHigh, 16.0f);
    expectSameFootprint(model, camp, "model units");
}

TEST(KRObjectFootprint, SolidAtAndRunsAtAnswerForTheCellUnderThePoint)
{
    const KRObjectFootprint footprint = shortWall().build();
    struct Case {
        const char* what;
        glm::vec2 point;
        KRFootprintVertical body;
        bool solid;
        std::size_t runCount;
    };
    const Case cases[] = {
        {"body standing in the wall", {2, 1.5f}, {0, 6}, true, 1},
        {"the wall's other cell", {3.5f, 2.9f}, {0, 6}, true, 1},
        {"on the wall's plane", {2, 1}, {0, 6}, true, 1},
        {"body ending where the run starts", {2, 1.5f}, {0, 3}, false, 1},
        {"body whose feet are one cell below the top steps on it", {2, 1.5f}, {8, 12}, false, 1},
        {"body whose feet are just more than a cell below the top", {2, 1.5f}, {7.9f, 12}, true, 1},
        {"empty cell beside the wall", {0, 1.5f}, {0, 6}, false, 0},
        {"empty cell in front of the wall", {2, 0.5f}, {0, 6}, false, 0},
        {"outside the grid", {100, 100}, {0, 6}, false, 0},
        {"below the grid's corner", {-1.5f, -1.5f}, {0, 6}, false, 0},
        {"not a number", {kNaN, 1.5f}, {0, 6}, false, 0},
        {"infinitely far", {2, kInfinity}, {0, 6}, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(footprint.solidAt(c.point, c.body), c.solid) << c.what;
        EXPECT_EQ(footprint.runsAt(c.point).size(), c.runCount) << c.what;
    }
}

TEST(KRObjectFootprint, MatterUpToOneCellAboveTheFeetIsSteppedOver)
{
    // A low wall whose run is 3 … 5.5; the body's head is always well above it.
    const KRObjectFootprint footprint = shortWall(5.5f).build();
    ASSERT_EQ(footprint.runs.size(), 2u);
    struct Case {
        float feet;
        bool solid;
    };
    // Run tops 1.5, 2.0 and 2.1 above the feet; the cell is 2 units.
    for (const Case c : {Case{4.0f, false}, Case{3.5f, false}, Case{3.4f, true}}) {
        EXPECT_EQ(footprint.solidAt({2, 1.5f}, {c.feet, c.feet + 6.0f}), c.solid) << c.feet;
        EXPECT_EQ(footprint.runBlocks(footprint.runs[0], {c.feet, c.feet + 6.0f}), c.solid) << c.feet;
    }
}

TEST(KRObjectFootprint, StackedMatterCloserThanHalfAUnitMergesIntoOneRun)
{
    struct Case {
        float gap;
        std::vector<FootprintRun> runs;
    };
    const Case cases[] = {
        {0.0f, {{4.0f, 6.0f}}},
        {0.4f, {{4.0f, 6.4f}}},
        {0.5f, {{4.0f, 6.5f}}},
        {0.6f, {{4.0f, 5.0f}, {5.6f, 6.6f}}},
    };
    for (const Case& c : cases) {
        // Two slabs one above the other, listed top first: runs come out sorted bottom-up.
        const KRObjectFootprint footprint = Mesh().wall({1, 1}, {2, 1}, 5.0f + c.gap, 6.0f + c.gap).wall({1, 1}, {2, 1}, 4.0f, 5.0f).build();
        expectRuns(footprint.runsAt({1.5f, 1.5f}), c.runs, "gap " + std::to_string(c.gap));
    }
}

TEST(KRObjectFootprint, TrianglesAreClippedToTheBandAndToEachCell)
{
    // A sloping roof plate: its height rises 1 unit per unit of x from 0 at x = 0 to 20 at x = 20.
    // Only x 3 … 16 lies in the band, and each cell keeps the heights of its own slice.
    Mesh roof;
    roof.vertices = {{0, 0, 0}, {20, 20, 0}, {20, 20, 1}, {0, 0, 1}};
    roof.indices = {0, 1, 2, 0, 2, 3};
    const KRObjectFootprint footprint = roof.build();
    EXPECT_EQ(footprint.origin, glm::vec2(-2, -2));
    struct Case {
        float x;
        std::vector<FootprintRun> runs;
    };
    const Case cases[] = {
        {1.0f, {}},                 // below the band
        {3.5f, {{3.0f, 4.0f}}},     // cell x 2 … 4: the band cuts its lower part
        {7.0f, {{6.0f, 8.0f}}},     // cell x 6 … 8
        {15.5f, {{14.0f, 16.0f}}},  // cell x 14 … 16
        {17.0f, {{16.0f, 16.0f}}},  // cell x 16 … 18: touched by the band's top edge at its side
        {19.0f, {}},                // above the band
    };
    for (const Case& c : cases) {
        expectRuns(footprint.runsAt({c.x, 0.5f}), c.runs, "x " + std::to_string(c.x));
    }
    EXPECT_EQ(footprint.solidCount, 8);   // x from 2 to 18, one row of z
}

TEST(KRObjectFootprint, ADiagonalTriangleMarksOnlyTheCellsItOverlaps)
{
    // A level triangle with corners (0, 0), (7, 0) and (0, 7): cells wholly beyond its
    // hypotenuse x + z = 7 stay empty although they lie inside its bounding box.
    const KRObjectFootprint footprint = Mesh().flat({0, 0}, {7, 0}, {0, 7}, 5.0f).build();
    struct Case {
        glm::vec2 point;
        bool solid;
    };
    const Case cases[] = {{{1, 1}, true},  {{3, 3}, true},  {{5, 3}, true},  {{7, 1}, true},
                          {{5, 5}, false}, {{7, 5}, false}, {{3, 7}, false}, {{7, 7}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(footprint.solidAt(c.point, {0, 6}), c.solid) << c.point.x << ", " << c.point.y;
}

TEST(KRObjectFootprint, MeshesGivingNoSolidCellAnswerNothing)
{
    Mesh twoIndices = shortWall();
    twoIndices.indices = {0, 1};
    Mesh farIndices = shortWall();
    farIndices.indices = {0, 1, 4, 7, 2, 3};
    const MeshCase cases[] = {
        {"wholly below the band", shortWall(2.9f), kWallParams},
        {"wholly above the band", Mesh().wall({1, 1}, {4, 1}, 16.5f, 20.0f), kWallParams},
        {"no vertices", Mesh(), kWallParams},
        {"fewer than three indices", twoIndices, kWallParams},
        {"every triangle has an index beyond the vertices", farIndices, kWallParams},
        {"a cell size that is not a number", shortWall(), {1.0f, kNaN, 3.0f, 16.0f}},
        {"an infinite cell size", shortWall(), {1.0f, kInfinity, 3.0f, 16.0f}},
        {"a scale that is not a number", shortWall(), {kNaN, 2.0f, 3.0f, 16.0f}},
        {"a band that is not a number", shortWall(), {1.0f, 2.0f, kNaN, 16.0f}},
    };
    for (const MeshCase& c : cases)
        expectAnswersNothing(c.mesh.build(c.params), c.what);
}

TEST(KRObjectFootprint, UnusableTrianglesAreSkipped)
{
    const KRObjectFootprint expected = shortWall().build();
    struct Case {
        const char* what;
        std::vector<glm::vec3> extraVertices;
        std::vector<unsigned> extraIndices;
    };
    const Case cases[] = {
        {"an index beyond the vertex list", {}, {0, 1, 99}},
        {"a corner that is not a number", {{kNaN, 5, 1}}, {0, 1, 4}},
        {"a corner infinitely far", {{2, 5, -kInfinity}}, {4, 1, 2}},
        {"two indices left over", {}, {0, 1}},
    };
    for (const Case& c : cases) {
        Mesh mesh = shortWall();
        mesh.vertices.insert(mesh.vertices.end(), c.extraVertices.begin(), c.extraVertices.end());
        mesh.indices.insert(mesh.indices.end(), c.extraIndices.begin(), c.extraIndices.end());
        expectSameFootprint(mesh.build(), expected, c.what);
    }
}

TEST(KRObjectFootprint, GridsTooLargeToHoldAreRefusedWithoutAllocating)
{
    Mesh farVertex = shortWall();
    farVertex.vertices.push_back({1e30f, 0, 1e30f});
    Mesh endsOfTheRange = shortWall();
    endsOfTheRange.vertices.push_back({3.4e38f, 0, -3.4e38f});
    // Five level plates (two triangles each) over a 2,002 × 2,002 grid: every triangle's cell
    // range holds four million cells, forty million together.
    Mesh plates;
    for (int i = 0; i < 5; ++i)
        plates.flat({0, 0}, {2000, 0}, {0, 2000}, 4.0f + i).flat({2000, 0}, {2000, 2000}, {0, 2000}, 4.0f + i);
    const MeshCase cases[] = {
        {"a vertex far away", farVertex, kWallParams},
        {"vertices at the ends of the number range", endsOfTheRange, kWallParams},
        {"fine cells over a wide mesh", Mesh().wall({0, 0}, {100000, 100000}, 0, 10), {1.0f, 0.0f, 3.0f, 16.0f}},
        {"triangles covering too many cells together", plates, {1.0f, 1.0f, 3.0f, 16.0f}},
    };
    for (const MeshCase& c : cases) {
        const KRObjectFootprint footprint = c.mesh.build(c.params);
        EXPECT_EQ(footprint.dims, glm::ivec2(0)) << c.what;
        EXPECT_TRUE(footprint.cells.empty()) << c.what;
        EXPECT_TRUE(footprint.runs.empty()) << c.what;
        expectAnswersNothing(footprint, c.what);
    }
}

TEST(KRObjectFootprint, LargeGridsWithinTheLimitBuild)
{
    // A grid of 2,001 × 2,001 cells (just under the limit) with the wall in a corner: on 1-unit
    // cells it covers x cells 1 … 4 (the last touched by its end).
    Mesh mesh = shortWall();
    mesh.vertices.push_back({2000, 0, 2000});
    const KRObjectFootprint wide = mesh.build({1.0f, 1.0f, 3.0f, 16.0f});
    EXPECT_EQ(wide.dims, glm::ivec2(2001, 2001));
    EXPECT_EQ(wide.solidCount, 4);
    EXPECT_TRUE(wide.solidAt({2.5f, 1.5f}, {0, 6}));

    // A cell size of 0 is raised to the smallest allowed, 0.01.
    const KRObjectFootprint fine = shortWall().build({1.0f, 0.0f, 3.0f, 16.0f});
    EXPECT_FLOAT_EQ(fine.cellSize, 0.01f);
    EXPECT_TRUE(fine.solidAt({2.5f, 1.0f}, {0, 3.5f}));
    EXPECT_FALSE(fine.solidAt({2.5f, 1.05f}, {0, 6}));
}

TEST(KRObjectFootprint, SegmentEntersReportsWhatTheWalkRunsInto)
{
    // An overhang: a beam from 8 to 10 units up across cells (1, 1) and (2, 1).
    const KRObjectFootprint footprint = Mesh().wall({1, 1}, {4, 1}, 8.0f, 10.0f).build();
    const KRFootprintVertical crouched{0, 4}, standingTall{5, 9}, reaching{0, 9}, above{12, 16};
    struct Case {
        const char* what;
        glm::vec2 a, b;
        KRFootprintVertical atA, atB;
        std::uint8_t kind;
        glm::ivec2 cell;
        KRFootprintVertical from, to;
    };
    const Case cases[] = {
        {"walks from an empty cell into the beam", {2, -0.5f}, {2, 2}, standingTall, standingTall, Crossing::kEntersCell, {1, 1}, standingTall, standingTall},
        {"walks from outside the grid into the beam", {2, -30}, {3.5f, 2}, standingTall, standingTall, Crossing::kEntersCell, {2, 1}, standingTall, standingTall},
        {"keeps the higher extent until the walk's end", {2, -0.5f}, {2, 2.5f}, standingTall, crouched, Crossing::kEntersCell, {1, 1}, standingTall, standingTall},
        {"rises into the beam within one cell", {1.5f, 1.5f}, {2.5f, 1.5f}, crouched, standingTall, Crossing::kRisesInto, {1, 1}, crouched, standingTall},
        {"reaches up into the beam without rising", {1.5f, 1.5f}, {2.5f, 1.5f}, crouched, reaching, Crossing::kSinksInto, {1, 1}, crouched, reaching},
        {"jumps past the beam within one cell", {1.5f, 1.5f}, {2.5f, 1.5f}, crouched, above, Crossing::kPassesOver, {1, 1}, crouched, above},
        {"walks under the beam", {2, -0.5f}, {2, 2}, crouched, crouched, Crossing::kNone, {0, 0}, {-1e30f, 1e30f}, {-1e30f, 1e30f}},
        {"walks out of the beam it stands in", {2, 2}, {2, -0.5f}, standingTall, standingTall, Crossing::kNone, {0, 0}, {-1e30f, 1e30f}, {-1e30f, 1e30f}},
        {"walks past the beam", {-0.5f, -0.5f}, {5.5f, -0.5f}, standingTall, standingTall, Crossing::kNone, {0, 0}, {-1e30f, 1e30f}, {-1e30f, 1e30f}},
        {"walks nowhere near", {50, 50}, {60, 50}, standingTall, standingTall, Crossing::kNone, {0, 0}, {-1e30f, 1e30f}, {-1e30f, 1e30f}},
    };
    for (const Case& c : cases) {
        const Crossing crossing = footprint.segmentEnters(c.a, c.b, c.atA, c.atB);
        EXPECT_EQ(crossing.kind, c.kind) << c.what;
        EXPECT_EQ(crossing.cell, c.cell) << c.what;
        EXPECT_EQ(crossing.fromLow, c.from.low) << c.what;
        EXPECT_EQ(crossing.fromHigh, c.from.high) << c.what;
        EXPECT_EQ(crossing.toLow, c.to.low) << c.what;
        EXPECT_EQ(crossing.toHigh, c.to.high) << c.what;
        if (c.kind != Crossing::kNone) {
            EXPECT_FLOAT_EQ(crossing.run.bottom, 8.0f) << c.what;
            EXPECT_FLOAT_EQ(crossing.run.top, 10.0f) << c.what;
        }
    }
}

TEST(KRObjectFootprint, SegmentEntersSurvivesHostileWalks)
{
    const KRObjectFootprint footprint = shortWall().build();
    const KRFootprintVertical body{0, 6};
    struct Case {
        const char* what;
        glm::vec2 a, b;
    };
    const Case cases[] = {
        {"from a point that is not a number", {kNaN, 0}, {2, 2}},
        {"to an infinitely far point", {2, -0.5f}, {2, kInfinity}},
        {"across half the number range", {-1e30f, 2}, {1e30f, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(footprint.segmentEnters(c.a, c.b, body, body).kind, Crossing::kNone) << c.what;
    // A walk of a few hundred thousand cells still samples every quarter cell.
    EXPECT_EQ(footprint.segmentEnters({2, -100000}, {2, 2}, body, body).kind, Crossing::kEntersCell);
}

TEST(KRObjectFootprint, NearestSolidFindsTheClosestBlockingCellStrictlyInsideTheRadius)
{
    const KRObjectFootprint footprint = shortWall().build();
    const KRFootprintVertical body{0, 6};
    struct Case {
        const char* what;
        glm::vec2 p;
        float radius;
        KRFootprintVertical body;
        bool found;
        glm::vec2 point;
        float distance;
    };
    // The solid cells' centres are (2, 2) and (4, 2).
    const Case cases[] = {
        {"in front of the first cell", {2, -3}, 10, body, true, {2, 2}, 5},
        {"beside the second cell", {7, 2}, 4, body, true, {4, 2}, 3},
        {"between the two: the first scanned wins", {3, -3}, 10, body, true, {2, 2}, std::sqrt(26.0f)},
        {"exactly at the radius", {2, -3}, 5, body, false, {0, 0}, 0},
        {"from far away with an endless radius", {-1e6f, -1e6f}, kInfinity, body, true, {2, 2}, glm::length(glm::vec2(1e6f + 2, 1e6f + 2))},
        {"a body the wall does not block", {2, -3}, 10, {9, 12}, false, {0, 0}, 0},
        {"radius 0", {2, 2}, 0, body, false, {0, 0}, 0},
        {"a negative radius", {2, 2}, -5, body, false, {0, 0}, 0},
        {"a radius that is not a number", {2, 2}, kNaN, body, false, {0, 0}, 0},
        {"from a point that is not a number", {kNaN, 2}, 10, body, false, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        const KRObjectFootprint::Nearest nearest = footprint.nearestSolid(c.p, c.radius, c.body);
        EXPECT_EQ(nearest.found, c.found) << c.what;
        EXPECT_EQ(nearest.point, c.point) << c.what;
        EXPECT_FLOAT_EQ(nearest.distance, c.distance) << c.what;
    }
}
