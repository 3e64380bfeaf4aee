#include "support/NavGridRows.h"

#include "ai/KRNavData.h"

#include <algorithm>
#include <random>

namespace krtest {

std::vector<std::uint8_t> navFlagsFrom(const std::vector<std::string>& rows)
{
    std::vector<std::uint8_t> flags;
    for (const std::string& row : rows) {
        for (const char c : row) {
            flags.push_back(c == '.'   ? KRNavData::Walkable
                            : c == '#' ? KRNavData::ObjectBlocked
                            : c == '~' ? KRNavData::Water
                            : c == '!' ? KRNavData::Danger
                                       : KRNavData::Steep);
        }
    }
    return flags;
}

std::vector<std::string> randomNavRows(unsigned seed, int side)
{
    std::mt19937 random(seed);
    std::vector<std::string> rows(static_cast<std::size_t>(side), std::string(static_cast<std::size_t>(side), '.'));
    std::uniform_int_distribution<int> position(0, side - 1), radius(1, 4);
    for (int disc = 0; disc < side * side / 60; ++disc) {
        const int cx = position(random), cy = position(random), r = radius(random);
        for (int y = std::max(0, cy - r); y <= std::min(side - 1, cy + r); ++y) {
            for (int x = std::max(0, cx - r); x <= std::min(side - 1, cx + r); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                    rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
                }
            }
        }
    }
    return rows;
}

std::vector<std::string> nodeBlockRows(int count, int blocksPerRow, int blockRows)
{
    std::vector<std::string> rows(static_cast<std::size_t>(4 * blockRows),
                                  std::string(static_cast<std::size_t>(4 * blocksPerRow), '#'));
    for (int block = 0; block < count; ++block) {
        const int left = 4 * (block % blocksPerRow) + 1, top = 4 * (block / blocksPerRow) + 1;
        for (int y = top; y < top + 3; ++y) {
            rows[static_cast<std::size_t>(y)].replace(static_cast<std::size_t>(left), 3, "...");
        }
    }
    return rows;
}

} // namespace krtest
