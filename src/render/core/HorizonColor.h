// Colours and data the sky and the fog use. So far: the repair of a fog-zone grid's border.
#pragma once
#include <cstdint>
#include <vector>

// On a square fog-zone grid of side n (row-major, 0 = no zone), a border cell whose zone occurs
// nowhere on the line just inside takes the value of its inner neighbour. Left, right, top and
// bottom lines in that order. Returns the cells changed (a corner may count twice); nothing
// when n ≤ 2 or the grid holds fewer than n² bytes.
int krScrubFogBorderStripes(std::vector<std::uint8_t>& grid, int n);
