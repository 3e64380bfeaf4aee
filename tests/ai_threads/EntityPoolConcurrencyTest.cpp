// The entity pool taken from and given back to by several threads at once: every take is counted
// once, every body is handed to one taker at a time, and the queue ends as full as it began.
#include "ai/KRAIEntityPool.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "network/KRRemotePlayerController.h"
#include "support/CreatureMapRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(EntityPoolConcurrency, ThreadsTakingAndReturningBodiesKeepTheCountsAndNeverShareABody)
{
    krtest::CreatureMapRig rig;
    rig.load(krtest::CreatureTestWorld::Map::Flat);
    V2CarFilePreloader preloader;
    KRAIEntityPool pool(nullptr, &preloader, rig.map(), rig.resources());
    const std::string model = rig.modelPath().string();
    testing::internal::CaptureStdout();
    pool.prewarm({model, "IDLE", {}, 6, 10});
    testing::internal::GetCapturedStdout();

    constexpr int kThreads = 4, kRounds = 400;
    std::mutex heldMutex;
    std::set<const KRRemotePlayerController*> held;
    std::atomic<int> taken{0}, shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                KRAIEntityPool::Body body = pool.tryAcquire(model, "WALK");
                if (!body) {
                    continue;
                }
                ++taken;
                {
                    std::lock_guard lock(heldMutex);
                    shared += held.insert(body.get()).second ? 0 : 1;
                }
                {
                    std::lock_guard lock(heldMutex);
                    held.erase(body.get());
                }
                pool.release(body, model);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const PoolStats stats = pool.getStats(model);
    EXPECT_EQ(shared.load(), 0);
    EXPECT_EQ(stats.hits, taken.load());
    EXPECT_EQ(stats.acquired, taken.load());
    EXPECT_EQ(stats.released, taken.load());
    EXPECT_EQ(stats.hits + stats.misses, kThreads * kRounds);
    EXPECT_EQ(stats.available, 6);
}

} // namespace
