// Creature hit zones: one ray cast against a body's capsule zone, against its world box, and the
// bare capsule test the zones share (the baseline of the two casts).
#include "ai/KRAIHitZoneManager.h"
#include "ai/KRRayCapsule.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

namespace {

const glm::vec3 kFrom{0.0f, 1.0f, 19.7f};
const glm::vec3 kTo{20.0f, 1.2f, 20.1f};

KRAIHitZoneManager bodyAt(const MeshAabb* bounds)
{
    KRAIHitZoneManager zones;
    zones.setupHitZones("bench", 1.0f, nullptr, 1.0f, 2.0f, 1.0f);
    zones.updateHitZones({10.0f, 0.0f, 20.0f}, 0.4f, glm::vec3(1.0f), false, 0.0f, 0.0f, bounds, 0.0f);
    return zones;
}

void BM_HitZoneRaycastCapsule(benchmark::State& state)
{
    const KRAIHitZoneManager zones = bodyAt(nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zones.raycast(kFrom, kTo));
    }
}
BENCHMARK(BM_HitZoneRaycastCapsule)->Unit(benchmark::kNanosecond);

void BM_HitZoneRaycastWorldBox(benchmark::State& state)
{
    const MeshAabb bounds{{-1.0f, 0.0f, -2.0f}, {1.0f, 2.0f, 2.0f}};
    const KRAIHitZoneManager zones = bodyAt(&bounds);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zones.raycast(kFrom, kTo));
    }
}
BENCHMARK(BM_HitZoneRaycastWorldBox)->Unit(benchmark::kNanosecond);

void BM_RayCapsuleIntersect(benchmark::State& state)
{
    const glm::vec3 direction = glm::normalize(kTo - kFrom);
    for (auto _ : state) {
        benchmark::DoNotOptimize(KRRayCapsule::intersect(kFrom, direction, 20.0f, {10.0f, 0.2f, 20.0f},
                                                         {10.0f, 1.8f, 20.0f}, 1.0f));
    }
}
BENCHMARK(BM_RayCapsuleIntersect)->Unit(benchmark::kNanosecond);

KR_BENCH_RATIO(BM_HitZoneRaycastCapsule, BM_RayCapsuleIntersect);
KR_BENCH_RATIO(BM_HitZoneRaycastWorldBox, BM_RayCapsuleIntersect);

} // namespace
