// The frame profiler: named timing scopes of the main thread's frame, per-name statistics,
// spike lines for slow frames and a report of the whole run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class KRProfiler {
public:
    // Statistics of one scope name, in milliseconds.
    struct ScopeStats {
        double total = 0.0;
        double minimum = 1.7976931348623157e308;   // the largest finite double until the first call
        double maximum = 0.0;
        int32_t calls = 0;
    };

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using ScopeTable = std::unordered_map<std::string, ScopeStats, NameHash, std::equal_to<>>;

    // Current time in nanoseconds of a monotonic clock.
    using Clock = int64_t (*)();
    static int64_t steadyNanoseconds();

    // The process's profiler, made on first use; the calling thread becomes its owner.
    static KRProfiler& GetInstance();
    // The spike threshold of "KR_PROFILE_SPIKE_MS", else 33.3 ms; 0 or below turns spike checks off.
    static double spikeThresholdFromEnvironment();

    // A profiler owned by the calling thread, reading the given clock and printing to out.
    explicit KRProfiler(double spikeThresholdMs, Clock clock = steadyNanoseconds, std::FILE* out = stdout);
    KRProfiler(const KRProfiler&) = delete;
    KRProfiler& operator=(const KRProfiler&) = delete;

    void BeginScope(std::string_view name);
    // Ends the innermost scope; does nothing when none is open.
    void EndScope();
    // Adds one call of that many milliseconds to the name's statistics, as a scope that took
    // them would (for times measured elsewhere, such as on worker threads).
    void AddTime(std::string_view name, double ms);
    // Prints the spike line of the current frame and its costliest scopes.
    void DumpFrame(double frameMs, double busyMs);
    // Prints the per-name table, largest first by total time (true) or by average time (false).
    void PrintReport(bool sortByTotal);

    bool isOwnerThread() const { return std::this_thread::get_id() == m_ownerThread; }
    // Per-name statistics; a name appears when its first scope opens and has 0 calls until that scope ends.
    const ScopeTable& scopes() const { return m_scopes; }
    double spikeThresholdMs() const { return m_spikeThresholdMs; }
    uint64_t frameNumber() const { return m_frameNumber; }
    size_t frameItemCount() const { return m_frameItems.size(); }

private:
    using ScopeEntry = ScopeTable::value_type;
    struct OpenScope {
        ScopeEntry* entry;
        int64_t startNs;
    };
    struct FrameItem {
        const std::string* name;
        double ms;
    };

    void endFrameIfTotal(const std::string& name, double elapsedMs);
    static void addCall(ScopeStats& stats, double ms);

    std::thread::id m_ownerThread;
    ScopeTable m_scopes;
    std::vector<OpenScope> m_stack;
    double m_spikeThresholdMs;
    double m_sleepThisFrameMs = 0.0;
    uint64_t m_frameNumber = 0;
    std::vector<FrameItem> m_frameItems;
    Clock m_clock;
    std::FILE* m_out;
};

// Times the enclosing block under a name; does nothing on threads other than the profiler's owner.
class KRProfileScope {
public:
    explicit KRProfileScope(std::string_view name);
    ~KRProfileScope();
    KRProfileScope(const KRProfileScope&) = delete;
    KRProfileScope& operator=(const KRProfileScope&) = delete;

private:
    bool m_active;
};
