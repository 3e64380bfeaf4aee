// Gait contacts: building the contact clusters and baking the walk of a 10,000-vertex creature,
// and placing the contacts of 300 walking bodies on a slope as a share of the 33.3 ms headless
// frame. The bytes one tracker holds after resolving are reported as a counter.
#include "ai/KRGaitContactTracker.h"
#include "ai/core/KRGaitTable.h"
#include "legacy/assets/V2CarFile.h"
#include "support/ArticulatedModel.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <vector>

namespace {

constexpr double kHeadlessFrameSeconds = 1.0 / 30.0;
constexpr int kBodies = 300;

template <typename T>
double heldBytes(const std::vector<T>& items)
{
    return static_cast<double>(items.capacity() * sizeof(T));
}

double trackerBytes(const KRGaitContactTracker& tracker)
{
    return static_cast<double>(sizeof(KRGaitContactTracker)) + heldBytes(tracker.samples()) +
           heldBytes(tracker.contactPositions()) + heldBytes(tracker.contactRadii()) +
           heldBytes(tracker.contactWeights()) + heldBytes(tracker.contactDragging()) + heldBytes(tracker.contactAxes());
}

void BM_GaitBuild10kVertices(benchmark::State& state)
{
    krtest::ArticulatedModel::Shape shape;
    shape.pointsPerBox = 834;   // 12 boxes' worth: 10,008 vertices
    const krtest::ArticulatedModel model = krtest::ArticulatedModel::build(shape);
    KRGaitTable::FrameSource walk;
    walk.vertexCount = static_cast<int>(model.bind.size());
    walk.frameCount = static_cast<int>(model.frames.size());
    walk.position = [&model](int frame, int vertex) { return model.frames[frame][vertex]; };
    for (auto _ : state) {
        KRGaitTable table;
        if (!table.buildClusters(walk)) {
            state.SkipWithError("the creature found no ground contact");
            break;
        }
        table.bake("WALK", walk);
        benchmark::DoNotOptimize(table.clusters.data());
    }
    state.counters["vertices"] = static_cast<double>(walk.vertexCount);
}
BENCHMARK(BM_GaitBuild10kVertices)->Unit(benchmark::kMillisecond);

void BM_TrackerResolve300(benchmark::State& state)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    const V2CarFile model(krtest::LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR").string());
    std::vector<KRGaitContactTracker> trackers(kBodies);
    for (KRGaitContactTracker& tracker : trackers) tracker.bind(&model);
    if (!trackers.front().table()) {
        state.SkipWithError("the body has no gait table");
        return;
    }
    const int frames = trackers.front().table()->bakedClips.at("WALK").frameCount;
    const auto slope = [](float x, float z) { return 0.5f * x - 0.25f * z + 3.0f; };
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % frames;
        for (int i = 0; i < kBodies; ++i) {
            const glm::mat4 body = glm::translate(glm::mat4(1.0f), glm::vec3(16.0f * static_cast<float>(i % 20), 0.0f,
                                                                              16.0f * static_cast<float>(i / 20)));
            trackers[i].resolve("WALK", frame, (frame + 1) % frames, 0.5f, body, 1.0f, 0.1f, 0.0f, slope);
        }
        benchmark::DoNotOptimize(trackers.back().contactPositions().data());
    }
    state.counters["frameFraction"] = benchmark::Counter(kHeadlessFrameSeconds,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["trackerBytes"] = trackerBytes(trackers.front());
}
BENCHMARK(BM_TrackerResolve300)->Unit(benchmark::kMillisecond);

} // namespace
