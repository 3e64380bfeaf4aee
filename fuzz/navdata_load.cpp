// Loads a .navdata file from the input and, when it loads, asks every query a creature or the
// path-finding service asks of it: cells, regions, nearest nodes and routes through the tables
// and A*. Bad files are refused by load; whatever loads must answer without reading outside a
// table.
#include "fuzz_support.h"

#include "ai/KRNavData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = krfuzz::writeScratch("fuzz.navdata", data, size);
    KRNavData grid;
    if (!grid.load(path.string())) {
        return 0;
    }
    const int width = grid.getWidth(), height = grid.getHeight();
    for (int y = -1; y <= std::min(height, 8); ++y) {
        for (int x = -1; x <= std::min(width, 8); ++x) {
            grid.isWalkableIgnoringDanger(x, y);
            grid.areRegionsConnected(grid.getRegionId(x, y), grid.getRegionId(y, x));
            grid.isRegionReachable(grid.getRegionId(x, y), 1);
            grid.getMaxZigzagAmplitude(x, y);
            grid.getNearestChannelNode(x, y);
        }
    }
    const auto nodes = static_cast<std::uint16_t>(std::min<std::size_t>(grid.getChannelNodeCount() + 1, 12));
    for (std::uint16_t from = 0; from <= nodes; ++from) {
        for (std::uint16_t to = 0; to <= nodes; ++to) {
            grid.findChannelPath(from, to, 1);
            grid.lookupChannelPath(from, to);
        }
    }
    grid.getStats();
    return 0;
}
