#include "ai/KRThreadPool.h"

#include "platform/KRLogger.h"

#include <algorithm>
#include <exception>

namespace {

constexpr unsigned kGenerationShift = 32;
constexpr std::uint64_t kChunkIndexMask = (std::uint64_t{1} << kGenerationShift) - 1;

// The claim word of a loop's first chunk: the generation's low half above chunk index 0.
std::uint64_t firstClaimWord(std::uint64_t generation)
{
    return generation << kGenerationShift;
}

} // namespace

std::size_t KRThreadPool::workerCountFor(std::size_t requested, unsigned hardwareThreads)
{
    std::size_t count = requested;
    if (count == 0) {
        count = hardwareThreads == 0 ? 3 : std::max(1u, hardwareThreads - 1);
    }
    return std::min(count, kMaxWorkers);
}

KRThreadPool::ChunkPlan KRThreadPool::planChunks(std::size_t itemCount, std::size_t workerCount)
{
    if (itemCount == 0) {
        return {};
    }
    const std::size_t target = std::min({4 * workerCount + 4, itemCount, kMaxChunks});
    const std::size_t size = (itemCount + target - 1) / target;
    return {(itemCount + size - 1) / size, size};
}

KRThreadPool::KRThreadPool(std::size_t threadCount)
    : KRThreadPool(threadCount, Environment{})
{
}

KRThreadPool::KRThreadPool(std::size_t threadCount, const Environment& environment)
    : m_stallReportDelay(environment.stallReportDelay)
{
    const std::size_t count = workerCountFor(threadCount, environment.hardwareThreads);
    krConsoleLine() << "[KRThreadPool] Initializing with " << count << " worker threads\n";
    m_workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_workers.emplace_back([this] { workerThread(); });
    }
    m_workerCount.store(count, std::memory_order_release);
}

KRThreadPool::~KRThreadPool()
{
    shutdown();
}

void KRThreadPool::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping.exchange(true)) {
            return;
        }
        m_workerCount.store(0, std::memory_order_release);
    }
    m_workCv.notify_all();
    for (std::thread& worker : m_workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    m_workers.clear();
}

bool KRThreadPool::beginLoop(std::size_t count)
{
    if (count < 3 || workerCount() == 0) {
        return false;
    }
    return !m_loopInProgress.exchange(true, std::memory_order_acquire);
}

void KRThreadPool::parallelForImpl(std::size_t count, JobFn jobFn, const void* jobContext)
{
    m_jobFn = jobFn;
    m_jobContext = jobContext;
    const LoopTicket loop = openLoop(count);
    const std::uint64_t wakeCount = std::min<std::uint64_t>(workerCount(), loop.chunkCount);
    for (std::uint64_t i = 0; i < wakeCount; ++i) {
        m_workCv.notify_one();
    }
    runChunks(loop);
    waitForChunks();
    m_jobFn = nullptr;
    m_jobContext = nullptr;
    m_loopInProgress.store(false, std::memory_order_release);
}

KRThreadPool::LoopTicket KRThreadPool::openLoop(std::size_t count)
{
    const std::uint64_t generation = m_gen.fetch_add(1, std::memory_order_relaxed) + 1;
    const ChunkPlan plan = planChunks(count, workerCount());
    for (std::size_t chunk = 0; chunk < plan.chunkCount; ++chunk) {
        const std::uint64_t first = std::uint64_t{chunk} * plan.chunkSize;
        m_chunkRanges[chunk] = {first, std::min<std::uint64_t>(first + plan.chunkSize, count)};
        m_chunkDone[chunk].store(0, std::memory_order_relaxed);
    }
    m_pendingTasks.store(plan.chunkCount, std::memory_order_relaxed);
    std::lock_guard lock(m_mutex);
    m_chunkCount = plan.chunkCount;
    m_jobGen = generation;
    m_jobActive = true;
    // Publishes the ranges and the body to every thread that claims a chunk.
    m_nextChunk.store(firstClaimWord(generation), std::memory_order_release);
    return {generation, plan.chunkCount};
}

