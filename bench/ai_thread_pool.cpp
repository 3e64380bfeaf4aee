// The AI worker pool's loop over creature steps of about 50 µs each (8, 64 and 300 of them),
// against the same steps run one after another on the calling thread. The pool has one worker
// per processor this process may run on, less one for the caller. Every loop also counts the
// heap allocations made while it runs (operator new is replaced below): there must be none.
#include "ai/KRThreadPool.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> g_allocations{0};

// Busy for about 50 µs, as a creature's AI step keeps its thread.
void creatureStep()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (std::chrono::steady_clock::now() < end) {
    }
}

unsigned processorsOfThisProcess()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? unsigned(CPU_COUNT(&set)) : 0u;
}

KRThreadPool& benchPool()
{
    static KRThreadPool pool(0, KRThreadPool::Environment{processorsOfThisProcess()});
    return pool;
}

void BM_SerialCreatureSteps(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t index = 0; index < count; ++index) {
            creatureStep();
        }
    }
}
BENCHMARK(BM_SerialCreatureSteps)->Arg(8)->Arg(64)->Arg(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PoolCreatureSteps(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    KRThreadPool& pool = benchPool();
    const std::uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        pool.parallelFor(count, [](std::size_t) { creatureStep(); });
    }
    const std::uint64_t allocations = g_allocations.load() - allocationsBefore;
    state.counters["workers"] = double(pool.workerCount());
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) {
        state.SkipWithError("parallelFor allocated on the heap");
    }
}
BENCHMARK(BM_PoolCreatureSteps)->Arg(8)->Arg(64)->Arg(300)->Unit(benchmark::kMicrosecond)->UseRealTime();
KR_BENCH_RATIO(BM_PoolCreatureSteps, BM_SerialCreatureSteps);

} // namespace

// The counting replacements stay out of line: inlined, the compiler would pair the malloc inside
// with a standard sized delete and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
