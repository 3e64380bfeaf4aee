// Deriving a skeleton from a creature's vertex animation: a 2,000-vertex model with four
// three-segment limbs and 600 frames (of which 160 are sampled), against one plain pass over the
// same sampled vertices.
#include "legacy/KRCarSkeleton.h"
#include "support/ArticulatedModel.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const krtest::ArticulatedModel& creature()
{
    static const krtest::ArticulatedModel model = [] {
        krtest::ArticulatedModel::Shape shape;
        shape.limbs = 4;
        shape.segmentsPerLimb = 3;
        shape.pointsPerBox = 125;   // 16 boxes' worth: the torso counts four
        shape.frames = 600;
        return krtest::ArticulatedModel::build(shape);
    }();
    return model;
}

// Every vertex of the 160 sampled frames read through the clip and summed per owner: the least a fit
// over the motion reads.
void BM_PlainPassOverSampledFrames(benchmark::State& state)
{
    const krtest::ArticulatedModel& model = creature();
    const KRCarSkeleton::ClipSource clip = model.walkClip();
    const int sampled = std::min(160, clip.frameCount);
    const int vertexCount = static_cast<int>(model.bind.size());
    std::vector<glm::vec3> sums(static_cast<std::size_t>(*std::max_element(model.owners.begin(), model.owners.end())) + 1);
    for (auto _ : state) {
        std::fill(sums.begin(), sums.end(), glm::vec3(0.0f));
        for (int s = 0; s < sampled; ++s) {
            const int frame = s * clip.frameCount / sampled;
            for (int v = 0; v < vertexCount; ++v)
                sums[static_cast<std::size_t>(model.owners[static_cast<std::size_t>(v)])] += clip.vertexAt(frame, v);
        }
        benchmark::DoNotOptimize(sums.data());
    }
}
BENCHMARK(BM_PlainPassOverSampledFrames)->Unit(benchmark::kMillisecond);

void BM_SkeletonBuild(benchmark::State& state)
{
    const krtest::ArticulatedModel& model = creature();
    const KRCarSkeleton::ClipSource clip = model.walkClip();
    const KRCarSkeleton::BuildInput input = model.skeletonInput(&clip, 1);
    for (auto _ : state) {
        auto skeleton = KRCarSkeleton::build(input);
        if (!skeleton || skeleton->bones.size() != 13) {
            state.SkipWithError("the skeleton was not recovered");
            break;
        }
        benchmark::DoNotOptimize(skeleton.get());
    }
    state.counters["vertices"] = static_cast<double>(model.bind.size());
    state.counters["frames"] = static_cast<double>(model.frames.size());
}
BENCHMARK(BM_SkeletonBuild)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_SkeletonBuild, BM_PlainPassOverSampledFrames);

} // namespace
