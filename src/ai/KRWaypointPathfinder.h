// A walkable route between two world points on a grid of 32-unit cells over the legacy map: A*
// over the eight neighbours, then straightened by skipping waypoints a straight walkable line
// reaches. Knows only the map border (four tiles are never walkable) and, when asked, water;
// slopes and objects are not consulted. All operations are const and touch no shared state.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

class V2MapFile;
class V2MapRscFile;

class KRWaypointPathfinder {
public:
    using Cell = std::pair<int, int>;
    static constexpr float kCellSize = 32.0f;

    struct Waypoint {
        glm::vec3 position{0.0f};
        int index = 0;   // place in the path
    };

    struct WaypointPath {
        std::vector<Waypoint> waypoints;
        int currentIndex = 0;
        bool valid = false;
        double createdTime = 0.0;   // 0 when generated; the owner stamps it
    };

    KRWaypointPathfinder(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources);

    static Cell worldToGrid(const glm::vec3& position);
    // The cell's centre at height 0.
    static glm::vec3 gridToWorld(const Cell& cell);
    bool isGridCellWalkable(const Cell& cell, bool avoidWater) const;
    // Euclidean distance in cells.
    static float heuristic(const Cell& a, const Cell& b);
    // The walkable cells of the eight around, by dx then dz from −1 to +1.
    std::vector<Cell> getNeighbors(const Cell& cell, bool avoidWater) const;
    std::vector<Waypoint> smoothPath(const std::vector<glm::vec3>& points, bool avoidWater) const;
    // Invalid and empty when either end is not walkable, no route exists or maxIterations pops
    // did not reach the goal.
    WaypointPath generatePath(const glm::vec3& start, const glm::vec3& goal, int maxIterations, bool avoidWater) const;
    // The current waypoint, advancing past one within reachRadius; the zero vector (and the path
    // invalid) once the last is reached.
    glm::vec3 getNextWaypoint(const glm::vec3& position, WaypointPath& path, float reachRadius) const;
    static bool isPathValid(const WaypointPath& path, double now, double maxAge);

private:
    // Whether every cell the straight line touches is walkable; never without a map.
    bool isLineClear(const glm::vec3& from, const glm::vec3& to, bool avoidWater) const;
    std::vector<glm::vec3> searchCells(const Cell& start, const Cell& goal, int maxIterations, bool avoidWater) const;

    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
};
