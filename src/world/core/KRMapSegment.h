// Authored map segments: solid geometry (bridge decks, ledges, stairs, walls) placed on top of
// a legacy map, stored as whole-number vertices and textured polygonal faces, and their JSON form.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace KRMapSegment {

enum class Projection : std::uint8_t { Auto = 0, Top = 1, Wall = 2 };

enum FaceFlag : std::uint8_t { Solid = 1, Walkable = 2, DoubleSided = 4 };

// What a face's projection comes to once its normal is known: textured from above, or from
// the +x, -x, +z or -z side.
enum class Resolved : std::uint8_t { Top = 0, PosX = 1, NegX = 2, PosZ = 3, NegZ = 4 };

using GridPoint = std::array<std::int32_t, 3>;
using Point = std::array<float, 3>;
using UV = std::array<float, 2>;

struct Face {
    std::vector<std::uint32_t> loop;    // indices into the segment's vertices, around the polygon
    std::uint16_t texture = 0;          // layer of the map's terrain texture array
    std::uint8_t rotation = 0;          // quarter turns of the texture (low two bits)
    Projection projection = Projection::Auto;
    std::uint8_t flags = Solid | Walkable;
    bool altDiagonal = false;           // split a quad along its other diagonal

    bool operator==(const Face&) const = default;
};

struct Segment {
    std::string name;                                 // the author's label, may be empty
    std::vector<GridPoint> vertices;                  // corner points in world units, y up
    std::vector<Face> faces;

    bool operator==(const Segment&) const = default;
};

struct MeshVertex {
    Point position{};
    Point normal{};          // the face normal, the same for every vertex of a face
    std::uint16_t texture = 0;
    std::uint8_t rotation = 0; // low two bits of the face's rotation
    std::uint8_t resolved = 0; // the face's Resolved projection
    std::uint8_t flags = 0;
};

// The triangulated form of one segment: one vertex per loop entry of every face that yields
// triangles (never shared between faces), three indices and one face number per triangle.
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> triangleFaces;
};

// Face geometry and triangulation.
Point faceNormal(const Segment& segment, const Face& face); // unit Newell normal, (0, 1, 0) when degenerate
Resolved resolveProjection(const Point& normal, Projection projection);
UV tileCoord(Resolved resolved, const Point& point); // the terrain shader's mapping, 16-unit tiles
UV rotateUV(const UV& uv, int rotation);
void triangulate(const Segment& segment, Mesh& mesh);
// Appends three points per triangle of every solid face; never clears `triangles`.
void solidTriangles(const Segment& segment, std::vector<Point>& triangles);
bool bounds(const Segment& segment, GridPoint& lower, GridPoint& upper);
// Index of the nearest face the ray hits (distance in lengths of `direction`), or -1.
int raycast(const Segment& segment, const Point& origin, const Point& direction, float& distance);

// Builders: new segments whose faces are cut at the terrain's grid lines and share vertices.
Segment makeBox(const GridPoint& lower, const GridPoint& upper, std::uint16_t texture);
Segment makeStairs(const GridPoint& origin, const std::array<std::int32_t, 2>& direction, std::int32_t width,
                   std::int32_t steps, std::int32_t run, std::int32_t rise, std::uint16_t treadTexture,
                   std::uint16_t sideTexture);
// Threads every vertex lying inside a face edge into that edge, so neighbours meet without cracks.
void healTJunctions(Segment& segment);

// Editing operations. The two that can fail leave the segment unchanged and describe why in
// `message` (when given).
void moveVertices(Segment& segment, const std::vector<std::uint32_t>& vertices, const GridPoint& offset);
bool subdivideFace(Segment& segment, std::uint32_t face, std::int32_t columns, std::int32_t rows,
                   std::string* message = nullptr);
bool extrudeFaces(Segment& segment, const std::vector<std::uint32_t>& faces, std::int32_t distance,
                  std::string* message = nullptr);
void weld(Segment& segment);
void deleteFaces(Segment& segment, std::vector<std::uint32_t> faces);
void conformToGround(Segment& segment, const std::vector<std::uint32_t>& vertices,
                     const std::function<float(float, float)>& groundHeight);

// Reads a segments array; every problem drops the smallest unit holding it and is appended
// to `problems` (when given) as one line. Never throws for bad content.
std::vector<Segment> fromJson(const nlohmann::json& value, std::vector<std::string>* problems);
// The JSON array that fromJson reads back to the same segments.
nlohmann::json toJson(const std::vector<Segment>& segments);

} // namespace KRMapSegment
