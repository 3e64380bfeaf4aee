#include "ai/KRDetourField.h"

#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace {

constexpr float kStraightRise = 0.7f;
constexpr float kDiagonalRise = 0.98994946f;   // 0.7·√2
constexpr float kDiagonal = 1.41421356f;
// The code that steps back from the neighbour in each search direction to the cell it came from.
constexpr std::array<std::uint8_t, 8> kBack{1, 0, 3, 2, 5, 4, 7, 6};

} // namespace

void KRDetourField::shape(std::int32_t centreColumn, std::int32_t centreRow, std::int32_t radius, float size)
{
    originX = centreColumn - radius;
    originZ = centreRow - radius;
    width = height = 2 * radius + 1;
    cellSize = size;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    heights.assign(n, 0.0f);
    passable.assign(n, 0);
    directions.assign(n, kUnreached);
    goalCell = radius + radius * width;
}

std::int32_t KRDetourField::cellAt(float x, float z) const
{
    if (width <= 0 || !(cellSize > 0.0f)) return -1;
    const float column = std::round(x / cellSize) - float(originX);
    const float row = std::round(z / cellSize) - float(originZ);
    if (!(column >= 0.0f && row >= 0.0f && column < float(width) && row < float(height))) return -1;
    return std::int32_t(column) + std::int32_t(row) * width;
}

glm::vec2 KRDetourField::cellCentre(std::int32_t index) const
{
    return {cellSize * float(originX + index % width), cellSize * float(originZ + index / width)};
}

bool KRDetourField::direction(float x, float z, glm::vec2& out, int steps) const
{
    std::int32_t cell = cellAt(x, z);
    if (cell < 0 || directions.size() != std::size_t(width) * std::size_t(height)) return false;
    if (directions[std::size_t(cell)] == kUnreached) {
        const int column = cell % width, row = cell / width;
        std::int32_t start = -1;
        for (std::size_t d = 0; d < 8 && start < 0; ++d) {
            const int c = column + kDX[d], r = row + kDZ[d];
            if (c < 0 || r < 0 || c >= width || r >= height) continue;
            if (directions[std::size_t(c + r * width)] != kUnreached) start = c + r * width;
        }
        if (start < 0) return false;
        cell = start;
    }
    for (int k = 0; k < steps; ++k) {
        const std::uint8_t code = directions[std::size_t(cell)];
        if (code >= kGoal) break;
        cell += kDX[code] + kDZ[code] * width;
    }
    const glm::vec2 toward = cellCentre(cell) - glm::vec2(x, z);
    const float length = std::hypot(toward.x, toward.y);
    if (length < 0.001f) return false;
    out = toward / length;
    return true;
}

void KRDetourField::route(KRDetourField& field)
{
    const std::size_t n = std::size_t(field.width) * std::size_t(field.height);
    field.directions.assign(n, kUnreached);
    if (field.goalCell < 0 || std::size_t(field.goalCell) >= n || field.heights.size() != n || field.passable.size() != n)
        return;
    std::vector<float> cost(n, std::numeric_limits<float>::infinity());
    using Entry = std::pair<float, std::int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[std::size_t(field.goalCell)] = 0.0f;
    field.directions[std::size_t(field.goalCell)] = kGoal;
    open.emplace(0.0f, field.goalCell);
    while (!open.empty()) {
        const auto [here, cell] = open.top();
        open.pop();
        if (here > cost[std::size_t(cell)]) continue;
        const int column = cell % field.width, row = cell / field.width;
        for (std::size_t d = 0; d < 8; ++d) {
            const int c = column + kDX[d], r = row + kDZ[d];
            if (c < 0 || r < 0 || c >= field.width || r >= field.height) continue;
            const std::size_t next = std::size_t(c + r * field.width);
            if (!field.passable[next]) continue;
            const float rise = std::abs(field.heights[next] - field.heights[std::size_t(cell)]);
            const bool diagonal = d >= 4;
            if (rise > (diagonal ? kDiagonalRise : kStraightRise) * field.cellSize) continue;
            const float step = 1.0f + 3.0f * rise / field.cellSize;
            const float total = here + (diagonal ? kDiagonal * step : step);
            if (!(total < cost[next])) continue;
            cost[next] = total;
            field.directions[next] = kBack[d];
            open.emplace(total, std::int32_t(next));
        }
    }
}
