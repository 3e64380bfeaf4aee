// Building the footprint of a world-object hut of about 3,000 triangles (in model units, 16 to
// a world unit), and walking across it.
#include "ai/core/KRObjectFootprint.h"

#include <benchmark/benchmark.h>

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

void BM_BuildHutFootprint(benchmark::State& state)
{
    const HutMesh mesh = hut();
    for (auto _ : state)
        benchmark::DoNotOptimize(KRObjectFootprint::build(mesh.vertices, mesh.indices, kModelParams));
    state.counters["triangles"] = double(mesh.indices.size() / 3);
}
BENCHMARK(BM_BuildHutFootprint)->Unit(benchmark::kMicrosecond);

void BM_WalkAcrossHut(benchmark::State& state)
{
    const HutMesh mesh = hut();
    const KRObjectFootprint footprint = KRObjectFootprint::build(mesh.vertices, mesh.indices, kModelParams);
    const KRFootprintVertical body{0.0f, 6.0f};
    for (auto _ : state)
        benchmark::DoNotOptimize(footprint.segmentEnters({-4.0f, 12.0f}, {28.0f, 12.5f}, body, body));
}
BENCHMARK(BM_WalkAcrossHut);

} // namespace
