#include "ai/KRThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A pool of the given workers whose caller reports a stall after stallDelay; its start-up line
// is kept out of the test's output.
std::unique_ptr<KRThreadPool> quietPool(std::size_t workers, std::chrono::milliseconds stallDelay = 100ms)
{
    testing::internal::CaptureStdout();
    auto pool = std::make_unique<KRThreadPool>(workers, KRThreadPool::Environment{8, stallDelay});
    testing::internal::GetCapturedStdout();
    return pool;
}

// What a loop did with each of its items: how often it ran, on which thread, and at which step
// of the loop as a whole.
struct ItemLog {
    explicit ItemLog(std::size_t count) : runs(count), order(count), threads(count) {}

    void record(std::size_t index)
    {
        runs[index].fetch_add(1);
        order[index] = step.fetch_add(1);
        threads[index] = std::this_thread::get_id();
    }

    std::vector<std::atomic<int>> runs;
    std::vector<std::uint64_t> order;
    std::vector<std::thread::id> threads;
    std::atomic<std::uint64_t> step{0};
};

// Every item ran once, and the items of each planned chunk ran in ascending order on one thread.
void expectChunkedOnce(const ItemLog& log, std::size_t workers, const std::string& label)
{
    const std::size_t count = log.runs.size();
    for (std::size_t index = 0; index < count; ++index) {
        EXPECT_EQ(log.runs[index].load(), 1) << label << " item " << index;
    }
    const std::size_t chunkSize = KRThreadPool::planChunks(count, workers).chunkSize;
    for (std::size_t index = 1; index < count; ++index) {
        if (index % chunkSize != 0) {
            EXPECT_LT(log.order[index - 1], log.order[index]) << label << " item " << index;
            EXPECT_EQ(log.threads[index - 1], log.threads[index]) << label << " item " << index;
        }
    }
}

} // namespace

