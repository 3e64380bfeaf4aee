// A shot against a creature's animated triangles: placing and posing one creature of about 2,000
// vertices on the processor and tracing a segment through it, per call, against the trace alone
// on the already posed vertices (the baseline). Built headless on the null render device.
#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureShotTrace.h"
#include "legacy/KRAnimation.h"
#include "support/ArticulatedModel.h"
#include "support/BenchCreatureMap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"
#include "world/core/KRGeometry.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using krtest::CreatureTestWorld;

// One creature on the flat map, made of an articulated model with about 2,000 vertices (three
// per face corner).
class ShotScene : public BenchCreatureMap {
public:
    ShotScene()
    {
        krtest::ArticulatedModel::Shape shape;
        shape.segmentsPerLimb = 13;   // 53 boxes and their bridges
        const auto written = krtest::ArticulatedModel::build(shape).toCarWriter().writeTo(folder.path() / "BIG.CAR");
        bigModel = std::make_shared<V2CarFile>(written.string());
        creature = std::make_unique<KRClassicAIController>(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR),
                                                           nullptr, bigModel, map, resources);
        creature->setPosition({100.0f * 16.0f, 0.0f, 100.0f * 16.0f});
        creature->getGeometry()->SetAnimation(bigModel->findAnimation("WALK"), 5);
        from = creature->position + glm::vec3(40.0f, 3.0f, 1.0f);
        to = creature->position + glm::vec3(-40.0f, 1.0f, -1.0f);
    }

    std::shared_ptr<V2CarFile> bigModel;
    std::unique_ptr<KRClassicAIController> creature;
    glm::vec3 from{0.0f}, to{0.0f};
};

void BM_CreaturePoseAndTrace(benchmark::State& state)
{
    ShotScene scene;
    state.counters["vertices"] = static_cast<double>(scene.creature->getGeometry()->GetVertices().size());
    for (auto _ : state) {
        KRCreaturePose pose;
        poseCreature(*scene.creature, nullptr, pose);
        benchmark::DoNotOptimize(traceCreature(pose, scene.from, scene.to));
    }
}
BENCHMARK(BM_CreaturePoseAndTrace)->Unit(benchmark::kMicrosecond);

void BM_CreatureTraceOnly(benchmark::State& state)
{
    ShotScene scene;
    KRCreaturePose pose;
    poseCreature(*scene.creature, nullptr, pose);
    for (auto _ : state) {
        benchmark::DoNotOptimize(traceCreature(pose, scene.from, scene.to));
    }
}
BENCHMARK(BM_CreatureTraceOnly)->Unit(benchmark::kMicrosecond);

KR_BENCH_RATIO(BM_CreaturePoseAndTrace, BM_CreatureTraceOnly);

} // namespace
