// The editing operations of map segments, and a property over random edits of closed solids:
// every directed edge keeps its reverse.
#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "world/core/KRMapSegment.h"

namespace segment_editing_test {
using namespace KRMapSegment;

namespace {

const Segment kBox = makeBox({0, 0, 0}, {16, 16, 16}, 2);

std::vector<std::uint32_t> facesFacing(const Segment& s, const Point& normal)
{
    std::vector<std::uint32_t> faces;
    for (std::uint32_t f = 0; f < s.faces.size(); ++f)
        if (faceNormal(s, s.faces[f]) == normal) faces.push_back(f);
    return faces;
}

std::vector<GridPoint> positions(const Segment& s, const Face& face)
{
    std::vector<GridPoint> out;
    for (std::uint32_t index : face.loop) out.push_back(s.vertices[index]);
    return out;
}

bool hasVertex(const Segment& s, const GridPoint& v)
{
    return std::find(s.vertices.begin(), s.vertices.end(), v) != s.vertices.end();
}

// Directed edges (as positions) whose reverse no face holds.
std::vector<std::pair<GridPoint, GridPoint>> openEdges(const Segment& s)
{
    std::set<std::pair<GridPoint, GridPoint>> edges;
    for (const Face& face : s.faces)
        for (std::size_t i = 0; i < face.loop.size(); ++i)
            edges.insert({s.vertices[face.loop[i]], s.vertices[face.loop[(i + 1) % face.loop.size()]]});
    std::vector<std::pair<GridPoint, GridPoint>> open;
    for (const auto& [a, b] : edges)
        if (!edges.count({b, a})) open.push_back({a, b});
    return open;
}

Segment quad(const std::vector<GridPoint>& corners)
{
    Segment s;
    s.vertices = corners;
    Face face;
    for (std::uint32_t i = 0; i < corners.size(); ++i) face.loop.push_back(i);
    s.faces.push_back(face);
    return s;
}

} // namespace

TEST(MapSegmentEditing, FailedEditsReportAndChangeNothing)
{
    Segment sixCorners = makeStairs({0, 0, 0}, {1, 0}, 16, 2, 8, 8, 0, 0);
    const std::uint32_t side = 6;
    Segment sliver = quad({{0, 0, 0}, {0, 0, 16}, {16, 0, 16}, {16, 0, 0}});
    Segment tilted = quad({{0, 0, 0}, {0, 0, 10}, {8, -6, 10}, {8, -6, 0}}); // normal (0.6, 0.8, 0)
    struct Case {
        const char* message;
        Segment* segment;
        std::function<bool(Segment&, std::string*)> edit;
    };
    Segment box = kBox;
    const std::vector<std::uint32_t> top = facesFacing(box, {0, 1, 0}), bottom = facesFacing(box, {0, -1, 0});
    std::vector<std::uint32_t> both = top;
    both.insert(both.end(), bottom.begin(), bottom.end());
    const Case cases[] = {
        {"no such face", &box, [](Segment& s, std::string* m) { return subdivideFace(s, 16, 2, 2, m); }},
        {"nothing to cut", &box, [](Segment& s, std::string* m) { return subdivideFace(s, 0, 1, 1, m); }},
        {"nothing to cut", &box, [](Segment& s, std::string* m) { return subdivideFace(s, 0, 0, 2, m); }},
        {"only a four-cornered face can be cut into a grid", &sixCorners,
         [&](Segment& s, std::string* m) { return subdivideFace(s, side, 2, 1, m); }},
        {"too small to cut that finely on the unit grid", &sliver,
         [](Segment& s, std::string* m) { return subdivideFace(s, 0, 32, 1, m); }},
        {"no faces selected", &box, [](Segment& s, std::string* m) { return extrudeFaces(s, {}, 0, m); }},
        {"no faces selected", &box, [](Segment& s, std::string* m) { return extrudeFaces(s, {16, 99}, 4, m); }},
        {"a distance of zero moves nothing", &tilted, [](Segment& s, std::string* m) { return extrudeFaces(s, {0}, 0, m); }},
        {"the faces point every way at once", &box, [&](Segment& s, std::string* m) { return extrudeFaces(s, both, 4, m); }},
    };
    for (const Case& c : cases) {
        const Segment before = *c.segment;
        std::string message = "untouched";
        EXPECT_FALSE(c.edit(*c.segment, &message)) << c.message;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(*c.segment, before) << c.message;
        EXPECT_FALSE(c.edit(*c.segment, nullptr)) << "no message pointer: " << c.message;
    }
}

TEST(MapSegmentEditing, SubdividingCutsTheFaceAndHealsItsNeighbours)
{
    Segment box = kBox;
    const std::uint32_t nearZ = facesFacing(box, {0, 0, -1}).front(); // (0..8) × (0..16) at z = 0
    std::string message = "untouched";
    ASSERT_TRUE(subdivideFace(box, nearZ, 2, 2, &message));
    EXPECT_EQ(message, "untouched");
    EXPECT_EQ(box.faces.size(), 19u);
    const std::vector<std::uint32_t> cells = facesFacing(box, {0, 0, -1});
    EXPECT_EQ(cells.size(), 5u);
    EXPECT_TRUE(hasVertex(box, {4, 8, 0}));
    EXPECT_TRUE(openEdges(box).empty()) << "the neighbours take in the new edge midpoints";
    // The bottom face beside the cut holds the new midpoint (4, 0, 0) in its loop.
    bool found = false;
    for (std::uint32_t f : facesFacing(box, {0, -1, 0})) {
        const std::vector<GridPoint> loop = positions(box, box.faces[f]);
        found = found || std::find(loop.begin(), loop.end(), GridPoint{4, 0, 0}) != loop.end();
    }
    EXPECT_TRUE(found);

    Segment strip = quad({{0, 0, 0}, {16, 0, 0}, {16, 0, 16}, {0, 0, 16}});
    strip.faces[0].texture = 9;
    strip.faces[0].altDiagonal = true;
    const Point facing = faceNormal(strip, strip.faces[0]);
    ASSERT_TRUE(subdivideFace(strip, 0, 3, 1));
    ASSERT_EQ(strip.faces.size(), 3u);
    EXPECT_EQ(positions(strip, strip.faces[1]), (std::vector<GridPoint>{{5, 0, 0}, {11, 0, 0}, {11, 0, 16}, {5, 0, 16}}));
    EXPECT_EQ(strip.faces[2].texture, 9);
    EXPECT_TRUE(strip.faces[2].altDiagonal);
    for (const Face& cell : strip.faces) EXPECT_EQ(faceNormal(strip, cell), facing) << "cells keep the orientation";
}

TEST(MapSegmentEditing, EdgeMidpointsAreNoCorners)
{
    // A four-cornered face whose loop holds a point in the middle of an edge can be cut.
    Segment s = quad({{0, 0, 0}, {8, 0, 0}, {16, 0, 0}, {16, 0, 16}, {0, 0, 16}});
    ASSERT_TRUE(subdivideFace(s, 0, 2, 1));
    EXPECT_EQ(s.faces.size(), 2u);
    EXPECT_EQ(positions(s, s.faces[0]), (std::vector<GridPoint>{{0, 0, 0}, {8, 0, 0}, {8, 0, 16}, {0, 0, 16}}));
}

TEST(MapSegmentEditing, ExtrudingTheTopOfABoxRaisesItAndWallsTheRing)
{
    Segment box = kBox;
    const std::vector<std::uint32_t> top = facesFacing(box, {0, 1, 0});
    ASSERT_EQ(top.size(), 4u);
    ASSERT_TRUE(extrudeFaces(box, top, 8));
    EXPECT_EQ(box.faces.size(), 16u + 8u);
    EXPECT_FALSE(hasVertex(box, {8, 16, 8})) << "the old centre of the top is welded away";
    EXPECT_TRUE(hasVertex(box, {8, 24, 8}));
    for (const GridPoint& v : box.vertices) EXPECT_LE(v[1], 24);
    EXPECT_EQ(facesFacing(box, {0, 1, 0}).size(), 4u);
    EXPECT_TRUE(openEdges(box).empty());

    Segment tilted = quad({{0, 0, 0}, {0, 0, 10}, {8, -6, 10}, {8, -6, 0}});
    ASSERT_TRUE(extrudeFaces(tilted, {0}, 1));
    EXPECT_EQ(positions(tilted, tilted.faces[0]), (std::vector<GridPoint>{{1, 1, 0}, {1, 1, 10}, {9, -5, 10}, {9, -5, 0}}));
    EXPECT_EQ(tilted.faces.size(), 5u);
}

TEST(MapSegmentEditing, WeldDeleteMoveAndConform)
{
    Segment s;
    s.vertices = {{0, 0, 0}, {16, 0, 0}, {16, 0, 0}, {16, 0, 16}, {0, 0, 16}, {5, 5, 5}};
    s.faces = {Face{{0, 1, 2, 3, 4}}, Face{{0, 1, 2}}};
    weld(s);
    ASSERT_EQ(s.faces.size(), 1u) << "a face collapsing to two corners disappears";
    EXPECT_EQ(positions(s, s.faces[0]), (std::vector<GridPoint>{{0, 0, 0}, {16, 0, 0}, {16, 0, 16}, {0, 0, 16}}));
    EXPECT_EQ(s.vertices.size(), 4u);

    Segment four = kBox;
    four.faces.resize(4);
    four.faces[2].texture = 77;
    deleteFaces(four, {3, 1, 3, 99});
    ASSERT_EQ(four.faces.size(), 2u);
    EXPECT_EQ(four.faces[1].texture, 77);
    EXPECT_EQ(four.vertices.size(), 6u) << "only the vertices the two faces use";

    Segment moved = kBox;
    moveVertices(moved, {0, 0, 1, 999}, {1, -2, 3});
    EXPECT_EQ(moved.vertices[0], (GridPoint{kBox.vertices[0][0] + 1, kBox.vertices[0][1] - 2, kBox.vertices[0][2] + 3}));
    EXPECT_EQ(moved.vertices[1][0], kBox.vertices[1][0] + 1);
    EXPECT_EQ(moved.faces, kBox.faces);

    Segment ground = quad({{0, 30, 0}, {16, 30, 0}, {16, 30, 16}});
    conformToGround(ground, {1, 2, 2, 7}, [](float x, float z) { return x * 0.5f + z * 0.03125f + 0.25f; });
    EXPECT_EQ(ground.vertices, (std::vector<GridPoint>{{0, 30, 0}, {16, 8, 0}, {16, 9, 16}}));
}

TEST(MapSegmentEditing, RandomEditsOfClosedSolidsKeepEveryEdgePaired)
{
    std::mt19937 random(20261217u);
    auto pick = [&](std::int32_t lo, std::int32_t hi) { return lo + std::int32_t(random() % std::uint32_t(hi - lo + 1)); };
    int edits = 0;
    for (int round = 0; round < 60; ++round) {
        Segment s;
        if (round % 2 == 0) {
            const GridPoint lo{pick(-40, 40), pick(-10, 10), pick(-40, 40)};
            s = makeBox(lo, {lo[0] + pick(1, 48), lo[1] + pick(1, 40), lo[2] + pick(1, 48)}, 1);
        } else {
            const std::array<std::array<std::int32_t, 2>, 4> directions{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
            s = makeStairs({pick(-20, 20), 0, pick(-20, 20)}, directions[random() % 4], pick(1, 24), pick(1, 4),
                           pick(1, 12), pick(1, 12), 1, 2);
        }
        ASSERT_TRUE(openEdges(s).empty()) << "built solid, round " << round;
        for (int edit = 0; edit < 3; ++edit) {
            const auto face = std::uint32_t(random() % s.faces.size());
            const bool done = random() % 2 ? subdivideFace(s, face, pick(1, 3), pick(1, 3))
                                           : extrudeFaces(s, {face}, pick(1, 12));
            edits += done ? 1 : 0;
            weld(s);
            ASSERT_TRUE(openEdges(s).empty()) << "round " << round << ", edit " << edit;
        }
    }
    EXPECT_GT(edits, 100) << "most random edits apply";
}

} // namespace segment_editing_test