void KRThreadPool::waitForChunks()
{
    const auto allFinished = [this] { return m_pendingTasks.load(std::memory_order_acquire) == 0; };
    std::unique_lock lock(m_mutex);
    if (!m_doneCv.wait_for(lock, m_stallReportDelay, allFinished)) {
        lock.unlock();
        reportStall();
        lock.lock();
        // Every chunk is claimed by now and its thread is inside it: running it here as well
        // would run its items twice, and the body could leave scope under that thread.
        m_doneCv.wait(lock, allFinished);
    }
    m_jobActive = false;
}

void KRThreadPool::reportStall()
{
    LogStream line = krConsoleLine();
    line << "[KRThreadPool] WAIT: " << m_stallReportDelay.count()
         << "ms elapsed, pendingTasks=" << m_pendingTasks.load() << " gen=" << m_gen.load()
         << " nextChunk=" << (m_nextChunk.load() & kChunkIndexMask) << "\n";
    for (std::uint64_t chunk = 0; chunk < m_chunkCount; ++chunk) {
        if (m_chunkDone[chunk].load(std::memory_order_acquire) == 0) {
            line << "  chunk " << chunk << " (items " << m_chunkRanges[chunk].first << "-"
                 << m_chunkRanges[chunk].end << ") NOT completed\n";
        }
    }
}

void KRThreadPool::runChunks(const LoopTicket& loop)
{
    std::size_t chunk = 0;
    while (claimChunk(loop, chunk)) {
        runChunk(chunk);
        finishChunk(chunk);
    }
}

bool KRThreadPool::claimChunk(const LoopTicket& loop, std::size_t& chunk)
{
    const std::uint64_t loopTag = firstClaimWord(loop.generation);
    std::uint64_t word = m_nextChunk.load(std::memory_order_acquire);
    while ((word & ~kChunkIndexMask) == loopTag && (word & kChunkIndexMask) < loop.chunkCount) {
        if (m_nextChunk.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                              std::memory_order_acquire)) {
            chunk = static_cast<std::size_t>(word & kChunkIndexMask);
            return true;
        }
    }
    return false;
}

void KRThreadPool::runChunk(std::size_t chunk)
{
    const ChunkRange range = m_chunkRanges[chunk];
    try {
        for (std::uint64_t index = range.first; index < range.end; ++index) {
            m_jobFn(m_jobContext, static_cast<std::size_t>(index));
        }
    } catch (const std::exception& error) {
        krConsoleLine() << "[KRThreadPool] Chunk " << chunk << " threw exception: " << error.what() << "\n";
    } catch (...) {
        krConsoleLine() << "[KRThreadPool] Chunk " << chunk << " threw unknown exception\n";
    }
}

void KRThreadPool::finishChunk(std::size_t chunk)
{
    m_chunkDone[chunk].store(1, std::memory_order_release);
    if (m_pendingTasks.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Taking the lock orders this wake-up after the caller's test, so it cannot be lost.
        { std::lock_guard lock(m_mutex); }
        m_doneCv.notify_all();
    }
}

bool KRThreadPool::hasUnclaimedChunk() const
{
    const std::uint64_t word = m_nextChunk.load(std::memory_order_acquire);
    return m_jobActive && (word & ~kChunkIndexMask) == firstClaimWord(m_jobGen)
           && (word & kChunkIndexMask) < m_chunkCount;
}

void KRThreadPool::workerThread()
{
    for (;;) {
        LoopTicket loop;
        {
            std::unique_lock lock(m_mutex);
            m_workCv.wait(lock, [this] { return m_stopping.load() || hasUnclaimedChunk(); });
            // A loop still open is finished by its caller, which runs every unclaimed chunk.
            if (m_stopping.load()) {
                return;
            }
            loop = {m_jobGen, m_chunkCount};
        }
        runChunks(loop);
    }
}

KRThreadPool& getAIThreadPool()
{
    static KRThreadPool pool(0);
    return pool;
}

void shutdownAIThreadPool()
{
    getAIThreadPool().shutdown();
}
