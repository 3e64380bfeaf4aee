#include "support/KRBenchRatioReporter.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace {

// The arguments and threads of a run: what a subject run and its baseline run share.
std::string variantOf(const benchmark::BenchmarkReporter::Run& run)
{
    return run.run_name.args + "|" + run.run_name.threads;
}

const std::string kPlainVariant = "|";

} // namespace

std::vector<KRBenchRatioReporter::Pair>& KRBenchRatioReporter::pairs()
{
    static std::vector<Pair> declared;
    return declared;
}

bool KRBenchRatioReporter::compare(const std::string& subject, const std::string& baseline, Clock clock)
{
    pairs().push_back({subject, baseline, clock});
    return true;
}

int KRBenchRatioReporter::runMain(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Coloured on a terminal only, counters inline: Google Benchmark's own defaults.
    KRBenchRatioReporter reporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.anyFailed()) {
        std::cerr << "[Bench] A benchmark failed (see ERROR OCCURRED above); its figures are missing\n";
        return 1;
    }
    return 0;
}

void KRBenchRatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
        record(run);
    printReadyRatios();
}

void KRBenchRatioReporter::Finalize()
{
    for (const Pair& pair : pairs()) {
        for (const auto& [variant, subject] : m_timings[pair.subject]) {
            if (!m_printed[subject.name])
                GetOutputStream() << "ratio " << subject.name << ": no baseline run (" << pair.baseline << ")\n";
        }
    }
    ConsoleReporter::Finalize();
}

void KRBenchRatioReporter::record(const Run& run)
{
    if (run.run_type != Run::RT_Iteration)
        return;
    if (run.error_occurred) {
        m_failed = true;
        return;
    }
    const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
    Timing& timing = m_timings[run.run_name.function_name][variantOf(run)];
    timing.name = run.benchmark_name();
    timing.real += run.GetAdjustedRealTime() / unit;
    timing.cpu += run.GetAdjustedCPUTime() / unit;
    ++timing.repetitions;
}

const KRBenchRatioReporter::Timing* KRBenchRatioReporter::baselineFor(const Pair& pair, const std::string& variant) const
{
    const auto family = m_timings.find(pair.baseline);
    if (family == m_timings.end())
        return nullptr;
    for (const std::string& candidate : {variant, kPlainVariant}) {
        if (const auto found = family->second.find(candidate); found != family->second.end())
            return &found->second;
    }
    return nullptr;
}

void KRBenchRatioReporter::printReadyRatios()
{
    for (const Pair& pair : pairs()) {
        for (const auto& [variant, subject] : m_timings[pair.subject]) {
            const Timing* baseline = baselineFor(pair, variant);
            if (baseline && !m_printed[subject.name]) {
                printRatio(pair, subject, *baseline);
                m_printed[subject.name] = true;
            }
        }
    }
}

void KRBenchRatioReporter::printRatio(const Pair& pair, const Timing& subject, const Timing& baseline)
{
    const bool real = pair.clock == Clock::real;
    const double subjectTime = (real ? subject.real : subject.cpu) / subject.repetitions;
    const double baselineTime = (real ? baseline.real : baseline.cpu) / baseline.repetitions;
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2fx", subjectTime / baselineTime);
    GetOutputStream() << "ratio " << subject.name << ": " << ratio << " baseline (" << baseline.name
                      << (real ? "" : ", CPU time") << ")\n";
}
