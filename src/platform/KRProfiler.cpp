#include "platform/KRProfiler.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

const std::string_view kFrameTotal = "Frame_Total";
const std::string_view kLimiterSleep = "Frame_Limiter_Sleep";
constexpr size_t kSpikeLinesMax = 10;
constexpr double kSpikeLineMinimumMs = 0.5;

} // namespace

int64_t KRProfiler::steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

KRProfiler& KRProfiler::GetInstance()
{
    static KRProfiler profiler(spikeThresholdFromEnvironment());
    return profiler;
}

double KRProfiler::spikeThresholdFromEnvironment()
{
    const char* value = std::getenv("KR_PROFILE_SPIKE_MS");
    return value ? std::strtod(value, nullptr) : 33.3;
}

KRProfiler::KRProfiler(double spikeThresholdMs, Clock clock, std::FILE* out)
    : m_ownerThread(std::this_thread::get_id()), m_spikeThresholdMs(spikeThresholdMs), m_clock(clock), m_out(out)
{
}

void KRProfiler::BeginScope(std::string_view name)
{
    auto found = m_scopes.find(name);
    if (found == m_scopes.end())
        found = m_scopes.emplace(std::string(name), ScopeStats{}).first;
    m_stack.push_back({&*found, m_clock()});
}

void KRProfiler::EndScope()
{
    if (m_stack.empty())
        return;
    const OpenScope scope = m_stack.back();
    m_stack.pop_back();
    const double elapsedMs = static_cast<double>(m_clock() - scope.startNs) / 1.0e6;
    addCall(scope.entry->second, elapsedMs);
    if (m_spikeThresholdMs > 0.0) {
        m_frameItems.push_back({&scope.entry->first, elapsedMs});
        endFrameIfTotal(scope.entry->first, elapsedMs);
    }
}

void KRProfiler::AddTime(std::string_view name, double ms)
{
    auto entry = m_scopes.find(name);
    if (entry == m_scopes.end()) entry = m_scopes.emplace(std::string(name), ScopeStats{}).first;
    addCall(entry->second, ms);
}

void KRProfiler::addCall(ScopeStats& stats, double ms)
{
    stats.total += ms;
    stats.minimum = std::min(stats.minimum, ms);
    stats.maximum = std::max(stats.maximum, ms);
    stats.calls += 1;
}

void KRProfiler::endFrameIfTotal(const std::string& name, double elapsedMs)
{
    if (name == kFrameTotal) {
        const double busyMs = elapsedMs - m_sleepThisFrameMs;
        if (busyMs >= m_spikeThresholdMs)
            DumpFrame(elapsedMs, busyMs);
        m_frameItems.clear();
        m_sleepThisFrameMs = 0.0;
        m_frameNumber += 1;
    } else if (name == kLimiterSleep) {
        m_sleepThisFrameMs += elapsedMs;
    }
}

void KRProfiler::DumpFrame(double frameMs, double busyMs)
{
    std::vector<FrameItem> items = m_frameItems;
    std::stable_sort(items.begin(), items.end(), [](const FrameItem& a, const FrameItem& b) { return a.ms > b.ms; });
    std::fprintf(m_out, "[Spike] frame %llu: %.2f ms busy, %.2f ms frame\n",
                 static_cast<unsigned long long>(m_frameNumber), busyMs, frameMs);
    size_t lines = 0;
    for (const FrameItem& item : items) {
        if (*item.name == kFrameTotal)
            continue;
        if (item.ms < kSpikeLineMinimumMs || lines == kSpikeLinesMax)
            break;
        std::fprintf(m_out, "        %-28.27s%9.2f ms\n", item.name->c_str(), item.ms);
        ++lines;
    }
    std::fflush(m_out);
}

void KRProfiler::PrintReport(bool sortByTotal)
{
    auto average = [](const ScopeStats& stats) { return stats.calls < 1 ? 0.0 : stats.total / stats.calls; };
    std::vector<const ScopeEntry*> rows;
    rows.reserve(m_scopes.size());
    for (const ScopeEntry& entry : m_scopes)
        if (entry.second.calls > 0)
            rows.push_back(&entry);
    std::stable_sort(rows.begin(), rows.end(), [&](const ScopeEntry* a, const ScopeEntry* b) {
        return sortByTotal ? a->second.total > b->second.total : average(a->second) > average(b->second);
    });

    std::fprintf(m_out, "\n========== PROFILING REPORT ==========\n");
    std::fprintf(m_out, "%-30s%10s%12s%12s%12s%12s\n", "Scope", "Calls", "Total(ms)", "Avg(ms)", "Min(ms)", "Max(ms)");
    std::fprintf(m_out, "%s\n", std::string(88, '-').c_str());
    for (const ScopeEntry* row : rows) {
        const ScopeStats& stats = row->second;
        std::fprintf(m_out, "%-30.29s%10d%12.3f%12.3f%12.3f%12.3f\n", row->first.c_str(), stats.calls, stats.total,
                     average(stats), stats.minimum, stats.maximum);
    }
    std::fprintf(m_out, "======================================\n\n");
}

KRProfileScope::KRProfileScope(std::string_view name) : m_active(KRProfiler::GetInstance().isOwnerThread())
{
    if (m_active)
        KRProfiler::GetInstance().BeginScope(name);
}

KRProfileScope::~KRProfileScope()
{
    if (m_active)
        KRProfiler::GetInstance().EndScope();
}
