// Triangulating map segments: 10,000 faces, half four-cornered (split along a diagonal) and half
// six-cornered L shapes (ear clipping).
#include "support/KRBenchRatioReporter.h"
#include "world/core/KRMapSegment.h"

#include <benchmark/benchmark.h>

namespace {

KRMapSegment::Segment manyFaces(int count)
{
    KRMapSegment::Segment segment;
    const std::vector<std::array<std::int32_t, 2>> square = {{0, 0}, {0, 16}, {16, 16}, {16, 0}};
    const std::vector<std::array<std::int32_t, 2>> ell = {{0, 0}, {0, 32}, {16, 32}, {16, 16}, {32, 16}, {32, 0}};
    for (int i = 0; i < count; ++i) {
        const auto& outline = i % 2 == 0 ? square : ell;
        const std::int32_t x = (i % 100) * 40, z = (i / 100) * 40;
        KRMapSegment::Face face;
        for (const auto& corner : outline) {
            face.loop.push_back(static_cast<std::uint32_t>(segment.vertices.size()));
            segment.vertices.push_back({x + corner[0], 0, z + corner[1]});
        }
        segment.faces.push_back(std::move(face));
    }
    return segment;
}

void BM_TriangulateTenThousandFaces(benchmark::State& state)
{
    const KRMapSegment::Segment segment = manyFaces(10000);
    KRMapSegment::Mesh mesh;
    for (auto _ : state) {
        KRMapSegment::triangulate(segment, mesh);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TriangulateTenThousandFaces)->Unit(benchmark::kMillisecond);

} // namespace
