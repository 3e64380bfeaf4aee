// The repair of the water-body grid's border that the map loader runs once.
#pragma once
#include <cstdint>
#include <vector>

// ids and wet are w × h bytes, row-major (x + z·w). On each border line (left, right, top,
// bottom in that order) a wet cell whose id occurs nowhere among the wet interior cells of the
// line just inside, and whose inward neighbour is wet with another id, takes that neighbour's
// id. Returns the cells changed; nothing when w or h is 2 or less or an array is too small.
int krScrubWaterBorderStripes(std::vector<std::uint8_t>& ids, const std::vector<std::uint8_t>& wet, int w, int h);
