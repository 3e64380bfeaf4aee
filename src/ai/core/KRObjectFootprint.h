// A height-aware occupancy grid of one mesh on the ground plane (x, z): which cells the mesh's
// triangles cover within a height band, and for each such cell the merged vertical runs of
// solid matter. Built once per mesh and immutable afterwards, so it can be shared between
// threads. Every query takes positions in the mesh's own (local, scaled) coordinates.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// The vertical extent of a body or probe, in the footprint's coordinates.
struct KRFootprintVertical {
    float low = 0.0f;
    float high = 0.0f;
};

class KRObjectFootprint {
public:
    struct Params {
        float scale = 1.0f;      // multiplies every vertex coordinate
        float cellSize = 2.0f;   // grid cell edge (at least 0.01)
        float bandLow = 3.0f;    // the height band, in scaled units
        float bandHigh = 16.0f;
    };

    // One vertical interval of solid matter in a cell.
    struct Run {
        float bottom = 0.0f;
        float top = 0.0f;
    };

    // What a walk from one point to another ran into (see segmentEnters).
    struct Crossing {
        static constexpr std::uint8_t kNone = 0;          // nothing blocks the walk
        static constexpr std::uint8_t kEntersCell = 1;    // stepped into a cell whose run blocks the body
        static constexpr std::uint8_t kRisesInto = 2;     // within one cell, the body rose into a run
        static constexpr std::uint8_t kSinksInto = 3;     // within one cell, a run came to block the body otherwise
        static constexpr std::uint8_t kPassesOver = 4;    // within one cell, the body moved wholly past a run (over or under)

        std::uint8_t kind = kNone;
        glm::ivec2 cell{0};
        Run run;
        float fromLow = -1e30f, fromHigh = 1e30f;   // extent of the earlier sample compared
        float toLow = -1e30f, toHigh = 1e30f;       // extent of the later sample compared
    };

    // The nearest solid cell that blocks a body (see nearestSolid).
    struct Nearest {
        bool found = false;
        glm::vec2 point{0.0f};   // centre of the cell
        float distance = 0.0f;   // 0 when not found
    };

    // A grid larger than this many cells is refused (the footprint stays empty).
    static constexpr std::int64_t kMaxCells = std::int64_t(1) << 22;
    // Building stops, and the footprint stays empty, after this many triangle-against-cell tests.
    static constexpr std::int64_t kMaxCellTests = std::int64_t(1) << 24;

    static KRObjectFootprint build(const std::vector<glm::vec3>& vertices, const std::vector<unsigned>& indices,
                                   const Params& params);

    bool empty() const { return solidCount == 0; }
    // True when the point's cell holds a run that blocks the extent.
    bool solidAt(const glm::vec2& p, const KRFootprintVertical& v) const;
    // The point's cell's runs, bottom-up (empty outside the grid, on empty cells or for an empty footprint).
    std::vector<Run> runsAt(const glm::vec2& p) const;
    // Samples the walk from a to b every quarter cell and reports the first solid matter it runs into.
    Crossing segmentEnters(const glm::vec2& a, const glm::vec2& b, const KRFootprintVertical& atA,
                           const KRFootprintVertical& atB) const;
    // The centre of the nearest solid cell within the radius whose runs block the extent.
    Nearest nearestSolid(const glm::vec2& p, float radius, const KRFootprintVertical& v) const;
    // A run blocks an extent unless it ends no higher than one cell above the extent's bottom
    // (it can be stepped on) or starts at or above the extent's top.
    bool runBlocks(const Run& run, const KRFootprintVertical& v) const;

    float cellSize = 0.01f;
    glm::vec2 origin{0.0f};             // grid corner: scaled minimum (x, z) of all vertices minus one cell
    glm::ivec2 dims{0};                 // cells along x and z
    int solidCount = 0;                 // number of solid cells; 0 means an empty footprint
    float reach = 0.0f;                 // radius around the local origin containing every solid cell
    float bandLow = 0.0f, bandHigh = 0.0f;
    std::vector<std::uint8_t> cells;    // dims.x * dims.y, indexed x + z * dims.x; 1 = solid
    std::vector<std::uint32_t> runStart;   // a cell's runs are runs[runStart[i] .. runStart[i + 1])
    std::vector<Run> runs;              // every cell's runs, each cell's sorted bottom-up

private:
    using Polygon = std::vector<glm::vec3>;
    struct CellInterval;

    // One Sutherland-Hodgman pass: keeps the part of the polygon whose coordinate on the axis
    // (0 = x, 1 = y, 2 = z) is >= value (keepAbove) or <= value.
    static void clipToAxis(const Polygon& polygon, int axis, bool keepAbove, float value, Polygon& out);
    static bool overlapsCell(const Polygon& polygon, const glm::vec2& cellMin, float size);

    // Every usable triangle (indices in range, finite corners) clipped to the height band.
    static std::vector<Polygon> clipToBand(const std::vector<glm::vec3>& scaled, const std::vector<unsigned>& indices,
                                           const Params& params);

    bool allocateGrid(const glm::vec2& minimum, const glm::vec2& maximum);
    // The clamped cell range (x first, x last, z first, z last) of the polygon's (x, z) bounds.
    bool cellBox(const Polygon& polygon, glm::ivec4& box) const;
    // How many cells the polygons' cell ranges hold together: the work rasterising them takes.
    std::int64_t cellTestCount(const std::vector<Polygon>& polygons) const;
    // Appends the polygon's height interval in every cell its (x, z) projection overlaps.
    void rasterise(const Polygon& polygon, std::vector<CellInterval>& intervals) const;
    void mergeRuns(std::vector<CellInterval>& intervals);
    void measure();

    bool cellBlocks(int index, const KRFootprintVertical& v) const;
    // The grid index of the point's cell, or -1 outside the grid (and for non-finite points).
    int cellIndexAt(const glm::vec2& p) const;
    // The clamped range of cells along an axis covering [low, high]; false when it misses the grid.
    bool cellRange(float low, float high, int axis, int& first, int& last) const;
    glm::ivec2 cellOfIndex(int index) const { return {index % dims.x, index / dims.x}; }
    glm::vec2 cellCentre(const glm::ivec2& cell) const;
};
