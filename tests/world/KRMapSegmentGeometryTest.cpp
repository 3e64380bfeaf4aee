// Face normals, projections, texture mapping, triangulation, bounds and the ray test of map segments.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "world/core/KRMapSegment.h"

namespace segment_geometry_test {
using namespace KRMapSegment;

namespace {

Segment polygon(std::vector<GridPoint> corners, std::uint8_t flags = Solid | Walkable)
{
    Segment s;
    s.vertices = std::move(corners);
    Face face;
    for (std::uint32_t i = 0; i < s.vertices.size(); ++i) face.loop.push_back(i);
    face.flags = flags;
    s.faces.push_back(face);
    return s;
}

// A level square seen counter-clockwise from above, so it faces up.
Segment floorSquare(std::int32_t y = 0)
{
    return polygon({{0, y, 0}, {0, y, 16}, {16, y, 16}, {16, y, 0}});
}

std::vector<std::uint32_t> cornersOf(const Mesh& mesh)
{
    return mesh.indices;
}

double twiceAreaXZ(const Point& a, const Point& b, const Point& c)
{
    return (b[0] - a[0]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[0] - a[0]);
}

} // namespace

TEST(MapSegmentGeometry, NormalsAndProjections)
{
    struct Case {
        const char* what;
        Point normal;
        Projection projection;
        Resolved expected;
    };
    const float c55 = std::cos(55.0f * 3.14159265f / 180.0f), s55 = std::sin(55.0f * 3.14159265f / 180.0f);
    const float c45 = std::cos(45.0f * 3.14159265f / 180.0f);
    const Case cases[] = {
        {"tilted 55 degrees from level is a wall", {s55, c55, 0.0f}, Projection::Auto, Resolved::PosX},
        {"tilted 45 degrees from level is a top", {c45, c45, 0.0f}, Projection::Auto, Resolved::Top},
        {"a ceiling is a top too", {0.0f, -1.0f, 0.0f}, Projection::Auto, Resolved::Top},
        {"top forced on a wall", {0.0f, 0.0f, 1.0f}, Projection::Top, Resolved::Top},
        {"wall forced on a floor", {0.0f, 1.0f, 0.0f}, Projection::Wall, Resolved::PosX},
        {"equal x and z goes to an x side", {-0.7071f, 0.0f, 0.7071f}, Projection::Wall, Resolved::NegX},
        {"equal x and z, positive", {0.7071f, 0.0f, -0.7071f}, Projection::Auto, Resolved::PosX},
        {"+z wall", {0.1f, 0.0f, 0.9f}, Projection::Auto, Resolved::PosZ},
        {"-z wall", {0.1f, 0.0f, -0.9f}, Projection::Auto, Resolved::NegZ},
        {"unknown stored projection is a wall", {0.0f, 0.0f, -1.0f}, static_cast<Projection>(7), Resolved::NegZ},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveProjection(c.normal, c.projection), c.expected) << c.what;

    const Segment collinear = polygon({{0, 0, 0}, {8, 0, 0}, {16, 0, 0}});
    EXPECT_EQ(faceNormal(collinear, collinear.faces[0]), (Point{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(resolveProjection(faceNormal(collinear, collinear.faces[0]), Projection::Auto), Resolved::Top);
    const Segment floor = floorSquare();
    EXPECT_EQ(faceNormal(floor, floor.faces[0]), (Point{0.0f, 1.0f, 0.0f}));
    const Segment wall = polygon({{0, 0, 0}, {16, 0, 0}, {16, 16, 0}, {0, 16, 0}});
    EXPECT_EQ(faceNormal(wall, wall.faces[0]), (Point{0.0f, 0.0f, 1.0f}));
}

TEST(MapSegmentGeometry, TextureCoordinatesAreWholeOnGridLinesAndRotate)
{
    struct Case {
        Resolved resolved;
        Point point;
        UV expected;
    };
    const Case cases[] = {
        {Resolved::Top, {8.0f, 100.0f, 24.0f}, {0.0f, 1.0f}},
        {static_cast<Resolved>(9), {8.0f, 100.0f, 24.0f}, {0.0f, 1.0f}},
        {Resolved::PosX, {0.0f, 32.0f, 24.0f}, {-2.0f, -2.0f}},
        {Resolved::NegX, {0.0f, 16.0f, 24.0f}, {1.0f, -1.0f}},
        {Resolved::PosZ, {40.0f, 8.0f, 0.0f}, {2.0f, -0.5f}},
        {Resolved::NegZ, {40.0f, 0.0f, 0.0f}, {-3.0f, 0.0f}},
    };
    for (const Case& c : cases) EXPECT_EQ(tileCoord(c.resolved, c.point), c.expected) << int(c.resolved);

    const UV uv{0.25f, 0.75f};
    EXPECT_EQ(rotateUV(uv, 0), uv);
    EXPECT_EQ(rotateUV(uv, 1), (UV{0.75f, 0.75f}));
    EXPECT_EQ(rotateUV(uv, 2), (UV{0.75f, 0.25f}));
    EXPECT_EQ(rotateUV(uv, 3), (UV{0.25f, 0.25f}));
    EXPECT_EQ(rotateUV(uv, 5), rotateUV(uv, 1));
}

TEST(MapSegmentGeometry, QuadsSplitAlongTheChosenDiagonal)
{
    Segment square = floorSquare();
    Mesh mesh;
    triangulate(square, mesh);
    EXPECT_EQ(cornersOf(mesh), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    square.faces[0].altDiagonal = true;
    triangulate(square, mesh);
    EXPECT_EQ(cornersOf(mesh), (std::vector<std::uint32_t>{0, 1, 3, 1, 2, 3}));
}

TEST(MapSegmentGeometry, AnLShapedFloorIsCoveredWithoutCrossingItsNotch)
{
    // An L of area 3 × 16² facing up, the notch at x > 16, z > 16.
    const std::vector<GridPoint> l = {{0, 0, 0}, {0, 0, 32}, {16, 0, 32}, {16, 0, 16}, {32, 0, 16}, {32, 0, 0}};
    for (bool clockwise : {false, true}) {
        std::vector<GridPoint> corners = l;
        if (clockwise) std::reverse(corners.begin(), corners.end());
        const Segment s = polygon(corners);
        Mesh mesh;
        triangulate(s, mesh);
        ASSERT_EQ(mesh.indices.size(), 12u) << clockwise;
        double area = 0.0;
        for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
            const Point &a = mesh.vertices[mesh.indices[t]].position, &b = mesh.vertices[mesh.indices[t + 1]].position,
                        &c = mesh.vertices[mesh.indices[t + 2]].position;
            const double signedArea = twiceAreaXZ(a, b, c);
            // Every triangle keeps the loop's own turning direction.
            EXPECT_EQ(signedArea < 0.0, !clockwise) << clockwise;
            area += std::fabs(signedArea) / 2.0;
            const float cx = (a[0] + b[0] + c[0]) / 3.0f, cz = (a[2] + b[2] + c[2]) / 3.0f;
            EXPECT_FALSE(cx > 16.0f && cz > 16.0f) << "a triangle crosses the notch";
        }
        EXPECT_DOUBLE_EQ(area, 3.0 * 256.0);
    }
}

TEST(MapSegmentGeometry, StraightCornersAndShortLoopsYieldNoTriangles)
{
    // A five-entry loop whose first entry lies in the middle of an edge.
    const Segment s = polygon({{8, 0, 16}, {16, 0, 16}, {16, 0, 0}, {0, 0, 0}, {0, 0, 16}});
    Mesh mesh;
    triangulate(s, mesh);
    EXPECT_EQ(mesh.vertices.size(), 5u);
    EXPECT_EQ(mesh.indices.size(), 6u);
    for (std::uint32_t index : mesh.indices) EXPECT_NE(index, 0u) << "the straight corner got a triangle";

    Segment two = floorSquare();
    two.faces.insert(two.faces.begin(), Face{{0, 1}});
    triangulate(two, mesh);
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.triangleFaces, (std::vector<std::uint32_t>{1, 1}));
}

TEST(MapSegmentGeometry, MeshVerticesCarryTheirFaceAndSolidTrianglesAppend)
{
    Segment s = floorSquare(4);
    s.faces[0].texture = 7;
    s.faces[0].rotation = 6;
    s.faces[0].flags = Solid | DoubleSided;
    Segment wall = polygon({{0, 0, 0}, {16, 0, 0}, {16, 16, 0}}, Walkable);
    s.vertices.insert(s.vertices.end(), wall.vertices.begin(), wall.vertices.end());
    s.faces.push_back(Face{{4, 5, 6}, 3, 1, Projection::Auto, Walkable, false});

    Mesh mesh;
    triangulate(s, mesh);
    ASSERT_EQ(mesh.vertices.size(), 7u);
    EXPECT_EQ(mesh.triangleFaces, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(mesh.indices.back(), 6u);
    const MeshVertex& v = mesh.vertices[0];
    EXPECT_EQ(v.position, (Point{0.0f, 4.0f, 0.0f}));
    EXPECT_EQ(v.normal, (Point{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(v.texture, 7);
    EXPECT_EQ(v.rotation, 2);
    EXPECT_EQ(v.resolved, std::uint8_t(Resolved::Top));
    EXPECT_EQ(v.flags, Solid | DoubleSided);
    EXPECT_EQ(mesh.vertices[4].resolved, std::uint8_t(Resolved::PosZ));

    std::vector<Point> triangles{{1.0f, 2.0f, 3.0f}};
    solidTriangles(s, triangles);
    ASSERT_EQ(triangles.size(), 7u) << "the kept point and two triangles of the solid face only";
    EXPECT_EQ(triangles[1], (Point{0.0f, 4.0f, 0.0f}));
    EXPECT_EQ(triangles[3], (Point{16.0f, 4.0f, 16.0f}));
}

TEST(MapSegmentGeometry, BoundsCoverEveryVertex)
{
    GridPoint lower{1, 1, 1}, upper{2, 2, 2};
    EXPECT_FALSE(bounds(Segment{}, lower, upper));
    EXPECT_EQ(lower, (GridPoint{1, 1, 1}));
    Segment s = floorSquare(3);
    s.vertices.push_back({-5, 40, 2}); // used by no face, counted all the same
    ASSERT_TRUE(bounds(s, lower, upper));
    EXPECT_EQ(lower, (GridPoint{-5, 3, 0}));
    EXPECT_EQ(upper, (GridPoint{16, 40, 16}));
}

TEST(MapSegmentGeometry, RaysHitTheFrontOfFacesAndTheNearestFirst)
{
    Segment s = floorSquare(0);
    const Segment upper = floorSquare(10);
    for (const GridPoint& v : upper.vertices) s.vertices.push_back(v);
    s.faces.push_back(Face{{4, 5, 6, 7}});

    struct Case {
        const char* what;
        std::uint8_t lowerFlags;
        Point origin, direction;
        int face;
        float distance;
    };
    const Case cases[] = {
        {"from above, the upper floor first", Solid, {4, 20, 4}, {0, -1, 0}, 1, 10.0f},
        {"a long direction counts in its own lengths", Solid, {4, 20, 4}, {0, -5, 0}, 1, 2.0f},
        {"from between, down onto the lower floor", Solid, {4, 5, 4}, {0, -1, 0}, 0, 5.0f},
        {"from below a single-sided floor: nothing", Solid, {4, -5, 4}, {0, 1, 0}, -1, 99.0f},
        {"from below a double-sided floor", Solid | DoubleSided, {4, -5, 4}, {0, 1, 0}, 0, 5.0f},
        {"beside the floors", Solid, {40, 20, 4}, {0, -1, 0}, -1, 99.0f},
        {"pointing away", Solid, {4, 20, 4}, {0, 1, 0}, -1, 99.0f},
    };
    for (const Case& c : cases) {
        s.faces[0].flags = c.lowerFlags;
        float distance = 99.0f;
        EXPECT_EQ(raycast(s, c.origin, c.direction, distance), c.face) << c.what;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.what;
    }
}

} // namespace segment_geometry_test