TEST(KRThreadPool, WorkerCountFollowsTheMachine)
{
    struct Case {
        std::size_t requested;
        unsigned hardwareThreads;
        std::size_t workers;
    };
    const Case cases[] = {{0, 0, 3}, {0, 1, 1},  {0, 2, 1},   {0, 8, 7},  {0, 33, 32},
                          {0, 64, 32}, {5, 64, 5}, {40, 4, 32}, {1, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(KRThreadPool::workerCountFor(c.requested, c.hardwareThreads), c.workers)
            << c.requested << " requested on " << c.hardwareThreads << " hardware threads";
    }

    testing::internal::CaptureStdout();
    {
        KRThreadPool pool(0, KRThreadPool::Environment{64});
        EXPECT_EQ(pool.workerCount(), 32u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[KRThreadPool] Initializing with 32 worker threads\n");
}

TEST(KRThreadPool, ChunksAreFourPerThreadAndNeverMoreThanItems)
{
    struct Case {
        std::size_t items, workers, chunkCount, chunkSize;
    };
    const Case cases[] = {{1000, 7, 32, 32}, {5, 7, 5, 1}, {10000, 32, 132, 76}, {300, 3, 16, 19}, {0, 3, 0, 0}};
    for (const Case& c : cases) {
        const KRThreadPool::ChunkPlan plan = KRThreadPool::planChunks(c.items, c.workers);
        EXPECT_EQ(plan.chunkCount, c.chunkCount) << c.items << " items on " << c.workers << " workers";
        EXPECT_EQ(plan.chunkSize, c.chunkSize) << c.items << " items on " << c.workers << " workers";
    }
}

TEST(KRThreadPool, EveryItemRunsOnceWithinItsChunk)
{
    for (std::size_t workers : {1u, 3u, 7u, 32u}) {
        const auto pool = quietPool(workers);
        for (std::size_t count : {0u, 1u, 2u, 7u, 8u, 64u, 300u}) {
            for (int repeat = 0; repeat < 20; ++repeat) {
                ItemLog log(count);
                pool->parallelFor(count, [&log](std::size_t index) { log.record(index); });
                expectChunkedOnce(log, workers, std::to_string(count) + " items on " + std::to_string(workers));
            }
        }
    }
}

TEST(KRThreadPool, SmallLoopsAndStoppedPoolsRunOnTheCaller)
{
    const auto pool = quietPool(3);
    const auto runsOnCaller = [&pool](std::size_t count) {
        ItemLog log(count);
        pool->parallelFor(count, [&log](std::size_t index) { log.record(index); });
        for (std::size_t index = 0; index < count; ++index) {
            EXPECT_EQ(log.threads[index], std::this_thread::get_id()) << count << " items, item " << index;
            EXPECT_EQ(log.order[index], index) << count << " items";
        }
    };
    runsOnCaller(2);
    pool->shutdown();
    pool->shutdown();
    EXPECT_EQ(pool->workerCount(), 0u);
    runsOnCaller(64);
}

TEST(KRThreadPool, ProcessPoolStopsAndThenRunsOnTheCaller)
{
    testing::internal::CaptureStdout();
    shutdownAIThreadPool();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(getAIThreadPool().workerCount(), 0u);
    std::vector<std::thread::id> threads(16);
    getAIThreadPool().parallelFor(threads.size(), [&threads](std::size_t index) {
        threads[index] = std::this_thread::get_id();
    });
    EXPECT_EQ(threads, std::vector<std::thread::id>(16, std::this_thread::get_id()));
}

TEST(KRThreadPool, ThrowingItemEndsOnlyItsOwnChunk)
{
    // 100 items on one worker: 8 chunks of 13; item 15 lies in chunk 1 (items 13 to 25).
    struct Case {
        void (*raise)();
        std::string line;
    };
    const Case cases[] = {{[] { throw std::runtime_error("boom"); }, "[KRThreadPool] Chunk 1 threw exception: boom\n"},
                          {[] { throw 7; }, "[KRThreadPool] Chunk 1 threw unknown exception\n"}};
    const auto pool = quietPool(1);
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> runs(100);
        testing::internal::CaptureStdout();
        pool->parallelFor(runs.size(), [&](std::size_t index) {
            runs[index].fetch_add(1);
            if (index == 15) {
                c.raise();
            }
        });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        for (std::size_t index = 0; index < runs.size(); ++index) {
            EXPECT_EQ(runs[index].load(), index > 15 && index < 26 ? 0 : 1) << c.line << "item " << index;
        }
    }
}

TEST(KRThreadPool, NestedAndConcurrentLoopsRunOnTheirOwnThread)
{
    const auto pool = quietPool(3);
    // Loops opened inside a body run on that body's thread.
    std::vector<std::atomic<int>> inner(8 * 16);
    std::atomic<int> strayInner{0};
    pool->parallelFor(8, [&](std::size_t outer) {
        const std::thread::id outerThread = std::this_thread::get_id();
        pool->parallelFor(16, [&](std::size_t index) {
            inner[outer * 16 + index].fetch_add(1);
            strayInner += std::this_thread::get_id() != outerThread;
        });
    });
    EXPECT_EQ(strayInner.load(), 0);
    for (std::size_t index = 0; index < inner.size(); ++index) {
        EXPECT_EQ(inner[index].load(), 1) << "nested item " << index;
    }

    // Several threads looping on the pool at once: one at a time gets the workers, the others
    // run their loop themselves; every item of every loop runs once.
    constexpr std::size_t kUsers = 4, kLoops = 50, kItems = 64;
    std::vector<std::atomic<int>> runs(kUsers * kLoops * kItems);
    std::vector<std::thread> users;
    for (std::size_t user = 0; user < kUsers; ++user) {
        users.emplace_back([&, user] {
            for (std::size_t loop = 0; loop < kLoops; ++loop) {
                const std::size_t base = (user * kLoops + loop) * kItems;
                pool->parallelFor(kItems, [&runs, base](std::size_t index) { runs[base + index].fetch_add(1); });
            }
        });
    }
    for (std::thread& user : users) {
        user.join();
    }
    for (std::size_t index = 0; index < runs.size(); ++index) {
        EXPECT_EQ(runs[index].load(), 1) << "item " << index % kItems << " of loop " << index / kItems;
    }
}

TEST(KRThreadPool, StalledChunkIsReportedAndAwaitedNeverRunTwice)
{
    // One worker, 3 chunks of one item. The worker's first item holds its chunk far beyond the
    // stall report; the caller waits at its first item until the worker holds one.
    const auto pool = quietPool(1, 1ms);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> runs(3);
    std::atomic<bool> workerHolding{false};
    std::atomic<bool> heldItemFinished{false};
    testing::internal::CaptureStdout();
    pool->parallelFor(runs.size(), [&](std::size_t index) {
        runs[index].fetch_add(1);
        if (std::this_thread::get_id() == caller) {
            while (!workerHolding.load()) {
                std::this_thread::yield();
            }
        } else if (!workerHolding.exchange(true)) {
            std::this_thread::sleep_for(300ms);
            heldItemFinished = true;
        }
    });
    EXPECT_TRUE(heldItemFinished.load());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("[KRThreadPool] WAIT: 1ms elapsed, pendingTasks=1 gen=1 nextChunk=3\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find(") NOT completed\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("Recover"), std::string::npos) << output;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        EXPECT_EQ(runs[index].load(), 1) << "item " << index;
    }
}
