#include "ai/KRAISpatialGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

void KRAISpatialGrid::size(std::int32_t widthTiles, std::int32_t heightTiles)
{
    cellTiles = kCellTiles;
    const auto cellsOver = [](std::int32_t tiles) { return std::max<std::int32_t>(0, (tiles + kCellTiles - 1) / kCellTiles); };
    cellsX = cellsOver(widthTiles);
    cellsZ = cellsOver(heightTiles);
    active.assign(static_cast<std::size_t>(cellsX) * static_cast<std::size_t>(cellsZ), false);
}

std::int32_t KRAISpatialGrid::axisCell(float coordinate, float tileLength) const
{
    const double tile = std::trunc(static_cast<double>(coordinate) / tileLength);
    if (!std::isfinite(tile) || std::fabs(tile) > std::numeric_limits<std::int32_t>::max() / 2) return std::numeric_limits<std::int32_t>::min() / 2;   // off the grid
    return static_cast<std::int32_t>(tile) / cellTiles;
}

std::int32_t KRAISpatialGrid::cellOf(float x, float z, float tileLength) const
{
    const std::int32_t cx = axisCell(x, tileLength);
    const std::int32_t cz = axisCell(z, tileLength);
    if (cx < 0 || cz < 0 || cx >= cellsX || cz >= cellsZ) return -1;
    return cx + cellsX * cz;
}

void KRAISpatialGrid::updateActiveCells(const std::vector<glm::vec3>& positions, float tileLength, float radius)
{
    std::fill(active.begin(), active.end(), false);
    const std::int32_t reach = static_cast<std::int32_t>(radius / static_cast<float>(cellTiles)) + 1;
    for (const glm::vec3& position : positions) {
        const std::int32_t cx = axisCell(position.x, tileLength);
        const std::int32_t cz = axisCell(position.z, tileLength);
        for (std::int32_t z = std::max(0, cz - reach); z <= std::min(cellsZ - 1, cz + reach); ++z) {
            for (std::int32_t x = std::max(0, cx - reach); x <= std::min(cellsX - 1, cx + reach); ++x) {
                active[static_cast<std::size_t>(x + cellsX * z)] = true;
            }
        }
    }
}

bool KRAISpatialGrid::isActive(std::int32_t cell) const
{
    return cell < 0 || static_cast<std::size_t>(cell) >= active.size() || active[static_cast<std::size_t>(cell)];
}
