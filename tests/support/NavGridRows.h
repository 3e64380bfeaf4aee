// Navigation flag grids written as rows of text, for the navigation tests and benchmarks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace krtest {

// The cell flags of rows of text: '.' walkable, '#' object-blocked, '~' water, '!' fog, '^' steep.
std::vector<std::uint8_t> navFlagsFrom(const std::vector<std::string>& rows);
// A side × side field of open ground strewn with blocked discs placed from the seed.
std::vector<std::string> randomNavRows(unsigned seed, int side);
// Rows of isolated 3 × 3 walkable blocks on a 4-cell pitch, the first count of them open: each
// block's centre is a channel node without edges.
std::vector<std::string> nodeBlockRows(int count, int blocksPerRow, int blockRows);

} // namespace krtest
