#include "ai/core/KRObjectFootprint.h"

#include "ai/core/KRFinitePoint.h"

#include "platform/KRLogger.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

// One solid interval of one cell, collected while rasterising and merged into runs afterwards.
struct KRObjectFootprint::CellInterval {
    std::uint32_t cell = 0;
    Run run;
};

namespace {

constexpr float kMinCellSize = 0.01f;
constexpr float kRunJoinGap = 0.5f;              // intervals closer than this join into one run
constexpr float kMinEdgeLengthSquared = 1e-10f;  // shorter polygon edges give no separating axis
constexpr float kHalfCellDiagonal = 0.7072f;     // slightly over √2 / 2
// A walk is sampled at most this often; longer walks are sampled more coarsely.
constexpr double kMaxSamples = double(1 << 20);

void logLine(const char* message)
{
    KRLogger::instance().stream(KRLogChannel::Console) << "[ObjectFootprint] " << message << '\n';
}

// The lowest and highest coordinate of the polygon's points on one axis.
glm::vec2 axisRange(const std::vector<glm::vec3>& polygon, int axis)
{
    glm::vec2 range(polygon.front()[axis]);
    for (const glm::vec3& point : polygon)
        range = {std::min(range.x, point[axis]), std::max(range.y, point[axis])};
    return range;
}

} // namespace

KRObjectFootprint KRObjectFootprint::build(const std::vector<glm::vec3>& vertices, const std::vector<unsigned>& indices,
                                           const Params& params)
{
    KRObjectFootprint footprint;
    footprint.bandLow = params.bandLow;
    footprint.bandHigh = params.bandHigh;
    if (!std::isfinite(params.cellSize)) {
        logLine("refused: the cell size is not a finite number");
        return footprint;
    }
    footprint.cellSize = std::max(params.cellSize, kMinCellSize);
    if (vertices.empty() || indices.size() < 3)
        return footprint;

    // Vertices that are not finite (or overflow when scaled) bound nothing and their triangles
    // are skipped.
    std::vector<glm::vec3> scaled(vertices.size());
    std::transform(vertices.begin(), vertices.end(), scaled.begin(), [&](const glm::vec3& v) { return v * params.scale; });
    glm::vec2 minimum(INFINITY), maximum(-INFINITY);
    for (const glm::vec3& vertex : scaled) {
        if (krFinite(vertex)) {
            minimum = glm::min(minimum, glm::vec2(vertex.x, vertex.z));
            maximum = glm::max(maximum, glm::vec2(vertex.x, vertex.z));
        }
    }
    if (!(minimum.x <= maximum.x && minimum.y <= maximum.y) || !footprint.allocateGrid(minimum, maximum))
        return footprint;
    const std::vector<Polygon> polygons = clipToBand(scaled, indices, params);
    if (footprint.cellTestCount(polygons) > kMaxCellTests) {
        logLine("refused: the mesh's triangles cover too many grid cells");
        return build({}, {}, params);
    }
    std::vector<CellInterval> intervals;
    for (const Polygon& polygon : polygons)
        footprint.rasterise(polygon, intervals);
    footprint.mergeRuns(intervals);
    footprint.measure();
    return footprint;
}

std::vector<KRObjectFootprint::Polygon> KRObjectFootprint::clipToBand(const std::vector<glm::vec3>& scaled,
                                                                      const std::vector<unsigned>& indices,
                                                                      const Params& params)
{
    std::vector<Polygon> polygons;
    Polygon triangle, below;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        triangle.clear();
        for (std::size_t corner = 0; corner < 3; ++corner) {
            const unsigned index = indices[t + corner];
            if (index >= scaled.size() || !krFinite(scaled[index]))
                break;
            triangle.push_back(scaled[index]);
        }
        if (triangle.size() < 3)
            continue;
        const glm::vec2 heights = axisRange(triangle, 1);
        if (heights.y < params.bandLow || heights.x > params.bandHigh)
            continue;
        clipToAxis(triangle, 1, true, params.bandLow, below);
        Polygon clipped;
        clipToAxis(below, 1, false, params.bandHigh, clipped);
        if (clipped.size() >= 3)
            polygons.push_back(std::move(clipped));
    }
    return polygons;
}

bool KRObjectFootprint::allocateGrid(const glm::vec2& minimum, const glm::vec2& maximum)
{
    const glm::vec2 corner = minimum - cellSize;
    const double cellsX = std::ceil((double(maximum.x) - corner.x) / cellSize) + 1.0;
    const double cellsZ = std::ceil((double(maximum.y) - corner.y) / cellSize) + 1.0;
    if (!(cellsX * cellsZ <= double(kMaxCells))) {
        logLine("refused: the mesh is too large for its cell size");
        return false;
    }
    origin = corner;
    dims = {int(cellsX), int(cellsZ)};
    cells.assign(std::size_t(dims.x) * std::size_t(dims.y), 0);
    return true;
}

bool KRObjectFootprint::cellBox(const Polygon& polygon, glm::ivec4& box) const
{
    const glm::vec2 xs = axisRange(polygon, 0), zs = axisRange(polygon, 2);
    return cellRange(xs.x, xs.y, 0, box.x, box.y) && cellRange(zs.x, zs.y, 1, box.z, box.w);
}

