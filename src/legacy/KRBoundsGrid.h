// Finds, for a point on the ground plane, the axis-aligned box with the highest top above it.
// Boxes are filed in square cells of 64 units, or of 1024 units when they would touch more
// than 16 small cells; boxes too large for either live in one plain list.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class KRBoundsGrid {
public:
    // min x, min y, min z, max x, max y, max z; y is up.
    struct Box {
        float minX = 0.0f, minY = 0.0f, minZ = 0.0f;
        float maxX = 0.0f, maxY = 0.0f, maxZ = 0.0f;
    };

    static constexpr float kFineCell = 64.0f;
    static constexpr float kCoarseCell = 1024.0f;
    static constexpr std::int64_t kMostCellsPerBox = 16;

    // cx in the upper 32 bits, cz in the lower 32 bits.
    static std::int64_t key(std::int32_t cx, std::int32_t cz);
    // The cells a box touches: first column, first row, last column, last row (x along
    // columns, z along rows); far-off coordinates are held at the 32-bit limits.
    static std::array<std::int32_t, 4> span(const Box& box, float cellSize);

    // Files a copy of the box.
    void add(const Box& box);
    // Empties every list and the counters; the cells keep their storage for the next fill.
    void clear();
    // The box with the greatest top whose x and z ranges (bounds included) hold the point;
    // among equal tops the first one found (small cells, large cells, then the plain list,
    // each in the order added).
    std::optional<Box> highestAt(float x, float z) const;

    int boxesAdded() const { return m_added; }
    int fineBoxes() const { return m_fineCount; }
    int coarseBoxes() const { return m_coarseCount; }
    int largeBoxes() const { return m_largeCount; }

private:
    using CellMap = std::unordered_map<std::int64_t, std::vector<Box>>;

    static bool fileInCells(CellMap& cells, const Box& box, float cellSize);
    static std::int64_t cellKeyAt(float x, float z, float cellSize);

    CellMap m_fine;
    CellMap m_coarse;
    std::vector<Box> m_large;
    int m_added = 0, m_fineCount = 0, m_coarseCount = 0, m_largeCount = 0;
};
