// One frame of the post chain on the null device with every effect on (multisampling, FXAA,
// ambient occlusion, light shafts, mist over sixteen fog zones, the HUD layer): beginScene and
// endScene, reported as a share of the 11.1 ms frame budget, with the heap allocations a frame
// makes (expected 0).
#include "render/KRPostProcessing.h"
#include "rhi/null/KRRhiNullDevice.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

constexpr double kFrameBudgetMs = 11.1;

} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

// The counting operator new takes its blocks from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop

namespace {

void BM_PostFrameEveryEffect(benchmark::State& state)
{
    std::cout.setstate(std::ios::failbit); // the chain's set-up lines
    KRRhiNullDevice device{KRRhiDeviceDesc{KRRhiBackend::null, {}, false, false, false}};
    KRPostProcessing post(device, 1280, 720, "runtime/vkr");
    KRPostProcessing::AreaFogData fog;
    fog.areaFogEnabled = true;
    fog.mistActive = true;
    fog.numFogZones = 16;
    post.setAreaFogData(fog);
    post.setAntiAliasing(4, true);
    post.setSSAO(true, 0.5f, 1.0f);
    post.setVolumetricLight(true, 0.6f, 0.2f);
    post.setVolumetricMist(true, 12);
    post.setBloom(true, 0.8f, 1.0f);
    post.setSunScreenData({0.1f, 0.5f}, glm::vec3(1.0f), true);
    const auto frame = [&] {
        post.beginScene(glm::vec4(0.0f));
        post.beginHudLayer();
        post.endHudLayer();
        post.endScene(false, 0.0f, 1.0f, 0.0f, 0.0f);
    };
    frame(); // builds the deferred buffers and reports the effects once
    const long before = g_allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    std::cout.clear();
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["share_of_11.1ms"] = elapsed.count() / static_cast<double>(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_PostFrameEveryEffect)->Unit(benchmark::kMicrosecond);

} // namespace
