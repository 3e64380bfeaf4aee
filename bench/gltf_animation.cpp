// glTF node animation: one frame of 1,000 nodes, each with a translation, a rotation and a scale
// channel of 30 keys, sampled and posed with world matrices (updateAnimation), against a plain loop
// that blends the same keys linearly into the same pose fields. Playing must not allocate: the
// counter "allocations" (per frame) is reported and any allocation fails the benchmark.
#include <benchmark/benchmark.h>

#include "support/KRBenchRatioReporter.h"
#include "world/KRGLTFNodeTree.h"

#include <glm/gtc/quaternion.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

void* operator new(std::size_t bytes)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) {
        return memory;
    }
    throw std::bad_alloc();
}

// The counting operator new takes its memory from malloc, so these give it back with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

constexpr int kNodes = 1000;
constexpr int kKeys = 30;
constexpr float kFrame = 1.0f / 60.0f;

KRGLTFAnimationSampler keyed(int seed, bool rotation)
{
    KRGLTFAnimationSampler sampler;
    for (int key = 0; key < kKeys; ++key) {
        sampler.times.push_back(0.1f * float(key));
        const float angle = 0.2f * float(key + seed);
        sampler.values.push_back(rotation ? glm::vec4(0.0f, std::sin(angle), 0.0f, std::cos(angle))
                                          : glm::vec4(std::sin(angle), 1.0f, std::cos(angle), 0.0f));
    }
    return sampler;
}

// Nodes in a flat list under one root, each animated on all three paths.
KRGLTFNodeTree animatedTree()
{
    std::vector<KRGLTFNode> nodes(kNodes);
    auto animation = std::make_shared<KRGLTFAnimation>();
    animation->name = "sway";
    for (int node = 1; node < kNodes; ++node) {
        nodes[0].children.push_back(node);
        nodes[std::size_t(node)].parent = 0;
        const char* paths[] = {"translation", "rotation", "scale"};
        for (const char* path : paths) {
            animation->channels.push_back({node, path, int(animation->samplers.size())});
            animation->samplers.push_back(keyed(node, std::string(path) == "rotation"));
        }
    }
    animation->computeDuration();
    KRGLTFNodeTree tree(std::move(nodes), {0}, {animation});
    tree.setAnimation("sway");
    return tree;
}

void BM_PlainKeyLerpLoop(benchmark::State& state)
{
    const KRGLTFNodeTree tree = animatedTree();
    const KRGLTFAnimation& animation = *tree.animations()[0];
    std::vector<glm::vec4> pose(animation.channels.size());
    float time = 0.0f;
    for (auto _ : state) {
        time = std::fmod(time + kFrame, animation.duration);
        const auto key = std::size_t(time / 0.1f);
        const float fraction = time / 0.1f - float(key);
        for (std::size_t channel = 0; channel < pose.size(); ++channel) {
            const std::vector<glm::vec4>& values = animation.samplers[channel].values;
            pose[channel] = glm::mix(values[key], values[std::min(key + 1, values.size() - 1)], fraction);
        }
        benchmark::DoNotOptimize(pose.data());
    }
}
BENCHMARK(BM_PlainKeyLerpLoop)->Unit(benchmark::kMicrosecond);

void BM_UpdateAnimation(benchmark::State& state)
{
    KRGLTFNodeTree tree = animatedTree();
    const long before = g_allocations.load();
    for (auto _ : state) {
        tree.updateAnimation(kFrame);
        benchmark::DoNotOptimize(tree.nodes().data());
    }
    const long allocations = g_allocations.load() - before;
    state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    if (allocations != 0) {
        state.SkipWithError("playing allocated memory");
    }
}
BENCHMARK(BM_UpdateAnimation)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_UpdateAnimation, BM_PlainKeyLerpLoop);

} // namespace
