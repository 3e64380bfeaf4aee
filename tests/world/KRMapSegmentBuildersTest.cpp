// The box and stairs builders of map segments and T-junction healing.
#include <set>

#include <gtest/gtest.h>

#include "world/core/KRMapSegment.h"

namespace segment_builders_test {
using namespace KRMapSegment;

namespace {

Point centreOf(const Segment& s, const Face& face)
{
    Point c{0.0f, 0.0f, 0.0f};
    for (std::uint32_t index : face.loop)
        for (int axis = 0; axis < 3; ++axis) c[axis] += float(s.vertices[index][axis]) / float(face.loop.size());
    return c;
}

std::set<std::int32_t> valuesOnAxis(const Segment& s, int axis)
{
    std::set<std::int32_t> values;
    for (const GridPoint& v : s.vertices) values.insert(v[axis]);
    return values;
}

} // namespace

TEST(MapSegmentBuilders, ASixteenUnitBoxIsCutAtTheGridLines)
{
    const Segment box = makeBox({0, 0, 0}, {16, 16, 16}, 5);
    EXPECT_TRUE(box.name.empty());
    EXPECT_EQ(box.vertices.size(), 18u);
    ASSERT_EQ(box.faces.size(), 16u);
    EXPECT_EQ(valuesOnAxis(box, 0), (std::set<std::int32_t>{0, 8, 16}));
    EXPECT_EQ(valuesOnAxis(box, 1), (std::set<std::int32_t>{0, 16}));
    EXPECT_EQ(valuesOnAxis(box, 2), (std::set<std::int32_t>{0, 8, 16}));
    const Point outward[] = {{0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
    const std::size_t facesPerSide[] = {4, 4, 2, 2, 2, 2};
    std::size_t f = 0;
    for (int side = 0; side < 6; ++side)
        for (std::size_t k = 0; k < facesPerSide[side]; ++k, ++f) {
            const Face& face = box.faces[f];
            EXPECT_EQ(face.loop.size(), 4u) << f;
            EXPECT_EQ(faceNormal(box, face), outward[side]) << "face " << f;
            EXPECT_EQ(face.texture, 5);
            EXPECT_EQ(face.flags, Solid | Walkable);
            EXPECT_EQ(face.projection, Projection::Auto);
        }
    EXPECT_EQ(box.vertices[0], (GridPoint{0, 16, 0})) << "vertices come in the order of first use";
}

TEST(MapSegmentBuilders, BoxCuts)
{
    struct Case {
        const char* what;
        GridPoint lower, upper;
        std::set<std::int32_t> xs, ys, zs;
    };
    const Case cases[] = {
        {"ends on grid lines are not repeated", {8, 0, 0}, {24, 16, 8}, {8, 24}, {0, 16}, {0, 8}},
        {"negative start", {-10, 0, 0}, {9, 16, 1}, {-10, -8, 8, 9}, {0, 16}, {0, 1}},
        {"heights run from the bottom", {0, 0, 0}, {1, 40, 1}, {0, 1}, {0, 16, 32, 40}, {0, 1}},
        {"heights from an odd bottom", {0, 3, 0}, {1, 20, 1}, {0, 1}, {3, 19, 20}, {0, 1}},
    };
    for (const Case& c : cases) {
        const Segment box = makeBox(c.lower, c.upper, 0);
        EXPECT_EQ(valuesOnAxis(box, 0), c.xs) << c.what;
        EXPECT_EQ(valuesOnAxis(box, 1), c.ys) << c.what;
        EXPECT_EQ(valuesOnAxis(box, 2), c.zs) << c.what;
    }
    for (const GridPoint& flat : {GridPoint{16, 0, 16}, GridPoint{16, 16, 0}, GridPoint{0, 16, 16}, GridPoint{-1, 16, 16}}) {
        const Segment box = makeBox({0, 0, 0}, flat, 0);
        EXPECT_TRUE(box.vertices.empty() && box.faces.empty());
    }
}

TEST(MapSegmentBuilders, TwoStairsMakeEightOutwardFaces)
{
    for (const std::array<std::int32_t, 2> direction : {std::array<std::int32_t, 2>{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
        const GridPoint origin{100, 10, -40};
        const Segment stairs = makeStairs(origin, direction, 32, 2, 12, 8, 3, 4);
        ASSERT_EQ(stairs.faces.size(), 8u);
        const Point d{float(direction[0]), 0.0f, float(direction[1])}, s{-d[2], 0.0f, d[0]};
        const Point back{-d[0], 0.0f, -d[2]}, up{0, 1, 0}, down{0, -1, 0}, minusS{-s[0], 0.0f, -s[2]};
        const Point normals[] = {back, up, back, up, d, down, minusS, s};
        const std::uint16_t textures[] = {4, 3, 4, 3, 4, 3, 4, 4};
        const std::size_t corners[] = {4, 4, 4, 4, 4, 4, 6, 6};
        for (std::size_t f = 0; f < 8; ++f) {
            const Point n = faceNormal(stairs, stairs.faces[f]);
            for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(n[axis], normals[f][axis], 1e-6f) << "face " << f;
            EXPECT_EQ(stairs.faces[f].texture, textures[f]) << f;
            EXPECT_EQ(stairs.faces[f].loop.size(), corners[f]) << f;
        }
        // The first riser stands at the origin and the top tread 16 up, 12 to 24 along the climb.
        EXPECT_EQ(stairs.vertices[0], origin);
        const Point topTread = centreOf(stairs, stairs.faces[3]);
        EXPECT_FLOAT_EQ(topTread[1], 26.0f);
        EXPECT_FLOAT_EQ(topTread[0], 100.0f + 18.0f * d[0] + 16.0f * s[0]);
        EXPECT_FLOAT_EQ(topTread[2], -40.0f + 18.0f * d[2] + 16.0f * s[2]);
    }
}

TEST(MapSegmentBuilders, StairsOutOfRangeAreEmpty)
{
    struct Case {
        std::array<std::int32_t, 2> direction;
        std::int32_t width, steps, run, rise;
    };
    const Case cases[] = {
        {{1, 1}, 8, 2, 8, 8}, {{0, 0}, 8, 2, 8, 8}, {{2, 0}, 8, 2, 8, 8}, {{1, 0}, 0, 2, 8, 8},
        {{1, 0}, 8, 0, 8, 8}, {{1, 0}, 8, 2, 0, 8}, {{1, 0}, 8, 2, 8, -1},
    };
    for (const Case& c : cases) {
        const Segment stairs = makeStairs({0, 0, 0}, c.direction, c.width, c.steps, c.run, c.rise, 1, 2);
        EXPECT_TRUE(stairs.vertices.empty() && stairs.faces.empty())
            << c.direction[0] << "," << c.direction[1] << " " << c.width << " " << c.steps << " " << c.run << " " << c.rise;
    }
}

TEST(MapSegmentBuilders, HealingThreadsOnlyVerticesStrictlyInsideAnEdge)
{
    Segment s;
    s.vertices = {{0, 0, 0}, {16, 0, 0}, {16, 0, 16}, {4, 0, 0}, {8, 0, 0}, {8, 1, 0}, {0, 0, 0}, {4, 0, 0}};
    s.faces.push_back(Face{{0, 1, 2}});
    healTJunctions(s);
    // (8, 1, 0) is off the edge, index 6 repeats the end, index 7 repeats (4, 0, 0) and ties after 3.
    EXPECT_EQ(s.faces[0].loop, (std::vector<std::uint32_t>{0, 3, 7, 4, 1, 2}));

    Segment unit;
    unit.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    unit.faces.push_back(Face{{0, 1, 2}});
    const Segment before = unit;
    healTJunctions(unit);
    EXPECT_EQ(unit, before);
}

} // namespace segment_builders_test
