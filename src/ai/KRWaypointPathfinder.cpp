#include "ai/KRWaypointPathfinder.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>

namespace {

constexpr int kBorderTiles = 4;

struct SearchNode {
    KRWaypointPathfinder::Cell cell;
    float g = std::numeric_limits<float>::infinity();
    float h = 0.0f;
    float f = 0.0f;
    const SearchNode* parent = nullptr;
    bool closed = false;
};

std::int64_t cellKey(const KRWaypointPathfinder::Cell& cell)
{
    return (static_cast<std::int64_t>(cell.first) << 32) | static_cast<std::uint32_t>(cell.second);
}

struct HigherF {
    bool operator()(const SearchNode* a, const SearchNode* b) const { return a->f > b->f; }
};

} // namespace

KRWaypointPathfinder::KRWaypointPathfinder(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources)
    : m_map(std::move(map)), m_resources(std::move(resources))
{
}

KRWaypointPathfinder::Cell KRWaypointPathfinder::worldToGrid(const glm::vec3& position)
{
    return {static_cast<int>(std::floor(position.x / kCellSize)), static_cast<int>(std::floor(position.z / kCellSize))};
}

glm::vec3 KRWaypointPathfinder::gridToWorld(const Cell& cell)
{
    return {cell.first * kCellSize + kCellSize / 2.0f, 0.0f, cell.second * kCellSize + kCellSize / 2.0f};
}

bool KRWaypointPathfinder::isGridCellWalkable(const Cell& cell, bool avoidWater) const
{
    if (!m_map) {
        return false;
    }
    const glm::vec3 centre = gridToWorld(cell);
    const float tile = m_map->getTileLength();
    const int tileX = static_cast<int>(centre.x / tile), tileZ = static_cast<int>(centre.z / tile);
    const bool inside = tileX > kBorderTiles - 1 && tileX < m_map->getWidth() - kBorderTiles &&
                        tileZ > kBorderTiles - 1 && tileZ < m_map->getHeight() - kBorderTiles;
    return inside && !(avoidWater && m_map->hasWaterAt(tileX, tileZ));
}

float KRWaypointPathfinder::heuristic(const Cell& a, const Cell& b)
{
    return std::hypot(static_cast<float>(a.first - b.first), static_cast<float>(a.second - b.second));
}

std::vector<KRWaypointPathfinder::Cell> KRWaypointPathfinder::getNeighbors(const Cell& cell, bool avoidWater) const
{
    std::vector<Cell> neighbours;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            const Cell next{cell.first + dx, cell.second + dz};
            if ((dx != 0 || dz != 0) && isGridCellWalkable(next, avoidWater)) {
                neighbours.push_back(next);
            }
        }
    }
    return neighbours;
}

std::vector<KRWaypointPathfinder::Waypoint> KRWaypointPathfinder::smoothPath(const std::vector<glm::vec3>& points,
                                                                             bool avoidWater) const
{
    std::vector<Waypoint> smoothed;
    const auto output = [&smoothed](const glm::vec3& p) {
        smoothed.push_back({p, static_cast<int>(smoothed.size())});
    };
    const std::size_t n = points.size();
    if (n <= 2) {
        std::for_each(points.begin(), points.end(), output);
        return smoothed;
    }
    output(points.front());
    std::size_t i = 0;
    while (i < n - 1) {
        std::size_t j = i + 2;
        while (j < n && isLineClear(points[i], points[j], avoidWater)) {
            ++j;
        }
        i = j - 1;
        output(points[i]);
    }
    return smoothed;
}

