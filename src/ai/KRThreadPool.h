// The AI worker pool: a fixed set of worker threads with a single operation, a chunked parallel
// loop in which the calling thread works too and which returns once every item has run. The
// frame runs every creature's AI step through the process-wide pool (getAIThreadPool).
//
// A loop splits its items into chunks (about four per thread) before any thread starts; each
// chunk runs on exactly one thread, its items in ascending order. A chunk is claimed with a
// compare-and-swap on a word that carries the loop's generation next to the chunk index, so a
// thread still busy with a finished loop can never take a chunk of the next one. The caller
// returns only when every claimed chunk has finished: a chunk that takes long is reported after
// a short wait and then waited for, never run a second time (the stall watchdog reports a true
// hang).
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class KRThreadPool {
public:
    static constexpr std::size_t kMaxWorkers = 32;
    // Four chunks per thread with every worker and the caller busy.
    static constexpr std::size_t kMaxChunks = 4 * (kMaxWorkers + 1);

    // What the pool reads of the machine, and how long a loop's caller waits for the workers
    // before it reports the chunks still running. Tests replace both.
    struct Environment {
        unsigned hardwareThreads = std::thread::hardware_concurrency();   // 0 when unknown
        std::chrono::milliseconds stallReportDelay{100};
    };

    // How a loop of a number of items is split: chunks of chunkSize items, the last one shorter.
    struct ChunkPlan {
        std::size_t chunkCount = 0;
        std::size_t chunkSize = 0;
    };

    // The workers started for a requested count: 0 chooses from the machine (its hardware threads
    // less one, 3 when it reports none, 1 when it reports one); never more than kMaxWorkers.
    static std::size_t workerCountFor(std::size_t requested, unsigned hardwareThreads);
    // At most 4 chunks per worker plus 4 for the caller, and never more chunks than items.
    static ChunkPlan planChunks(std::size_t itemCount, std::size_t workerCount);

    // Starts the workers at once (threadCount 0 chooses from this machine, or the environment's).
    explicit KRThreadPool(std::size_t threadCount);
    KRThreadPool(std::size_t threadCount, const Environment& environment);
    ~KRThreadPool();
    KRThreadPool(const KRThreadPool&) = delete;
    KRThreadPool& operator=(const KRThreadPool&) = delete;

    // Runs body(index) for every index in [0, count) and returns when all have run. Fewer than
    // 3 items, a pool without workers, or a call made while another loop of this pool runs (from
    // inside a body, or from another thread) run the items in order on the calling thread, where
    // an exception leaves the loop. On the workers, an item that throws ends its chunk with a log
    // line and the loop still completes.
    template <typename F>
    void parallelFor(std::size_t count, F&& body);

    // 0 after shutdown.
    std::size_t workerCount() const { return m_workerCount.load(std::memory_order_acquire); }

    // Stops and joins the workers; later loops run on the caller. A second call does nothing.
    void shutdown();

private:
    using JobFn = void (*)(const void* context, std::size_t index);
    struct ChunkRange {
        std::uint64_t first = 0;
        std::uint64_t end = 0;   // exclusive
    };
    // What a thread running chunks knows of the loop it joined.
    struct LoopTicket {
        std::uint64_t generation = 0;
        std::uint64_t chunkCount = 0;
    };

    bool beginLoop(std::size_t count);
    void parallelForImpl(std::size_t count, JobFn jobFn, const void* jobContext);
    LoopTicket openLoop(std::size_t count);
    void waitForChunks();
    void reportStall();
    void runChunks(const LoopTicket& loop);
    bool claimChunk(const LoopTicket& loop, std::size_t& chunk);
    void runChunk(std::size_t chunk);
    void finishChunk(std::size_t chunk);
    bool hasUnclaimedChunk() const;
    void workerThread();

    const std::chrono::milliseconds m_stallReportDelay;
    std::vector<std::thread> m_workers;
    std::atomic<std::size_t> m_workerCount{0};
    std::atomic<bool> m_loopInProgress{false};   // taken by the thread whose loop uses the workers

    std::mutex m_mutex;   // the sleep and wake protocol: m_stopping, m_jobActive, m_jobGen, m_chunkCount
    std::condition_variable m_workCv;
    std::condition_variable m_doneCv;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::uint64_t> m_pendingTasks{0};
    std::atomic<std::uint64_t> m_gen{0};

    // The current loop: its body, and the word chunks are claimed from (the low half of the
    // generation above the index of the next chunk to claim).
    JobFn m_jobFn = nullptr;
    const void* m_jobContext = nullptr;
    std::atomic<std::uint64_t> m_nextChunk{0};
    std::uint64_t m_chunkCount = 0;
    std::uint64_t m_jobGen = 0;
    bool m_jobActive = false;
    std::array<std::atomic<std::uint8_t>, kMaxChunks> m_chunkDone{};
    std::array<ChunkRange, kMaxChunks> m_chunkRanges{};
};

// The process-wide AI worker pool, made on first use with as many workers as the machine allows.
KRThreadPool& getAIThreadPool();
// Stops the process-wide pool's workers (making the pool first if it was never made).
void shutdownAIThreadPool();

template <typename F>
void KRThreadPool::parallelFor(std::size_t count, F&& body)
{
    if (!beginLoop(count)) {
        for (std::size_t index = 0; index < count; ++index) {
            body(index);
        }
        return;
    }
    using Body = std::remove_reference_t<F>;
    const JobFn trampoline = [](const void* context, std::size_t index) {
        (*static_cast<Body*>(const_cast<void*>(context)))(index);
    };
    parallelForImpl(count, trampoline, std::addressof(body));
}
