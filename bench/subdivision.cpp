// Two levels of Loop subdivision: a closed 2,000-triangle mesh (geometry only), and an animated
// creature whose 120-frame clip is re-posed for every new vertex. Each against plain midpoint
// splits of the same triangles (of the bind pose and of every frame, for the creature).
#include "legacy/KRCarSubdivision.h"
#include "support/ArticulatedModel.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace {

// A UV sphere of rings × segments quads split into triangles, capped at the poles.
KRCarSubdivision::Mesh sphere(int rings, int segments)
{
    KRCarSubdivision::Mesh mesh;
    auto add = [&mesh](glm::vec3 p) {
        mesh.positions.push_back(p);
        mesh.owners.push_back(0);
        mesh.hidden.push_back(0);
        return static_cast<int>(mesh.positions.size()) - 1;
    };
    auto face = [&mesh](int a, int b, int c) {
        KRCarSubdivision::Face f;
        f.v[0] = a, f.v[1] = b, f.v[2] = c;
        f.tu[0] = 0, f.tu[1] = 255, f.tu[2] = 128;
        mesh.faces.push_back(f);
    };
    const int top = add({0, 20, 0});
    for (int r = 1; r < rings; ++r) {
        const float polar = 3.14159265f * r / rings;
        for (int s = 0; s < segments; ++s) {
            const float azimuth = 2.0f * 3.14159265f * s / segments;
            add({20 * std::sin(polar) * std::cos(azimuth), 20 * std::cos(polar), 20 * std::sin(polar) * std::sin(azimuth)});
        }
    }
    const int bottom = add({0, -20, 0});
    auto ring = [segments](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s) {
        face(top, ring(1, s + 1), ring(1, s));
        face(bottom, ring(rings - 1, s), ring(rings - 1, s + 1));
        for (int r = 1; r + 1 < rings; ++r) {
            face(ring(r, s), ring(r, s + 1), ring(r + 1, s));
            face(ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s));
        }
    }
    return mesh;
}

KRCarSubdivision::AnimatedMesh animatedCreature()
{
    krtest::ArticulatedModel::Shape shape;
    shape.limbs = 4;
    shape.segmentsPerLimb = 3;
    shape.frames = 120;
    const krtest::ArticulatedModel model = krtest::ArticulatedModel::build(shape);
    KRCarSubdivision::AnimatedMesh mesh;
    for (std::size_t v = 0; v < model.bind.size(); ++v) {
        mesh.positions.push_back(model.bind[v] * 0.5f);
        mesh.owners.push_back(model.owners[v]);
        mesh.hidden.push_back(0);
    }
    for (std::size_t t = 0; t + 2 < model.triangles.size(); t += 3) {
        KRCarSubdivision::Face f;
        for (int k = 0; k < 3; ++k) {
            f.v[k] = static_cast<std::int32_t>(model.triangles[t + k]);
        }
        mesh.faces.push_back(f);
    }
    KRCarSubdivision::Clip clip{"WALK", static_cast<int>(model.frames.size()), {}};
    for (const auto& frame : model.frames) {
        for (const glm::vec3& p : frame) {
            for (int axis = 0; axis < 3; ++axis) {
                clip.frames.push_back(static_cast<std::int16_t>(std::lround(8.0f * p[axis])));
            }
        }
    }
    mesh.clips.push_back(std::move(clip));
    return mesh;
}

// The mesh's triangles at the given positions, split twice into four at their edge midpoints:
// every triangle on its own, no shared edges, no smoothing weights.
std::vector<glm::vec3> midpointSplitTwice(const std::vector<KRCarSubdivision::Face>& faces,
                                          const std::function<glm::vec3(int vertex)>& position)
{
    std::vector<glm::vec3> corners;
    corners.reserve(faces.size() * 3 * 16);
    for (const KRCarSubdivision::Face& face : faces)
        corners.insert(corners.end(), {position(face.v[0]), position(face.v[1]), position(face.v[2])});
    for (int level = 0; level < 2; ++level) {
        const std::size_t count = corners.size();
        for (std::size_t t = 0; t < count; t += 3) {
            const glm::vec3 a = corners[t], b = corners[t + 1], c = corners[t + 2];
            const glm::vec3 ab = (a + b) * 0.5f, bc = (b + c) * 0.5f, ca = (c + a) * 0.5f;
            corners[t + 1] = ab, corners[t + 2] = ca;
            corners.insert(corners.end(), {ab, b, bc, ca, bc, c, ab, bc, ca});
        }
    }
    return corners;
}

void BM_PlainMidpointSplits(benchmark::State& state)
{
    const KRCarSubdivision::Mesh mesh = sphere(32, 32);
    for (auto _ : state)
        benchmark::DoNotOptimize(midpointSplitTwice(mesh.faces, [&](int v) { return mesh.positions[v]; }).data());
}
BENCHMARK(BM_PlainMidpointSplits)->Unit(benchmark::kMillisecond);

void BM_SubdivideTwoLevels(benchmark::State& state)
{
    const KRCarSubdivision::Mesh mesh = sphere(32, 32);
    for (auto _ : state) {
        const KRCarSubdivision::Result result = KRCarSubdivision::subdivide(mesh, {2, 60.0f, {}});
        benchmark::DoNotOptimize(result.positions.data());
    }
    state.counters["faces in"] = static_cast<double>(mesh.faces.size());
    state.counters["faces out"] = static_cast<double>(mesh.faces.size() * 16);
}
BENCHMARK(BM_SubdivideTwoLevels)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_SubdivideTwoLevels, BM_PlainMidpointSplits);

void BM_PlainMidpointSplitsPerFrame(benchmark::State& state)
{
    const KRCarSubdivision::AnimatedMesh mesh = animatedCreature();
    const KRCarSubdivision::Clip& clip = mesh.clips.front();
    const std::size_t frameSize = mesh.positions.size() * 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(midpointSplitTwice(mesh.faces, [&](int v) { return mesh.positions[v]; }).data());
        for (int frame = 0; frame < clip.frameCount; ++frame) {
            const std::int16_t* components = &clip.frames[frame * frameSize];
            const auto position = [&](int v) { return glm::vec3(components[v * 3], components[v * 3 + 1], components[v * 3 + 2]); };
            benchmark::DoNotOptimize(midpointSplitTwice(mesh.faces, position).data());
        }
    }
}
BENCHMARK(BM_PlainMidpointSplitsPerFrame)->Unit(benchmark::kMillisecond);

void BM_SubdivideAnimatedTwoLevels(benchmark::State& state)
{
    const KRCarSubdivision::AnimatedMesh source = animatedCreature();
    for (auto _ : state) {
        state.PauseTiming();
        KRCarSubdivision::AnimatedMesh mesh = source;
        state.ResumeTiming();
        std::string message;
        if (!KRCarSubdivision::subdivideAnimated(mesh, {2, 60.0f, {}}, &message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(mesh.clips.data());
    }
}
BENCHMARK(BM_SubdivideAnimatedTwoLevels)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_SubdivideAnimatedTwoLevels, BM_PlainMidpointSplitsPerFrame);

} // namespace
