// Face normals, texture projection and triangulation of map segments, and the ray test
// against their faces.
#include <cmath>
#include <limits>

#include "world/core/KRMapSegmentInternals.h"

namespace KRMapSegment {
namespace {

constexpr float kTileWidth = 16.0f;
constexpr float kCosFiftyDegrees = 0.6427876f;

Point toPoint(const GridPoint& v)
{
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

Point minus(const Point& a, const Point& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point cross(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const Point& a, const Point& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

struct PlanePoint {
    double u = 0.0;
    double v = 0.0;
};

double turn(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c)
{
    return (b.u - a.u) * (c.v - b.v) - (b.v - a.v) * (c.u - b.u);
}

// The loop's points in the plane of its two minor axes, turned counter-clockwise.
std::vector<PlanePoint> planeProjection(const Segment& segment, const std::vector<std::uint32_t>& loop)
{
    const Point n = newellVector(segment, loop);
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    std::vector<PlanePoint> points;
    points.reserve(loop.size());
    for (std::uint32_t index : loop) {
        const GridPoint& p = segment.vertices[index];
        if (ax >= az && ax >= ay) points.push_back({double(p[1]), double(p[2])});
        else if (az >= ay) points.push_back({double(p[0]), double(p[1])});
        else points.push_back({double(p[2]), double(p[0])});
    }
    double twiceArea = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PlanePoint& a = points[i];
        const PlanePoint& b = points[(i + 1) % points.size()];
        twiceArea += a.u * b.v - b.u * a.v;
    }
    if (twiceArea < 0.0)
        for (PlanePoint& p : points) p.v = -p.v;
    return points;
}

class EarClipper {
public:
    EarClipper(std::vector<PlanePoint> points, std::vector<std::uint32_t>& out) : points_(std::move(points)), out_(out)
    {
        for (std::uint32_t i = 0; i < points_.size(); ++i) working_.push_back(i);
    }

    void run()
    {
        const std::size_t budget = points_.size() * points_.size();
        for (std::size_t removals = 0; removals < budget && working_.size() >= 4; ++removals)
            if (!removeOneCorner()) break;
        emitRest();
    }

private:
    bool removeOneCorner()
    {
        const std::size_t f = working_.size();
        for (std::size_t k = 0; k < f; ++k) {
            const std::uint32_t prev = working_[(k + f - 1) % f], cur = working_[k], next = working_[(k + 1) % f];
            const double corner = turn(points_[prev], points_[cur], points_[next]);
            if (std::fabs(corner) < 1e-9) {
                working_.erase(working_.begin() + std::ptrdiff_t(k));
                return true;
            }
            if (corner < 0.0 || holdsAnotherEntry(prev, cur, next)) continue;
            out_.insert(out_.end(), {prev, cur, next});
            working_.erase(working_.begin() + std::ptrdiff_t(k));
            return true;
        }
        return false;
    }

    bool holdsAnotherEntry(std::uint32_t prev, std::uint32_t cur, std::uint32_t next) const
    {
        const PlanePoint &a = points_[prev], &b = points_[cur], &c = points_[next];
        for (std::uint32_t other : working_) {
            if (other == prev || other == cur || other == next) continue;
            const PlanePoint& p = points_[other];
            if (turn(a, b, p) >= 0.0 && turn(b, c, p) >= 0.0 && turn(c, a, p) >= 0.0) return true;
        }
        return false;
    }

    void emitRest()
    {
        if (working_.size() < 3) return;
        for (std::size_t i = 1; i + 1 < working_.size(); ++i)
            out_.insert(out_.end(), {working_[0], working_[i], working_[i + 1]});
    }

    std::vector<PlanePoint> points_;
    std::vector<std::uint32_t>& out_;
    std::vector<std::uint32_t> working_;
};

// Distance along the ray to the triangle, or a negative value when it misses.
float rayTriangle(const Point& origin, const Point& direction, const Point& a, const Point& b, const Point& c,
                  bool doubleSided)
{
    const Point e1 = minus(b, a), e2 = minus(c, a);
    const Point p = cross(direction, e2);
    const float det = dot(e1, p);
    if (std::fabs(det) < 1e-9f || (det < 0.0f && !doubleSided)) return -1.0f;
    const Point s = minus(origin, a);
    const float u = dot(s, p) / det;
    if (u < 0.0f || u > 1.0f) return -1.0f;
    const Point q = cross(s, e1);
    const float v = dot(direction, q) / det;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    return dot(e2, q) / det;
}

} // namespace

Point newellVector(const Segment& segment, const std::vector<std::uint32_t>& loop)
{
    Point n{0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Point a = toPoint(segment.vertices[loop[i]]);
        const Point b = toPoint(segment.vertices[loop[(i + 1) % loop.size()]]);
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

Point faceNormal(const Segment& segment, const Face& face)
{
    const Point n = newellVector(segment, face.loop);
    const float length = std::sqrt(dot(n, n));
    if (!(length > 1e-12f)) return {0.0f, 1.0f, 0.0f};
    return {n[0] / length, n[1] / length, n[2] / length};
}

Resolved resolveProjection(const Point& normal, Projection projection)
{
    if (projection == Projection::Top) return Resolved::Top;
    if (projection == Projection::Auto && std::fabs(normal[1]) >= kCosFiftyDegrees) return Resolved::Top;
    if (std::fabs(normal[0]) >= std::fabs(normal[2])) return normal[0] >= 0.0f ? Resolved::PosX : Resolved::NegX;
    return normal[2] >= 0.0f ? Resolved::PosZ : Resolved::NegZ;
}

UV tileCoord(Resolved resolved, const Point& point)
{
    const float x = point[0] / kTileWidth, y = point[1] / kTileWidth, z = point[2] / kTileWidth;
    switch (resolved) {
    case Resolved::PosX: return {-z - 0.5f, -y};
    case Resolved::NegX: return {z - 0.5f, -y};
    case Resolved::PosZ: return {x - 0.5f, -y};
    case Resolved::NegZ: return {-x - 0.5f, -y};
    default: return {x - 0.5f, z - 0.5f};
    }
}

UV rotateUV(const UV& uv, int rotation)
{
    switch (rotation & 3) {
    case 1: return {uv[1], 1.0f - uv[0]};
    case 2: return {1.0f - uv[0], 1.0f - uv[1]};
    case 3: return {1.0f - uv[1], uv[0]};
    default: return uv;
    }
}

void triangulateLoop(const Segment& segment, const Face& face, std::vector<std::uint32_t>& corners)
{
    corners.clear();
    const std::size_t n = face.loop.size();
    if (n < 3) return;
    if (n == 3) corners = {0, 1, 2};
    else if (n == 4) corners = face.altDiagonal ? std::vector<std::uint32_t>{0, 1, 3, 1, 2, 3}
                                                : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
    else EarClipper(planeProjection(segment, face.loop), corners).run();
}

void triangulate(const Segment& segment, Mesh& mesh)
{
    mesh = Mesh{};
    std::vector<std::uint32_t> corners;
    for (std::uint32_t i = 0; i < segment.faces.size(); ++i) {
        const Face& face = segment.faces[i];
        triangulateLoop(segment, face, corners);
        if (corners.empty()) continue;
        const Point normal = faceNormal(segment, face);
        const auto resolved = static_cast<std::uint8_t>(resolveProjection(normal, face.projection));
        const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
        for (std::uint32_t index : face.loop)
            mesh.vertices.push_back({toPoint(segment.vertices[index]), normal, face.texture,
                                     static_cast<std::uint8_t>(face.rotation & 3u), resolved, face.flags});
        for (std::uint32_t corner : corners) mesh.indices.push_back(first + corner);
        mesh.triangleFaces.insert(mesh.triangleFaces.end(), corners.size() / 3, i);
    }
}

void solidTriangles(const Segment& segment, std::vector<Point>& triangles)
{
    std::vector<std::uint32_t> corners;
    for (const Face& face : segment.faces) {
        if (!(face.flags & Solid)) continue;
        triangulateLoop(segment, face, corners);
        for (std::uint32_t corner : corners) triangles.push_back(toPoint(segment.vertices[face.loop[corner]]));
    }
}

bool bounds(const Segment& segment, GridPoint& lower, GridPoint& upper)
{
    if (segment.vertices.empty()) return false;
    lower = upper = segment.vertices.front();
    for (const GridPoint& v : segment.vertices)
        for (int axis = 0; axis < 3; ++axis) {
            lower[axis] = std::min(lower[axis], v[axis]);
            upper[axis] = std::max(upper[axis], v[axis]);
        }
    return true;
}

int raycast(const Segment& segment, const Point& origin, const Point& direction, float& distance)
{
    float best = std::numeric_limits<float>::max();
    int hit = -1;
    std::vector<std::uint32_t> corners;
    for (std::size_t i = 0; i < segment.faces.size(); ++i) {
        const Face& face = segment.faces[i];
        triangulateLoop(segment, face, corners);
        for (std::size_t c = 0; c + 2 < corners.size(); c += 3) {
            const float t = rayTriangle(origin, direction, toPoint(segment.vertices[face.loop[corners[c]]]),
                                        toPoint(segment.vertices[face.loop[corners[c + 1]]]),
                                        toPoint(segment.vertices[face.loop[corners[c + 2]]]),
                                        (face.flags & DoubleSided) != 0);
            if (t > 0.0f && t < best) {
                best = t;
                hit = static_cast<int>(i);
            }
        }
    }
    if (hit >= 0) distance = best;
    return hit;
}

} // namespace KRMapSegment
