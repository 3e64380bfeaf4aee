// The coarse grid of spatial dormancy: 100-tile cells over the map, a bit per cell telling whether
// a player stands near it. Creatures in a cell without the bit may sleep. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

class KRAISpatialGrid {
public:
    static constexpr std::int32_t kCellTiles = 100;

    // Sizes the grid over a map of that many tiles, every cell inactive.
    void size(std::int32_t widthTiles, std::int32_t heightTiles);
    // The cell of a world position (tile = trunc(x / tileLength), cell = tile / 100 toward zero);
    // -1 outside the grid.
    std::int32_t cellOf(float x, float z, float tileLength) const;
    // Marks active every cell within radius tiles (plus one cell of margin) of a position.
    void updateActiveCells(const std::vector<glm::vec3>& positions, float tileLength, float radius);
    // Whether a cell given by cellOf is active; -1 and cells past the grid count as active.
    bool isActive(std::int32_t cell) const;

    bool sized() const { return cellsX > 0 && cellsZ > 0; }

    std::int32_t cellTiles = kCellTiles;
    std::int32_t cellsX = 0;
    std::int32_t cellsZ = 0;
    std::vector<bool> active;   // cx + cellsX * cz

private:
    std::int32_t axisCell(float coordinate, float tileLength) const;
};
