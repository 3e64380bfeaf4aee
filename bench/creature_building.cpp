// Building creatures: 300 creatures of three models (a hundred each) built cold, every model's
// geometry template made anew, against the same 300 built warm from the cached templates; and
// the memory one more creature holds once its model's template is cached, counted by this
// program's own allocator, beside the memory of its loaded model. Built headless on the null
// render device.
#include "ai/KRClassicAIController.h"
#include "legacy/assets/V2CarFile.h"
#include "support/BenchCreatureMap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Every allocation of the program goes through these, so a benchmark can read how many bytes are
// live. Each block carries its size in a header of one maximal alignment; over-aligned blocks are
// left to the default allocator, which pairs its own new and delete.
namespace {

std::atomic<long long> g_liveBytes{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAllocate(std::size_t size)
{
    void* block = std::malloc(size + kHeader);
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    g_liveBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    return static_cast<char*>(block) + kHeader;
}

void countedFree(void* pointer) noexcept
{
    if (!pointer) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    g_liveBytes.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(block)), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void operator delete(void* pointer) noexcept { countedFree(pointer); }
void operator delete[](void* pointer) noexcept { countedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { countedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { countedFree(pointer); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return countedAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { countedFree(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { countedFree(pointer); }

namespace {

using krtest::CreatureTestWorld;

constexpr std::size_t kHerdSize = 300;
constexpr int kModels = 3;

// The flat map with three copies of the test model, each loaded as a model of its own.
class BuildScene : public BenchCreatureMap {
public:
    BuildScene()
    {
        for (int copy = 0; copy < kModels; ++copy) {
            const auto path = folder.path() / ("CREATURE" + std::to_string(copy) + ".CAR");
            CreatureTestWorld::creatureModel().writeTo(path);
            models.push_back(std::make_shared<V2CarFile>(path.string()));
        }
    }

    std::unique_ptr<KRClassicAIController> build(std::size_t index) const
    {
        static constexpr BehaviorType kinds[] = {BehaviorType::PURE_HERBIVORE, BehaviorType::AGGRESSIVE_PREDATOR,
                                                 BehaviorType::FLYING_AMBIENT};
        auto creature = std::make_unique<KRClassicAIController>(CreatureTestWorld::record(kinds[index % 3]), nullptr,
                                                                models[index % kModels], map, resources);
        creature->setPosition({(8.0f + static_cast<float>(index % 240)) * 16.0f, 0.0f,
                               (8.0f + static_cast<float>(index / 240) * 7.0f) * 16.0f});
        return creature;
    }

    std::vector<std::unique_ptr<KRClassicAIController>> buildHerd() const
    {
        std::vector<std::unique_ptr<KRClassicAIController>> herd;
        herd.reserve(kHerdSize);
        for (std::size_t i = 0; i < kHerdSize; ++i) herd.push_back(build(i));
        return herd;
    }

    std::vector<std::shared_ptr<V2CarFile>> models;
};

void BM_BuildHerdCold(benchmark::State& state)
{
    BuildScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        KRClassicAIController::s_geoTemplateCache.clear();
        state.ResumeTiming();
        auto herd = scene.buildHerd();
        state.PauseTiming();
        herd.clear();
        state.ResumeTiming();
    }
    state.counters["creatures"] = static_cast<double>(kHerdSize);
}
BENCHMARK(BM_BuildHerdCold)->Unit(benchmark::kMillisecond);

void BM_BuildHerdWarm(benchmark::State& state)
{
    BuildScene scene;
    scene.buildHerd();   // caches the three templates
    for (auto _ : state) {
        auto herd = scene.buildHerd();
        state.PauseTiming();
        herd.clear();
        state.ResumeTiming();
    }
    state.counters["creatures"] = static_cast<double>(kHerdSize);
}
BENCHMARK(BM_BuildHerdWarm)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_BuildHerdWarm, BM_BuildHerdCold);

// The bytes a warm-built creature holds, beside the bytes of one loaded model (their ratio is the
// share of the model a creature costs).
void BM_MemoryPerCreature(benchmark::State& state)
{
    BuildScene scene;
    scene.buildHerd();
    const long long beforeModel = g_liveBytes.load();
    auto model = std::make_shared<V2CarFile>(scene.modelFile);
    const long long modelBytes = g_liveBytes.load() - beforeModel;
    model.reset();
    long long perCreature = 0;
    for (auto _ : state) {
        const long long before = g_liveBytes.load();
        auto herd = scene.buildHerd();
        perCreature = (g_liveBytes.load() - before) / static_cast<long long>(kHerdSize);
        state.PauseTiming();
        herd.clear();
        state.ResumeTiming();
    }
    state.counters["bytesPerCreature"] = static_cast<double>(perCreature);
    state.counters["modelBytes"] = static_cast<double>(modelBytes);
    state.counters["shareOfModel"] =
        modelBytes > 0 ? static_cast<double>(perCreature) / static_cast<double>(modelBytes) : 0.0;
}
BENCHMARK(BM_MemoryPerCreature)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
