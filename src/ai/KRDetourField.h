// A square grid of map tiles centred on a hunter in which every tile a creature can reach holds
// the one of eight steps that leads toward the hunter along the cheapest (flat and dry) path.
// Routed on a background thread, then published and never changed: creatures on the AI workers
// follow it without locks.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

class KRDetourField {
public:
    static constexpr std::array<int, 8> kDX{1, -1, 0, 0, 1, -1, 1, -1};
    static constexpr std::array<int, 8> kDZ{0, 0, 1, -1, 1, -1, -1, 1};
    static constexpr std::uint8_t kGoal = 8;
    static constexpr std::uint8_t kUnreached = 255;

    std::int32_t originX = 0, originZ = 0;
    std::int32_t width = 0, height = 0;
    float cellSize = 16.0f;
    std::int32_t goalCell = -1;
    std::vector<float> heights;
    std::vector<std::uint8_t> passable;
    std::vector<std::uint8_t> directions;

    // A grid of (2·radius + 1)² unreached, impassable cells around the centre tile.
    void shape(std::int32_t centreColumn, std::int32_t centreRow, std::int32_t radius, float size);
    // The cell under the point, rounding to the nearest tile; -1 outside or unshaped.
    std::int32_t cellAt(float x, float z) const;
    glm::vec2 cellCentre(std::int32_t index) const;
    // The unit x-z direction toward the cell reached by following the field up to steps cells.
    bool direction(float x, float z, glm::vec2& out, int steps) const;
    // Fills directions by a cheapest-path search outward from the goal.
    static void route(KRDetourField& field);
};
