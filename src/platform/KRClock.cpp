#include "platform/KRClock.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<KRClockSource> g_source{nullptr};

double steadySeconds()
{
    static const auto epoch = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

} // namespace

double krClockSeconds()
{
    const KRClockSource source = g_source.load(std::memory_order_relaxed);
    return source != nullptr ? source() : steadySeconds();
}

void krSetClockSource(KRClockSource source) { g_source.store(source, std::memory_order_relaxed); }
