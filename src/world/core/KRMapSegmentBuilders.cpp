// The box and stairs builders of map segments, T-junction healing and the vertex look-up the
// builders and editing operations share.
#include <algorithm>
#include <cstdlib>

#include "world/core/KRMapSegmentInternals.h"

namespace KRMapSegment {
namespace {

using Wide = std::array<std::int64_t, 3>;

Wide wideDifference(const GridPoint& a, const GridPoint& b)
{
    return {std::int64_t(a[0]) - b[0], std::int64_t(a[1]) - b[1], std::int64_t(a[2]) - b[2]};
}

std::int64_t wideDot(const Wide& a, const Wide& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool collinear(const Wide& a, const Wide& b)
{
    return a[1] * b[2] - a[2] * b[1] == 0 && a[2] * b[0] - a[0] * b[2] == 0 && a[0] * b[1] - a[1] * b[0] == 0;
}

bool insideBox(const GridPoint& p, const GridPoint& a, const GridPoint& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (p[axis] < std::min(a[axis], b[axis]) || p[axis] > std::max(a[axis], b[axis])) return false;
    return true;
}

// Vertices lying strictly inside the edge a-b, ordered from a.
std::vector<std::uint32_t> verticesInsideEdge(const Segment& segment, std::uint32_t a, std::uint32_t b)
{
    const GridPoint& pa = segment.vertices[a];
    const GridPoint& pb = segment.vertices[b];
    const Wide edge = wideDifference(pb, pa);
    const std::int64_t lengthSquared = wideDot(edge, edge);
    std::vector<std::pair<std::int64_t, std::uint32_t>> found;
    if (lengthSquared <= 1) return {};
    for (std::uint32_t j = 0; j < segment.vertices.size(); ++j) {
        const GridPoint& p = segment.vertices[j];
        if (j == a || j == b || !insideBox(p, pa, pb)) continue;
        const Wide offset = wideDifference(p, pa);
        const std::int64_t t = wideDot(offset, edge);
        if (collinear(offset, edge) && t >= 1 && t < lengthSquared) found.emplace_back(t, j);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> inside;
    for (const auto& entry : found) inside.push_back(entry.second);
    return inside;
}

using SidePoint = GridPoint (*)(std::int32_t a, std::int32_t b, const GridPoint& lower, const GridPoint& upper);

struct BoxSide {
    int alongA; // 0 xs, 1 ys, 2 zs
    int alongB;
    SidePoint point;
    Point outward;
};

const BoxSide kBoxSides[] = {
    {0, 2, [](std::int32_t a, std::int32_t b, const GridPoint&, const GridPoint& hi) { return GridPoint{a, hi[1], b}; }, {0, 1, 0}},
    {0, 2, [](std::int32_t a, std::int32_t b, const GridPoint& lo, const GridPoint&) { return GridPoint{a, lo[1], b}; }, {0, -1, 0}},
    {0, 1, [](std::int32_t a, std::int32_t b, const GridPoint& lo, const GridPoint&) { return GridPoint{a, b, lo[2]}; }, {0, 0, -1}},
    {0, 1, [](std::int32_t a, std::int32_t b, const GridPoint&, const GridPoint& hi) { return GridPoint{a, b, hi[2]}; }, {0, 0, 1}},
    {2, 1, [](std::int32_t a, std::int32_t b, const GridPoint& lo, const GridPoint&) { return GridPoint{lo[0], b, a}; }, {-1, 0, 0}},
    {2, 1, [](std::int32_t a, std::int32_t b, const GridPoint&, const GridPoint& hi) { return GridPoint{hi[0], b, a}; }, {1, 0, 0}},
};

// Vertical cuts run every 16 units up from the bottom of the box.
std::vector<std::int32_t> heightCuts(std::int32_t lower, std::int32_t upper)
{
    std::vector<std::int32_t> cuts;
    for (std::int64_t y = lower; y < upper; y += 16) cuts.push_back(static_cast<std::int32_t>(y));
    cuts.push_back(upper);
    return cuts;
}

// One point of a flight of stairs: `along` the climb, `up`, `across` it.
struct Flight {
    GridPoint origin;
    std::int32_t dx, dz;

    GridPoint at(std::int32_t along, std::int32_t up, std::int32_t across) const
    {
        return {origin[0] + along * dx - across * dz, origin[1] + up, origin[2] + along * dz + across * dx};
    }
};

void addStairsFace(Segment& segment, VertexIndex& index, std::initializer_list<GridPoint> corners, const Point& normal,
                   std::uint16_t texture)
{
    std::vector<std::uint32_t> loop;
    for (const GridPoint& corner : corners) loop.push_back(index(corner));
    addFace(segment, std::move(loop), normal, texture);
}

} // namespace

VertexIndex::VertexIndex(Segment& segment) : segment_(segment)
{
    for (std::uint32_t i = 0; i < segment.vertices.size(); ++i) indices_.emplace(segment.vertices[i], i);
}

std::uint32_t VertexIndex::operator()(const GridPoint& position)
{
    const auto [it, added] = indices_.emplace(position, static_cast<std::uint32_t>(segment_.vertices.size()));
    if (added) segment_.vertices.push_back(position);
    return it->second;
}

std::vector<std::int32_t> tileCuts(std::int32_t a, std::int32_t b)
{
    std::vector<std::int32_t> cuts{a};
    for (std::int64_t line = ((std::int64_t(a) + 8) & ~std::int64_t(15)) + 8; line < b; line += 16)
        cuts.push_back(static_cast<std::int32_t>(line));
    cuts.push_back(b);
    return cuts;
}

void addFace(Segment& segment, std::vector<std::uint32_t> loop, const Point& normal, std::uint16_t texture)
{
    const Point n = newellVector(segment, loop);
    if (n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] < 0.0f) std::reverse(loop.begin(), loop.end());
    Face face;
    face.loop = std::move(loop);
    face.texture = texture;
    segment.faces.push_back(std::move(face));
}

Segment makeBox(const GridPoint& lo, const GridPoint& hi, std::uint16_t texture)
{
    Segment box;
    if (!(lo[0] < hi[0] && lo[1] < hi[1] && lo[2] < hi[2])) return box;
    const std::vector<std::int32_t> cuts[3] = {tileCuts(lo[0], hi[0]), heightCuts(lo[1], hi[1]), tileCuts(lo[2], hi[2])};
    VertexIndex index(box);
    for (const BoxSide& side : kBoxSides) {
        const std::vector<std::int32_t>& a = cuts[side.alongA];
        const std::vector<std::int32_t>& b = cuts[side.alongB];
        for (std::size_t i = 1; i < a.size(); ++i)
            for (std::size_t j = 1; j < b.size(); ++j)
                addFace(box,
                        {index(side.point(a[i - 1], b[j - 1], lo, hi)), index(side.point(a[i], b[j - 1], lo, hi)),
                         index(side.point(a[i], b[j], lo, hi)), index(side.point(a[i - 1], b[j], lo, hi))},
                        side.outward, texture);
    }
    healTJunctions(box);
    return box;
}

Segment makeStairs(const GridPoint& origin, const std::array<std::int32_t, 2>& direction, std::int32_t width,
                   std::int32_t steps, std::int32_t run, std::int32_t rise, std::uint16_t treadTexture,
                   std::uint16_t sideTexture)
{
    Segment stairs;
    if (width < 1 || steps < 1 || run < 1 || rise < 1 || std::abs(direction[0]) + std::abs(direction[1]) != 1)
        return stairs;
    const Flight f{origin, direction[0], direction[1]};
    const Point climb{float(f.dx), 0.0f, float(f.dz)}, back{-climb[0], 0.0f, -climb[2]};
    const Point across{float(-f.dz), 0.0f, float(f.dx)}, up{0.0f, 1.0f, 0.0f}, down{0.0f, -1.0f, 0.0f};
    const std::int32_t length = steps * run, height = steps * rise;
    VertexIndex index(stairs);
    for (std::int32_t k = 0; k < steps; ++k) {
        const std::int32_t a0 = k * run, a1 = (k + 1) * run, h0 = k * rise, h1 = (k + 1) * rise;
        addStairsFace(stairs, index, {f.at(a0, h0, 0), f.at(a0, h0, width), f.at(a0, h1, width), f.at(a0, h1, 0)}, back,
                      sideTexture);
        addStairsFace(stairs, index, {f.at(a0, h1, 0), f.at(a0, h1, width), f.at(a1, h1, width), f.at(a1, h1, 0)}, up,
                      treadTexture);
    }
    addStairsFace(stairs, index, {f.at(length, 0, 0), f.at(length, 0, width), f.at(length, height, width),
                                  f.at(length, height, 0)}, climb, sideTexture);
    addStairsFace(stairs, index, {f.at(0, 0, 0), f.at(0, 0, width), f.at(length, 0, width), f.at(length, 0, 0)}, down,
                  treadTexture);
    for (const std::int32_t b : {0, width}) {
        std::vector<std::uint32_t> profile{index(f.at(0, 0, b))};
        for (std::int32_t k = 0; k < steps; ++k) {
            profile.push_back(index(f.at(k * run, (k + 1) * rise, b)));
            profile.push_back(index(f.at((k + 1) * run, (k + 1) * rise, b)));
        }
        profile.push_back(index(f.at(length, 0, b)));
        const Point outward = b == 0 ? Point{-across[0], 0.0f, -across[2]} : across;
        addFace(stairs, std::move(profile), outward, sideTexture);
    }
    healTJunctions(stairs);
    return stairs;
}

void healTJunctions(Segment& segment)
{
    for (Face& face : segment.faces) {
        std::vector<std::uint32_t> healed;
        for (std::size_t i = 0; i < face.loop.size(); ++i) {
            const std::uint32_t a = face.loop[i], b = face.loop[(i + 1) % face.loop.size()];
            healed.push_back(a);
            for (std::uint32_t inside : verticesInsideEdge(segment, a, b))
                if (inside != healed.back()) healed.push_back(inside);
        }
        face.loop = std::move(healed);
    }
}

} // namespace KRMapSegment