std::int64_t KRObjectFootprint::cellTestCount(const std::vector<Polygon>& polygons) const
{
    std::int64_t count = 0;
    for (const Polygon& polygon : polygons) {
        glm::ivec4 box;
        if (cellBox(polygon, box))
            count += std::int64_t(box.y - box.x + 1) * (box.w - box.z + 1);
    }
    return count;
}

void KRObjectFootprint::rasterise(const Polygon& polygon, std::vector<CellInterval>& intervals) const
{
    glm::ivec4 box;
    if (!cellBox(polygon, box))
        return;
    Polygon piece, scratch;
    for (int z = box.z; z <= box.w; ++z) {
        for (int x = box.x; x <= box.y; ++x) {
            const glm::vec2 cellMin = origin + glm::vec2(x, z) * cellSize;
            if (!overlapsCell(polygon, cellMin, cellSize))
                continue;
            clipToAxis(polygon, 0, true, cellMin.x, piece);
            clipToAxis(piece, 0, false, cellMin.x + cellSize, scratch);
            clipToAxis(scratch, 2, true, cellMin.y, piece);
            clipToAxis(piece, 2, false, cellMin.y + cellSize, scratch);
            const glm::vec2 heights = axisRange(scratch.empty() ? polygon : scratch, 1);
            intervals.push_back({std::uint32_t(x + z * dims.x), {heights.x, heights.y}});
        }
    }
}

void KRObjectFootprint::mergeRuns(std::vector<CellInterval>& intervals)
{
    std::sort(intervals.begin(), intervals.end(), [](const CellInterval& a, const CellInterval& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.run.bottom < b.run.bottom;
    });
    runStart.assign(cells.size() + 1, 0);
    std::size_t next = 0;
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        runStart[cell] = std::uint32_t(runs.size());
        for (; next < intervals.size() && intervals[next].cell == cell; ++next) {
            const Run& interval = intervals[next].run;
            cells[cell] = 1;
            if (runs.size() > runStart[cell] && interval.bottom <= runs.back().top + kRunJoinGap)
                runs.back().top = std::max(runs.back().top, interval.top);
            else
                runs.push_back(interval);
        }
    }
    runStart[cells.size()] = std::uint32_t(runs.size());
}

void KRObjectFootprint::measure()
{
    solidCount = 0;
    reach = 0.0f;
    for (std::size_t index = 0; index < cells.size(); ++index) {
        if (!cells[index])
            continue;
        ++solidCount;
        const float distance = glm::length(cellCentre(cellOfIndex(int(index))));
        reach = std::max(reach, distance + cellSize * kHalfCellDiagonal);
    }
}

void KRObjectFootprint::clipToAxis(const Polygon& polygon, int axis, bool keepAbove, float value, Polygon& out)
{
    out.clear();
    auto inside = [&](const glm::vec3& p) { return keepAbove ? p[axis] >= value : p[axis] <= value; };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const glm::vec3& from = polygon[i];
        const glm::vec3& to = polygon[(i + 1) % polygon.size()];
        const bool fromInside = inside(from);
        if (fromInside)
            out.push_back(from);
        if (fromInside != inside(to)) {
            const float t = (value - from[axis]) / (to[axis] - from[axis]);
            out.push_back(from + (to - from) * t);
        }
    }
}

bool KRObjectFootprint::overlapsCell(const Polygon& polygon, const glm::vec2& cellMin, float size)
{
    const glm::vec2 cellMax = cellMin + size;
    const glm::vec2 xs = axisRange(polygon, 0), zs = axisRange(polygon, 2);
    if (xs.y < cellMin.x || xs.x > cellMax.x || zs.y < cellMin.y || zs.x > cellMax.y)
        return false;
    const glm::vec2 corners[4] = {cellMin, {cellMax.x, cellMin.y}, cellMax, {cellMin.x, cellMax.y}};
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const glm::vec3& from = polygon[i];
        const glm::vec3& to = polygon[(i + 1) % polygon.size()];
        const glm::vec2 edge(to.x - from.x, to.z - from.z);
        if (glm::dot(edge, edge) < kMinEdgeLengthSquared)
            continue;
        const glm::vec2 normal(-edge.y, edge.x);
        float polygonLow = INFINITY, polygonHigh = -INFINITY, cellLow = INFINITY, cellHigh = -INFINITY;
        for (const glm::vec3& point : polygon) {
            const float d = glm::dot(normal, glm::vec2(point.x, point.z));
            polygonLow = std::min(polygonLow, d), polygonHigh = std::max(polygonHigh, d);
        }
        for (const glm::vec2& corner : corners) {
            const float d = glm::dot(normal, corner);
            cellLow = std::min(cellLow, d), cellHigh = std::max(cellHigh, d);
        }
        if (polygonHigh < cellLow || cellHigh < polygonLow)
            return false;
    }
    return true;
}

bool KRObjectFootprint::runBlocks(const Run& run, const KRFootprintVertical& v) const
{
    return cellSize + v.low < run.top && run.bottom < v.high;
}

