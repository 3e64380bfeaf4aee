// The generated clouds' noise volume bake (done once when the cloud renderer is made), against
// filling the same 524,288 bytes with a plain counter.
#include "render/core/KRCloudNoiseVolume.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_PlainFill(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes(KRCloudNoiseVolume::kBytes);
    for (auto _ : state) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond);

void BM_CloudNoiseBake(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        KRCloudNoiseVolume::bake(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_CloudNoiseBake)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_CloudNoiseBake, BM_PlainFill);

} // namespace
