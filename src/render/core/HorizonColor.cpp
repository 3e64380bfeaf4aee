#include "render/core/HorizonColor.h"

#include <array>
#include <cstddef>

namespace {

// Scrubs one border line against the line inside it. at(i, depth) indexes cell i of the line
// at depth 0 (border) or 1 (inner).
template <typename At>
int scrubLine(std::vector<std::uint8_t>& grid, int n, At at)
{
    std::array<bool, 256> present{};
    for (int i = 0; i < n; ++i) {
        present[grid[at(i, 1)]] = true;
    }
    int changed = 0;
    for (int i = 0; i < n; ++i) {
        std::uint8_t& cell = grid[at(i, 0)];
        if (cell != 0 && !present[cell]) {
            cell = grid[at(i, 1)];
            ++changed;
        }
    }
    return changed;
}

} // namespace

int krScrubFogBorderStripes(std::vector<std::uint8_t>& grid, int n)
{
    if (n <= 2 || grid.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {
        return 0;
    }
    const std::size_t side = static_cast<std::size_t>(n);
    auto index = [side](int x, int y) { return static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x); };
    int changed = 0;
    changed += scrubLine(grid, n, [&](int i, int d) { return index(d, i); });
    changed += scrubLine(grid, n, [&](int i, int d) { return index(n - 1 - d, i); });
    changed += scrubLine(grid, n, [&](int i, int d) { return index(i, d); });
    changed += scrubLine(grid, n, [&](int i, int d) { return index(i, n - 1 - d); });
    return changed;
}