bool KRObjectFootprint::solidAt(const glm::vec2& p, const KRFootprintVertical& v) const
{
    const int index = empty() ? -1 : cellIndexAt(p);
    return index >= 0 && cellBlocks(index, v);
}

bool KRObjectFootprint::cellBlocks(int index, const KRFootprintVertical& v) const
{
    for (std::uint32_t r = runStart[index]; r < runStart[index + 1]; ++r) {
        if (runBlocks(runs[r], v))
            return true;
    }
    return false;
}

std::vector<KRObjectFootprint::Run> KRObjectFootprint::runsAt(const glm::vec2& p) const
{
    const int index = empty() ? -1 : cellIndexAt(p);
    if (index < 0)
        return {};
    return {runs.begin() + runStart[index], runs.begin() + runStart[index + 1]};
}

KRObjectFootprint::Crossing KRObjectFootprint::segmentEnters(const glm::vec2& a, const glm::vec2& b,
                                                             const KRFootprintVertical& atA,
                                                             const KRFootprintVertical& atB) const
{
    if (empty() || !krFinite(a) || !krFinite(b))
        return {};
    const double length = glm::length(glm::dvec2(b) - glm::dvec2(a));
    const double steps = std::clamp(std::ceil(length / (double(cellSize) * 0.25)), 1.0, kMaxSamples);
    const int sampleCount = int(steps);
    // Between the ends the body keeps the higher of the two extents.
    const KRFootprintVertical& between = atB.low > atA.low ? atB : atA;

    int previousCell = cellIndexAt(a);
    KRFootprintVertical previous = atA;
    for (int i = 1; i <= sampleCount; ++i) {
        const float t = float(i) / float(sampleCount);
        const KRFootprintVertical& current = i == sampleCount ? atB : between;
        const int cell = cellIndexAt(a + (b - a) * t);
        if (cell >= 0 && cells[cell]) {
            Crossing crossing;
            crossing.cell = cellOfIndex(cell);
            crossing.fromLow = previous.low, crossing.fromHigh = previous.high;
            crossing.toLow = current.low, crossing.toHigh = current.high;
            for (std::uint32_t r = runStart[cell]; r < runStart[cell + 1]; ++r) {
                const Run& run = runs[r];
                crossing.run = run;
                const bool blocksNow = runBlocks(run, current);
                if (cell != previousCell) {
                    if (blocksNow) {
                        crossing.kind = Crossing::kEntersCell;
                        return crossing;
                    }
                    continue;
                }
                if (blocksNow && !runBlocks(run, previous)) {
                    crossing.kind = previous.low < current.low ? Crossing::kRisesInto : Crossing::kSinksInto;
                    return crossing;
                }
                const bool passedOver = previous.high <= run.bottom && current.low >= run.top;
                const bool passedUnder = current.high <= run.bottom && previous.low >= run.top;
                if (!blocksNow && (passedOver || passedUnder)) {
                    crossing.kind = Crossing::kPassesOver;
                    return crossing;
                }
            }
        }
        previousCell = cell;
        previous = current;
    }
    return {};
}

KRObjectFootprint::Nearest KRObjectFootprint::nearestSolid(const glm::vec2& p, float radius,
                                                           const KRFootprintVertical& v) const
{
    Nearest nearest;
    int firstX, lastX, firstZ, lastZ;
    if (!(radius > 0.0f) || empty() || !krFinite(p) || !cellRange(p.x - radius, p.x + radius, 0, firstX, lastX)
        || !cellRange(p.y - radius, p.y + radius, 1, firstZ, lastZ))
        return nearest;
    float best = radius;
    for (int z = firstZ; z <= lastZ; ++z) {
        for (int x = firstX; x <= lastX; ++x) {
            const int index = x + z * dims.x;
            if (!cells[index])
                continue;
            const glm::vec2 centre = cellCentre({x, z});
            const float distance = glm::length(centre - p);
            if (distance >= best || !cellBlocks(index, v))
                continue;
            best = distance;
            nearest = {true, centre, distance};
        }
    }
    return nearest;
}

int KRObjectFootprint::cellIndexAt(const glm::vec2& p) const
{
    const glm::vec2 cell = glm::floor((p - origin) / cellSize);
    if (!(cell.x >= 0.0f && cell.x < float(dims.x) && cell.y >= 0.0f && cell.y < float(dims.y)))
        return -1;
    return int(cell.x) + int(cell.y) * dims.x;
}

bool KRObjectFootprint::cellRange(float low, float high, int axis, int& first, int& last) const
{
    const float lowCell = std::floor((low - origin[axis]) / cellSize);
    const float highCell = std::floor((high - origin[axis]) / cellSize);
    const float lastCell = float(dims[axis] - 1);
    if (!(lowCell <= highCell && highCell >= 0.0f && lowCell <= lastCell))
        return false;
    first = int(std::max(lowCell, 0.0f));
    last = int(std::min(highCell, lastCell));
    return true;
}

glm::vec2 KRObjectFootprint::cellCentre(const glm::ivec2& cell) const
{
    return origin + (glm::vec2(cell) + 0.5f) * cellSize;
}
