// Building the footprint of a world-object hut of about 3,000 triangles (in model units, 16 to
// a world unit), against marking each triangle's ground-plane bounds on a plain grid; and walking
// across it, against the same quarter-cell walk over its plain grid of solid cells.
#include "ai/core/KRObjectFootprint.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace {

struct HutMesh {
    std::vector<glm::vec3> vertices;
    std::vector<unsigned> indices;

    // A grid of columns × rows quads spanning the parallelogram corner + u·s + v·t, s and t in 0 … 1.
    void patch(glm::vec3 corner, glm::vec3 u, glm::vec3 v, int columns, int rows)
    {
        const unsigned first = unsigned(vertices.size());
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c)
                vertices.push_back(corner + u * (float(c) / columns) + v * (float(r) / rows));
        const unsigned stride = unsigned(columns + 1);
        for (unsigned r = 0; r < unsigned(rows); ++r) {
            for (unsigned c = 0; c < unsigned(columns); ++c) {
                const unsigned i = first + r * stride + c;
                indices.insert(indices.end(), {i, i + 1, i + stride + 1, i, i + stride + 1, i + stride});
            }
        }
    }
};

// A 24 × 24-unit hut with 12-unit walls and a pitched roof rising to 20 units.
HutMesh hut()
{
    constexpr float size = 24.0f * 16.0f, wall = 12.0f * 16.0f, ridge = 20.0f * 16.0f;
    const glm::vec3 up(0, wall, 0);
    HutMesh mesh;
    mesh.patch({0, 0, 0}, {size, 0, 0}, up, 24, 12);
    mesh.patch({size, 0, 0}, {0, 0, size}, up, 24, 12);
    mesh.patch({size, 0, size}, {-size, 0, 0}, up, 24, 12);
    mesh.patch({0, 0, size}, {0, 0, -size}, up, 24, 12);
    mesh.patch({0, wall, 0}, {size, 0, 0}, {0, ridge - wall, size / 2}, 24, 12);
    mesh.patch({0, wall, size}, {size, 0, 0}, {0, ridge - wall, -size / 2}, 24, 12);
    return mesh;
}

const KRObjectFootprint::Params kModelParams{0.0625f, 2.0f, 3.0f, 16.0f};

// Each triangle's scaled (x, z) bounds marked on a grid of footprint-sized cells: one plain pass over
// the same triangles, without the height band, clipping or runs.
void BM_PlainTriangleBoundsGrid(benchmark::State& state)
{
    const HutMesh mesh = hut();
    const float scale = kModelParams.scale, cell = kModelParams.cellSize;
    glm::vec2 low(1e30f), high(-1e30f);
    for (const glm::vec3& v : mesh.vertices) {
        low = glm::min(low, glm::vec2(v.x, v.z) * scale);
        high = glm::max(high, glm::vec2(v.x, v.z) * scale);
    }
    const glm::ivec2 dims = glm::ivec2((high - low) / cell) + 1;
    const auto cellOf = [&](const glm::vec3& v) { return glm::ivec2((glm::vec2(v.x, v.z) * scale - low) / cell); };
    for (auto _ : state) {
        std::vector<std::uint8_t> grid(static_cast<std::size_t>(dims.x) * dims.y);
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const glm::ivec2 a = cellOf(mesh.vertices[mesh.indices[t]]), b = cellOf(mesh.vertices[mesh.indices[t + 1]]),
                             c = cellOf(mesh.vertices[mesh.indices[t + 2]]);
            const glm::ivec2 first = glm::min(a, glm::min(b, c)), last = glm::max(a, glm::max(b, c));
            for (int z = first.y; z <= last.y; ++z)
                std::fill_n(&grid[static_cast<std::size_t>(z) * dims.x + first.x], last.x - first.x + 1, 1);
        }
        benchmark::DoNotOptimize(grid.data());
    }
}
BENCHMARK(BM_PlainTriangleBoundsGrid)->Unit(benchmark::kMicrosecond);

void BM_BuildHutFootprint(benchmark::State& state)
{
    const HutMesh mesh = hut();
    for (auto _ : state)
        benchmark::DoNotOptimize(KRObjectFootprint::build(mesh.vertices, mesh.indices, kModelParams));
    state.counters["triangles"] = double(mesh.indices.size() / 3);
}
BENCHMARK(BM_BuildHutFootprint)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_BuildHutFootprint, BM_PlainTriangleBoundsGrid);

// The walk below sampled every quarter cell over the footprint's grid, stopping at the first solid
// cell: no runs, no heights.
void BM_PlainQuarterCellWalk(benchmark::State& state)
{
    const HutMesh mesh = hut();
    const KRObjectFootprint footprint = KRObjectFootprint::build(mesh.vertices, mesh.indices, kModelParams);
    const glm::vec2 a{-4.0f, 12.0f}, b{28.0f, 12.5f};
    const int samples = static_cast<int>(std::ceil(glm::length(b - a) / (footprint.cellSize * 0.25f)));
    for (auto _ : state) {
        int hit = 0;
        for (int i = 1; i <= samples && hit == 0; ++i) {
            const glm::ivec2 cell = glm::floor((a + (b - a) * (float(i) / samples) - footprint.origin) / footprint.cellSize);
            const bool inside = cell.x >= 0 && cell.y >= 0 && cell.x < footprint.dims.x && cell.y < footprint.dims.y;
            hit = inside && footprint.cells[static_cast<std::size_t>(cell.y) * footprint.dims.x + cell.x] ? i : 0;
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_PlainQuarterCellWalk);

void BM_WalkAcrossHut(benchmark::State& state)
{
    const HutMesh mesh = hut();
    const KRObjectFootprint footprint = KRObjectFootprint::build(mesh.vertices, mesh.indices, kModelParams);
    const KRFootprintVertical body{0.0f, 6.0f};
    for (auto _ : state)
        benchmark::DoNotOptimize(footprint.segmentEnters({-4.0f, 12.0f}, {28.0f, 12.5f}, body, body));
}
BENCHMARK(BM_WalkAcrossHut);
KR_BENCH_RATIO(BM_WalkAcrossHut, BM_PlainQuarterCellWalk);

} // namespace
