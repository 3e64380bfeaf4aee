#include "render/core/KRWaterBorderScrub.h"

#include <array>
#include <cstddef>

namespace {

struct Line {
    int length;        // cells on the border line
    int interiorFirst; // first and last interior position on the inner line
    int interiorLast;
};

template <typename At>
int scrubWaterLine(std::vector<std::uint8_t>& ids, const std::vector<std::uint8_t>& wet, Line line, At at)
{
    std::array<bool, 256> present{};
    for (int i = line.interiorFirst; i <= line.interiorLast; ++i) {
        const std::size_t inner = at(i, 1);
        if (wet[inner] != 0) {
            present[ids[inner]] = true;
        }
    }
    int changed = 0;
    for (int i = 0; i < line.length; ++i) {
        const std::size_t border = at(i, 0);
        const std::size_t inner = at(i, 1);
        if (wet[border] != 0 && !present[ids[border]] && wet[inner] != 0 && ids[inner] != ids[border]) {
            ids[border] = ids[inner];
            ++changed;
        }
    }
    return changed;
}

} // namespace

int krScrubWaterBorderStripes(std::vector<std::uint8_t>& ids, const std::vector<std::uint8_t>& wet, int w, int h)
{
    if (w <= 2 || h <= 2) {
        return 0;
    }
    const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (ids.size() < cells || wet.size() < cells) {
        return 0;
    }
    auto index = [w](int x, int z) { return static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * static_cast<std::size_t>(w); };
    const Line column{h, 1, h - 2};
    const Line row{w, 1, w - 2};
    int changed = 0;
    changed += scrubWaterLine(ids, wet, column, [&](int i, int d) { return index(d, i); });
    changed += scrubWaterLine(ids, wet, column, [&](int i, int d) { return index(w - 1 - d, i); });
    changed += scrubWaterLine(ids, wet, row, [&](int i, int d) { return index(i, d); });
    changed += scrubWaterLine(ids, wet, row, [&](int i, int d) { return index(i, h - 1 - d); });
    return changed;
}
