#include "ai/KRDeferredAudioQueue.h"

#include "ai/KRThreadPool.h"
#include "audio/LocalAudioManager.h"
#include "audio/core/KRAudioSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Stands in for the session's audio manager: records what it was asked to play, and where,
// without keeping the sources.
struct RecordingAudioManager final : LocalAudioManager {
    struct Played {
        const KRAudioSource* source;
        double delay;
        std::thread::id thread;
        bool operator==(const Played&) const = default;
    };

    void playDelayed(std::shared_ptr<KRAudioSource> source, double delay) override
    {
        played.push_back({source.get(), delay, std::this_thread::get_id()});
        if (onPlay) {
            onPlay();
        }
    }
    void stopAllAudio() override {}
    void unbind() override {}

    std::vector<Played> played;
    std::function<void()> onPlay;
};

// Sources without a sound: the queue only hands them on.
std::vector<std::shared_ptr<KRAudioSource>> silentSources(std::size_t count)
{
    testing::internal::CaptureStdout();
    std::vector<std::shared_ptr<KRAudioSource>> sources;
    for (std::size_t i = 0; i < count; ++i) {
        sources.push_back(std::make_shared<KRAudioSource>(nullptr, KRAudioSource::Normal, false));
    }
    testing::internal::GetCapturedStdout();
    return sources;
}

} // namespace

TEST(KRDeferredAudioQueue, FlushPlaysInPushOrderAndLetsGo)
{
    const auto sources = silentSources(3);
    const std::thread::id main = std::this_thread::get_id();
    KRDeferredAudioQueue queue;
    queue.push(sources[0], 0.25);
    queue.push(sources[1], 0.0);
    queue.push(sources[2], -1.0);
    RecordingAudioManager manager;
    queue.flush(&manager);
    const std::vector<RecordingAudioManager::Played> expected = {
        {sources[0].get(), 0.25, main}, {sources[1].get(), 0.0, main}, {sources[2].get(), -1.0, main}};
    EXPECT_EQ(manager.played, expected);
    for (const auto& source : sources) {
        EXPECT_EQ(source.use_count(), 1);
    }
    queue.flush(&manager);
    EXPECT_EQ(manager.played.size(), 3u);
}

TEST(KRDeferredAudioQueue, QueueKeepsSoundsUntilAManagerTakesThem)
{
    const auto sources = silentSources(3);
    KRDeferredAudioQueue queue;
    RecordingAudioManager manager;

    // Without a manager nothing is played and nothing is lost.
    queue.push(sources[0], 1.0);
    queue.flush(nullptr);
    // A sound pushed while the flush plays waits for the next one.
    bool pushed = false;
    manager.onPlay = [&] {
        if (!std::exchange(pushed, true)) {
            queue.push(sources[1], 2.0);
        }
    };
    queue.flush(&manager);
    ASSERT_EQ(manager.played.size(), 1u);
    EXPECT_EQ(manager.played[0].source, sources[0].get());
    queue.flush(&manager);
    ASSERT_EQ(manager.played.size(), 2u);
    EXPECT_EQ(manager.played[1].source, sources[1].get());

    // Cleared sounds are dropped unplayed, on the process-wide queue as on any other.
    queue.push(sources[2], 0.0);
    queue.clear();
    getAIDeferredAudioQueue().push(sources[2], 0.0);
    clearAIDeferredAudioQueue();
    queue.flush(&manager);
    getAIDeferredAudioQueue().flush(&manager);
    EXPECT_EQ(manager.played.size(), 2u);
    EXPECT_EQ(sources[2].use_count(), 1);
}

TEST(KRDeferredAudioQueue, SoundsAskedForOnWorkersPlayOnTheMainThread)
{
    constexpr std::size_t kItems = 300;
    const auto sources = silentSources(kItems);
    testing::internal::CaptureStdout();
    KRThreadPool pool(3, KRThreadPool::Environment{8});
    testing::internal::GetCapturedStdout();
    KRDeferredAudioQueue queue;
    RecordingAudioManager manager;
    for (int frame = 0; frame < 5; ++frame) {
        pool.parallelFor(kItems, [&](std::size_t index) { queue.push(sources[index], double(index)); });
        manager.played.clear();
        queue.flush(&manager);

        ASSERT_EQ(manager.played.size(), kItems);
        std::vector<int> plays(kItems);
        std::vector<std::size_t> rank(kItems);
        for (std::size_t at = 0; at < kItems; ++at) {
            const std::size_t index = static_cast<std::size_t>(manager.played[at].delay);
            EXPECT_EQ(manager.played[at].source, sources[index].get());
            EXPECT_EQ(manager.played[at].thread, std::this_thread::get_id());
            ++plays[index];
            rank[index] = at;
        }
        // Each chunk's sounds were asked for one after another on one thread.
        const std::size_t chunkSize = KRThreadPool::planChunks(kItems, pool.workerCount()).chunkSize;
        for (std::size_t index = 0; index < kItems; ++index) {
            EXPECT_EQ(plays[index], 1) << "sound " << index;
            if (index % chunkSize != 0) {
                EXPECT_LT(rank[index - 1], rank[index]) << "sound " << index;
            }
        }
    }
}

// Voices raised on the AI workers reach the session's alert list only at the main thread's
// flush, even without an audio manager; a cleared queue raises nothing.
TEST(KRDeferredAudioQueue, AlertsAskedForOnWorkersAreRaisedAtTheFlush)
{
    constexpr std::size_t kItems = 40;
    testing::internal::CaptureStdout();
    KRThreadPool pool(3, KRThreadPool::Environment{8});
    testing::internal::GetCapturedStdout();
    KRDeferredAudioQueue queue;
    const auto alerts = std::make_shared<AudioAlertManager>();
    pool.parallelFor(kItems, [&](std::size_t index) {
        queue.pushAlert({alerts, glm::vec3(float(index), 0.0f, 0.0f), 40.0f, 0.6f, 2.0f,
                         AudioAlertType::CreatureVoiceQuiet, 3.0});
    });
    EXPECT_TRUE(alerts->alerts().empty());
    queue.flush(nullptr);
    ASSERT_EQ(alerts->alerts().size(), AudioAlertManager::kMaxAlerts);
    for (const AudioAlert& alert : alerts->alerts()) {
        EXPECT_EQ(alert.type, AudioAlertType::CreatureVoiceQuiet);
        EXPECT_EQ(alert.time, 3.0);
        EXPECT_FLOAT_EQ(alert.radius, 40.0f);
    }
    queue.pushAlert({alerts, glm::vec3(0.0f), 40.0f, 0.6f, 2.0f, AudioAlertType::CreatureVoice, 4.0});
    queue.pushAlert({nullptr, glm::vec3(0.0f), 40.0f, 0.6f, 2.0f, AudioAlertType::CreatureVoice, 4.0});
    queue.clear();
    queue.raiseAlerts();
    EXPECT_EQ(alerts->alerts().back().time, 3.0);
}
