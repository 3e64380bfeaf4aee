// The operations with which an author reshapes a segment in place. Every result stays on the
// unit grid; the two operations that can fail check everything before they change anything.
#include <algorithm>
#include <cmath>
#include <set>

#include "world/core/KRMapSegmentInternals.h"

namespace KRMapSegment {
namespace {

using Edge = std::pair<std::uint32_t, std::uint32_t>;
using Exact = std::array<double, 3>;

std::vector<std::uint32_t> distinctBelow(std::vector<std::uint32_t> indices, std::size_t count)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    indices.erase(std::lower_bound(indices.begin(), indices.end(), count), indices.end());
    return indices;
}

bool fail(std::string* message, const char* text)
{
    if (message) *message = text;
    return false;
}

std::int32_t roundToGrid(double value)
{
    return static_cast<std::int32_t>(std::round(value));
}

bool isCorner(const GridPoint& prev, const GridPoint& cur, const GridPoint& next)
{
    const std::int64_t a[3] = {std::int64_t(cur[0]) - prev[0], std::int64_t(cur[1]) - prev[1], std::int64_t(cur[2]) - prev[2]};
    const std::int64_t b[3] = {std::int64_t(next[0]) - cur[0], std::int64_t(next[1]) - cur[1], std::int64_t(next[2]) - cur[2]};
    return a[1] * b[2] - a[2] * b[1] != 0 || a[2] * b[0] - a[0] * b[2] != 0 || a[0] * b[1] - a[1] * b[0] != 0;
}

std::vector<GridPoint> faceCorners(const Segment& segment, const Face& face)
{
    std::vector<GridPoint> corners;
    const std::size_t n = face.loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const GridPoint& cur = segment.vertices[face.loop[i]];
        if (isCorner(segment.vertices[face.loop[(i + n - 1) % n]], cur, segment.vertices[face.loop[(i + 1) % n]]))
            corners.push_back(cur);
    }
    return corners;
}

Exact lerp(const GridPoint& a, const GridPoint& b, double s)
{
    return {a[0] + (double(b[0]) - a[0]) * s, a[1] + (double(b[1]) - a[1]) * s, a[2] + (double(b[2]) - a[2]) * s};
}

// Grid points of a four-cornered face: `columns` along K0-K1, `rows` along K1-K2.
std::vector<std::vector<GridPoint>> cutGrid(const std::vector<GridPoint>& k, std::int32_t columns, std::int32_t rows)
{
    std::vector<std::vector<GridPoint>> grid(std::size_t(columns) + 1, std::vector<GridPoint>(std::size_t(rows) + 1));
    for (std::int32_t i = 0; i <= columns; ++i)
        for (std::int32_t j = 0; j <= rows; ++j) {
            const double s = double(i) / columns, t = double(j) / rows;
            const Exact near = lerp(k[0], k[1], s), far = lerp(k[3], k[2], s);
            for (int axis = 0; axis < 3; ++axis)
                grid[i][j][axis] = roundToGrid((1.0 - t) * near[axis] + t * far[axis]);
        }
    return grid;
}

bool hasEqualNeighbours(const std::vector<std::vector<GridPoint>>& grid)
{
    for (std::size_t i = 0; i < grid.size(); ++i)
        for (std::size_t j = 0; j < grid[i].size(); ++j)
            if ((i + 1 < grid.size() && grid[i][j] == grid[i + 1][j]) ||
                (j + 1 < grid[i].size() && grid[i][j] == grid[i][j + 1]))
                return true;
    return false;
}

// Copies of vertices moved by an offset, made the first time each is asked for.
class MovedCopies {
public:
    MovedCopies(Segment& segment, const GridPoint& offset) : segment_(segment), offset_(offset) {}

    std::uint32_t operator()(std::uint32_t original)
    {
        auto it = copies_.find(original);
        if (it != copies_.end()) return it->second;
        const GridPoint& p = segment_.vertices[original];
        const GridPoint moved{p[0] + offset_[0], p[1] + offset_[1], p[2] + offset_[2]};
        const auto copy = static_cast<std::uint32_t>(segment_.vertices.size());
        segment_.vertices.push_back(moved);
        copies_.emplace(original, copy);
        return copy;
    }

private:
    Segment& segment_;
    GridPoint offset_;
    std::map<std::uint32_t, std::uint32_t> copies_;
};

const char* extrusionOffset(const Segment& segment, const std::vector<std::uint32_t>& selection,
                            std::int32_t distance, GridPoint& offset)
{
    if (selection.empty()) return "no faces selected";
    if (distance == 0) return "a distance of zero moves nothing";
    double sum[3] = {0.0, 0.0, 0.0};
    for (std::uint32_t f : selection) {
        const Point n = faceNormal(segment, segment.faces[f]);
        for (int axis = 0; axis < 3; ++axis) sum[axis] += n[axis];
    }
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (length < 1e-6) return "the faces point every way at once";
    for (int axis = 0; axis < 3; ++axis) offset[axis] = roundToGrid(sum[axis] / length * distance);
    if (offset == GridPoint{0, 0, 0}) return "that distance rounds to nothing on the unit grid";
    return nullptr;
}

