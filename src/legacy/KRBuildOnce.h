// Runs a lazy build once for all threads: the fast path is one acquire load of the flag; the
// slow path builds under the mutex and publishes the flag however the build ends (a failed
// build is not retried, an exception passes on).
#pragma once
#include <atomic>
#include <mutex>

template <typename Build>
void krBuildOnce(std::atomic<bool>& built, std::mutex& mutex, Build&& build)
{
    if (built.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (built.load(std::memory_order_acquire)) {
        return;
    }
    try {
        build();
    } catch (...) {
        built.store(true);
        throw;
    }
    built.store(true);
}
