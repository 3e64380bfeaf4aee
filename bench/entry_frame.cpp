// The entry point's frame costs: the CPU of one game frame whose phases have nothing to update
// (headless, on the null render device), as a share of the 33.3 ms a headless frame may take; and
// the frame limiter at 30 and 60 frames a second: how late it lets a frame end and the CPU its
// final spin costs, against a plain sleep to the same deadline.
#include "main/KRGameFrame.h"
#include "main/KRProcessRecord.h"
#include "main/KRSessionRecord.h"
#include "platform/shell/LocalVideoManager.h"
#include "render/KRFrameLimiter.h"
#include "rhi/KRRhiBackends.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kHeadlessBudgetSeconds = 1.0 / 30.0;

void BM_TwoClockReadings(benchmark::State& state)
{
    for (auto _ : state) {
        const auto begin = Clock::now();
        benchmark::DoNotOptimize(Clock::now() - begin);
    }
}
BENCHMARK(BM_TwoClockReadings);

void BM_EmptyFrameSpine(benchmark::State& state)
{
    KRProcessRecord process;
    process.options.headless = true;
    process.config.profilerReportSeconds = 0.0;
    process.verboseFrameCount = KRGameFrame::kVerboseFrames;
    process.video = std::make_unique<LocalVideoManager>(false, 0, "off", "runtime/vkr/", KRRhiBackend::null, 640, 480);
    process.frameLimiter = std::make_unique<KRFrameLimiter>(0);
    KRSessionRecord session;
    KRGameFrame frame(process, session);
    const auto started = Clock::now();
    for (auto _ : state)
        frame.runFrame();
    const double perFrame = std::chrono::duration<double>(Clock::now() - started).count() /
                            static_cast<double>(state.iterations());
    state.counters["budgetShare"] = perFrame / kHeadlessBudgetSeconds;
}
BENCHMARK(BM_EmptyFrameSpine);
KR_BENCH_RATIO(BM_EmptyFrameSpine, BM_TwoClockReadings);

// Ends each frame at the cap's deadline; the counter is the mean lateness in microseconds.
void BM_LimitedFrame(benchmark::State& state)
{
    const auto cap = static_cast<std::int32_t>(state.range(0));
    KRFrameLimiter limiter(cap);
    const std::chrono::duration<double> budget(1.0 / cap);
    double lateness = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        limiter.limitFrame(start);
        lateness += std::chrono::duration<double>(Clock::now() - start - budget).count();
    }
    state.counters["lateUs"] = lateness * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LimitedFrame)->Arg(30)->Arg(60)->Iterations(60);

// The same deadline with one sleep and no spin.
void BM_SleptFrame(benchmark::State& state)
{
    const std::chrono::duration<double> budget(1.0 / static_cast<double>(state.range(0)));
    double lateness = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(budget));
        lateness += std::chrono::duration<double>(Clock::now() - start - budget).count();
    }
    state.counters["lateUs"] = lateness * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SleptFrame)->Arg(30)->Arg(60)->Iterations(60);
KR_BENCH_RATIO_CPU(BM_LimitedFrame, BM_SleptFrame);

} // namespace
