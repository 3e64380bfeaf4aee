#include "legacy/KRBoundsGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// floor(value ÷ size) as a cell index, held inside the 32-bit range (NaN gives the lowest).
std::int32_t cellIndex(float value, float size)
{
    const double cell = std::floor(static_cast<double>(value) / size);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (!(cell >= lowest)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return cell > highest ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(cell);
}

void consider(const std::vector<KRBoundsGrid::Box>& boxes, float x, float z, std::optional<KRBoundsGrid::Box>& best)
{
    for (const KRBoundsGrid::Box& box : boxes) {
        const bool inside = box.minX <= x && x <= box.maxX && box.minZ <= z && z <= box.maxZ;
        if (inside && (!best || box.maxY > best->maxY)) {
            best = box;
        }
    }
}

} // namespace

std::int64_t KRBoundsGrid::key(std::int32_t cx, std::int32_t cz)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
                                     static_cast<std::uint32_t>(cz));
}

std::array<std::int32_t, 4> KRBoundsGrid::span(const Box& box, float cellSize)
{
    return {cellIndex(box.minX, cellSize), cellIndex(box.minZ, cellSize), cellIndex(box.maxX, cellSize),
            cellIndex(box.maxZ, cellSize)};
}

std::int64_t KRBoundsGrid::cellKeyAt(float x, float z, float cellSize)
{
    return key(cellIndex(x, cellSize), cellIndex(z, cellSize));
}

bool KRBoundsGrid::fileInCells(CellMap& cells, const Box& box, float cellSize)
{
    const auto [x0, z0, x1, z1] = span(box, cellSize);
    // An inverted box touches no cell.
    const std::int64_t columns = std::max<std::int64_t>(std::int64_t{x1} - x0 + 1, 0);
    const std::int64_t rows = std::max<std::int64_t>(std::int64_t{z1} - z0 + 1, 0);
    if (columns * rows > kMostCellsPerBox) {
        return false;
    }
    // Counted in 64 bits: a box in the last cell of the 32-bit range must not step past it.
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cz = z0; cz <= z1; ++cz) {
            cells[key(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz))].push_back(box);
        }
    }
    return true;
}

void KRBoundsGrid::add(const Box& box)
{
    ++m_added;
    if (fileInCells(m_fine, box, kFineCell)) {
        ++m_fineCount;
    } else if (fileInCells(m_coarse, box, kCoarseCell)) {
        ++m_coarseCount;
    } else {
        m_large.push_back(box);
        ++m_largeCount;
    }
}

void KRBoundsGrid::clear()
{
    for (auto& [cell, boxes] : m_fine) {
        boxes.clear();
    }
    for (auto& [cell, boxes] : m_coarse) {
        boxes.clear();
    }
    m_large.clear();
    m_added = m_fineCount = m_coarseCount = m_largeCount = 0;
}

std::optional<KRBoundsGrid::Box> KRBoundsGrid::highestAt(float x, float z) const
{
    std::optional<Box> best;
    if (const auto fine = m_fine.find(cellKeyAt(x, z, kFineCell)); fine != m_fine.end()) {
        consider(fine->second, x, z, best);
    }
    if (const auto coarse = m_coarse.find(cellKeyAt(x, z, kCoarseCell)); coarse != m_coarse.end()) {
        consider(coarse->second, x, z, best);
    }
    consider(m_large, x, z, best);
    return best;
}