bool KRWaypointPathfinder::isLineClear(const glm::vec3& from, const glm::vec3& to, bool avoidWater) const
{
    if (!m_map) {
        return false;
    }
    // Walks every cell the segment touches on the ground plane (where it passes exactly through a
    // cell corner, both cells beside the corner too), so no leg cuts across an unwalkable cell.
    Cell cell = worldToGrid(from);
    const Cell end = worldToGrid(to);
    const float dx = to.x - from.x, dz = to.z - from.z;
    const int stepX = dx > 0.0f ? 1 : -1, stepZ = dz > 0.0f ? 1 : -1;
    const auto firstCrossing = [](float start, float delta, int cellIndex, int step) {
        if (delta == 0.0f) {
            return std::numeric_limits<float>::infinity();
        }
        const float boundary = (static_cast<float>(cellIndex) + (step > 0 ? 1.0f : 0.0f)) * kCellSize;
        return (boundary - start) / delta;
    };
    float nextX = firstCrossing(from.x, dx, cell.first, stepX), nextZ = firstCrossing(from.z, dz, cell.second, stepZ);
    const float spanX = dx == 0.0f ? 0.0f : kCellSize / std::abs(dx);
    const float spanZ = dz == 0.0f ? 0.0f : kCellSize / std::abs(dz);
    while (isGridCellWalkable(cell, avoidWater)) {
        if (cell == end || (nextX > 1.0f && nextZ > 1.0f)) {
            return true;
        }
        if (nextX == nextZ && (!isGridCellWalkable({cell.first + stepX, cell.second}, avoidWater) ||
                               !isGridCellWalkable({cell.first, cell.second + stepZ}, avoidWater))) {
            return false;
        }
        const bool crossX = nextX <= nextZ, crossZ = nextZ <= nextX;
        if (crossX) {
            cell.first += stepX;
            nextX += spanX;
        }
        if (crossZ) {
            cell.second += stepZ;
            nextZ += spanZ;
        }
    }
    return false;
}

KRWaypointPathfinder::WaypointPath KRWaypointPathfinder::generatePath(const glm::vec3& start, const glm::vec3& goal,
                                                                      int maxIterations, bool avoidWater) const
{
    WaypointPath path;
    const Cell startCell = worldToGrid(start), goalCell = worldToGrid(goal);
    if (!isGridCellWalkable(startCell, avoidWater) || !isGridCellWalkable(goalCell, avoidWater)) {
        return path;
    }
    const std::vector<glm::vec3> cells = searchCells(startCell, goalCell, maxIterations, avoidWater);
    if (cells.empty()) {
        return path;
    }
    path.waypoints = smoothPath(cells, avoidWater);
    path.valid = true;
    return path;
}

std::vector<glm::vec3> KRWaypointPathfinder::searchCells(const Cell& start, const Cell& goal, int maxIterations,
                                                         bool avoidWater) const
{
    // Nodes keep their addresses while the table grows, so parents and the heap may point at them.
    std::unordered_map<std::int64_t, SearchNode> nodes;
    std::priority_queue<SearchNode*, std::vector<SearchNode*>, HigherF> open;
    SearchNode& first = nodes[cellKey(start)];
    first.cell = start;
    first.g = 0.0f;
    first.h = first.f = heuristic(start, goal);
    open.push(&first);
    for (int popped = 0; !open.empty() && popped < maxIterations; ++popped) {
        SearchNode* current = open.top();
        open.pop();
        if (current->cell == goal) {
            std::vector<glm::vec3> route;
            for (const SearchNode* node = current; node != nullptr; node = node->parent) {
                route.push_back(gridToWorld(node->cell));
            }
            std::reverse(route.begin(), route.end());
            return route;
        }
        if (std::exchange(current->closed, true)) {
            continue;
        }
        for (const Cell& next : getNeighbors(current->cell, avoidWater)) {
            SearchNode& node = nodes[cellKey(next)];
            if (node.closed) {
                continue;
            }
            node.cell = next;
            const bool diagonal = next.first != current->cell.first && next.second != current->cell.second;
            const float g = current->g + (diagonal ? std::sqrt(2.0f) : 1.0f);
            if (g < node.g) {
                node.parent = current;
                node.g = g;
                node.h = heuristic(next, goal);
                node.f = node.g + node.h;
                open.push(&node);
            }
        }
    }
    return {};
}

glm::vec3 KRWaypointPathfinder::getNextWaypoint(const glm::vec3& position, WaypointPath& path, float reachRadius) const
{
    if (!path.valid) {
        return glm::vec3(0.0f);
    }
    const auto count = static_cast<int>(path.waypoints.size());
    if (path.currentIndex >= count) {
        path.valid = false;
        return glm::vec3(0.0f);
    }
    const glm::vec3& current = path.waypoints[static_cast<std::size_t>(path.currentIndex)].position;
    const glm::vec3 offset = position - current;
    if (std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z) >= reachRadius) {
        return current;
    }
    ++path.currentIndex;
    if (path.currentIndex < count) {
        return path.waypoints[static_cast<std::size_t>(path.currentIndex)].position;
    }
    path.valid = false;
    return glm::vec3(0.0f);
}

bool KRWaypointPathfinder::isPathValid(const WaypointPath& path, double now, double maxAge)
{
    return now - path.createdTime <= maxAge && path.valid;
}