// Each directed edge of the selected faces with the highest-numbered selected face holding it.
std::map<Edge, std::uint32_t> selectedEdges(const Segment& segment, const std::vector<std::uint32_t>& selection)
{
    std::map<Edge, std::uint32_t> edges;
    for (std::uint32_t f : selection) {
        const std::vector<std::uint32_t>& loop = segment.faces[f].loop;
        for (std::size_t i = 0; i < loop.size(); ++i) edges[{loop[i], loop[(i + 1) % loop.size()]}] = f;
    }
    return edges;
}

} // namespace

void moveVertices(Segment& segment, const std::vector<std::uint32_t>& vertices, const GridPoint& offset)
{
    for (std::uint32_t v : distinctBelow(vertices, segment.vertices.size()))
        for (int axis = 0; axis < 3; ++axis) segment.vertices[v][axis] += offset[axis];
}

bool subdivideFace(Segment& segment, std::uint32_t face, std::int32_t columns, std::int32_t rows, std::string* message)
{
    if (face >= segment.faces.size()) return fail(message, "no such face");
    if (columns < 1 || rows < 1 || (columns == 1 && rows == 1)) return fail(message, "nothing to cut");
    const std::vector<GridPoint> corners = faceCorners(segment, segment.faces[face]);
    if (corners.size() != 4) return fail(message, "only a four-cornered face can be cut into a grid");
    const std::vector<std::vector<GridPoint>> grid = cutGrid(corners, columns, rows);
    if (hasEqualNeighbours(grid)) return fail(message, "too small to cut that finely on the unit grid");

    Face cell = segment.faces[face];
    segment.faces.erase(segment.faces.begin() + face);
    VertexIndex index(segment);
    for (std::int32_t i = 0; i < columns; ++i)
        for (std::int32_t j = 0; j < rows; ++j) {
            cell.loop = {index(grid[i][j]), index(grid[i + 1][j]), index(grid[i + 1][j + 1]), index(grid[i][j + 1])};
            segment.faces.push_back(cell);
        }
    healTJunctions(segment);
    return true;
}

bool extrudeFaces(Segment& segment, const std::vector<std::uint32_t>& faces, std::int32_t distance, std::string* message)
{
    const std::vector<std::uint32_t> selection = distinctBelow(faces, segment.faces.size());
    GridPoint offset{};
    if (const char* problem = extrusionOffset(segment, selection, distance, offset)) return fail(message, problem);

    const std::map<Edge, std::uint32_t> edges = selectedEdges(segment, selection);
    MovedCopies moved(segment, offset);
    std::vector<Face> sides;
    for (const auto& [edge, owner] : edges) {
        if (edges.count({edge.second, edge.first})) continue;
        const Face& source = segment.faces[owner];
        Face side;
        side.texture = source.texture;
        side.rotation = source.rotation;
        side.flags = source.flags;
        const std::uint32_t farEnd = moved(edge.second);
        side.loop = {edge.first, edge.second, farEnd, moved(edge.first)};
        sides.push_back(std::move(side));
    }
    for (std::uint32_t f : selection)
        for (std::uint32_t& entry : segment.faces[f].loop) entry = moved(entry);
    segment.faces.insert(segment.faces.end(), sides.begin(), sides.end());
    weld(segment);
    healTJunctions(segment);
    return true;
}

void weld(Segment& segment)
{
    VertexIndex first(segment);
    std::vector<std::uint32_t> canonical;
    for (const GridPoint& v : segment.vertices) canonical.push_back(first(v));
    std::vector<Face> kept;
    for (Face& face : segment.faces) {
        std::vector<std::uint32_t> loop;
        for (std::uint32_t entry : face.loop)
            if (loop.empty() || canonical[entry] != loop.back()) loop.push_back(canonical[entry]);
        while (loop.size() > 1 && loop.back() == loop.front()) loop.pop_back();
        if (loop.size() < 3) continue;
        face.loop = std::move(loop);
        kept.push_back(std::move(face));
    }
    segment.faces = std::move(kept);
    dropUnusedVertices(segment);
}

void deleteFaces(Segment& segment, std::vector<std::uint32_t> faces)
{
    const std::vector<std::uint32_t> doomed = distinctBelow(std::move(faces), segment.faces.size());
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) segment.faces.erase(segment.faces.begin() + *it);
    dropUnusedVertices(segment);
}

void conformToGround(Segment& segment, const std::vector<std::uint32_t>& vertices,
                     const std::function<float(float, float)>& groundHeight)
{
    for (std::uint32_t v : distinctBelow(vertices, segment.vertices.size())) {
        GridPoint& p = segment.vertices[v];
        p[1] = roundToGrid(groundHeight(float(p[0]), float(p[2])));
    }
    healTJunctions(segment);
}

void dropUnusedVertices(Segment& segment)
{
    constexpr std::uint32_t kUnused = ~0u;
    std::vector<std::uint32_t> renumbered(segment.vertices.size(), kUnused);
    for (const Face& face : segment.faces)
        for (std::uint32_t entry : face.loop) renumbered[entry] = 0;
    std::vector<GridPoint> kept;
    for (std::uint32_t i = 0; i < segment.vertices.size(); ++i)
        if (renumbered[i] != kUnused) {
            renumbered[i] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(segment.vertices[i]);
        }
    segment.vertices = std::move(kept);
    for (Face& face : segment.faces)
        for (std::uint32_t& entry : face.loop) entry = renumbered[entry];
}

} // namespace KRMapSegment
