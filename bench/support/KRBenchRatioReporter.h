// The console report of a benchmark program, followed for each compared pair by its ratio to a
// baseline measured in the same run:
//   ratio BM_LoadMap: 4.02x baseline (BM_ReadMapBytes)
// Pairs are declared next to the benchmarks with KR_BENCH_RATIO. A subject run taking arguments or
// threads is compared with the baseline run taking the same ones, else with the baseline run taking
// none. A ratio is printed as soon as both sides have run; a subject whose baseline never ran is
// named at the end.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class KRBenchRatioReporter : public benchmark::ConsoleReporter {
public:
    // Which time per iteration the ratio divides.
    enum class Clock { real, cpu };

    using ConsoleReporter::ConsoleReporter;

    // Declares that the benchmark named subject is measured against the one named baseline (the names
    // given to BENCHMARK). Returns true, so a declaration can initialise a constant.
    static bool compare(const std::string& subject, const std::string& baseline, Clock clock);

    // Runs the benchmarks chosen on the command line; 1 when an option is unknown or any benchmark failed.
    static int runMain(int argc, char** argv);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    bool anyFailed() const { return m_failed; }

private:
    struct Pair {
        std::string subject;
        std::string baseline;
        Clock clock;
    };
    // The mean time per iteration of one run (over its repetitions), in seconds.
    struct Timing {
        std::string name;
        double real = 0.0;
        double cpu = 0.0;
        int repetitions = 0;
    };

    static std::vector<Pair>& pairs();
    void record(const Run& run);
    const Timing* baselineFor(const Pair& pair, const std::string& variant) const;
    void printReadyRatios();
    void printRatio(const Pair& pair, const Timing& subject, const Timing& baseline);

    // Per benchmark family, per variant (arguments and threads).
    std::map<std::string, std::map<std::string, Timing>> m_timings;
    std::map<std::string, bool> m_printed; // per subject run name
    bool m_failed = false;
};

// Measures the benchmark function subject against baseline (both registered with BENCHMARK) by
// real time, or by the CPU time of the measuring thread with KR_BENCH_RATIO_CPU.
#define KR_BENCH_RATIO_ON(subject, baseline, clock)                                                            \
    [[maybe_unused]] const bool subject##_against_##baseline =                                                  \
        ((void)&subject, (void)&baseline, KRBenchRatioReporter::compare(#subject, #baseline, clock))
#define KR_BENCH_RATIO(subject, baseline) KR_BENCH_RATIO_ON(subject, baseline, KRBenchRatioReporter::Clock::real)
#define KR_BENCH_RATIO_CPU(subject, baseline) KR_BENCH_RATIO_ON(subject, baseline, KRBenchRatioReporter::Clock::cpu)
