// Deriving a skeleton from a creature's vertex animation: a 2,000-vertex model with four
// three-segment limbs and 600 frames (of which 160 are sampled).
#include "legacy/KRCarSkeleton.h"
#include "support/ArticulatedModel.h"

#include <benchmark/benchmark.h>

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

} // namespace
