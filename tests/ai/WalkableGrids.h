// Small hand-made walkable surface grids for tests: flat ground at height 0 with every per-cell
// array sized, cell (0, 0) at the origin, cells 8 units apart. Header-only.
#pragma once
#include "ai/KRWalkableSurfaceSnapshot.h"

namespace krtest {

inline constexpr float kWalkableCell = 8.0f;

inline KRWalkableSurfaceSnapshot flatWalkableGrid(int side)
{
    KRWalkableSurfaceSnapshot grid;
    grid.cellSize = kWalkableCell;
    grid.width = grid.height = side;
    const std::size_t n = std::size_t(side * side);
    grid.layer1Heights.assign(n, KRWalkableSurfaceSnapshot::kNoSurface);
    grid.layer1Ids.assign(n, 0);
    grid.terrainHeights.assign(n, 0.0f);
    grid.wadeable.assign(n, 1);
    grid.steep.assign(n, 0);
    return grid;
}

} // namespace krtest
