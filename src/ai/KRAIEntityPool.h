// Ready-made animated creature bodies per model file, so that a spawn during play takes a finished
// body instead of loading and posing a model in the frame. One pool per session: the spawn
// controller pre-warms it from its spawn entries and every spawner takes bodies from it and gives
// them back. Thread-safe: every operation but createEntity and resetEntity holds the pool's lock.
#pragma once
#include "platform/KRPathUtilities.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class KRRemotePlayerController;
class LocalAudioManager;
class V2CarFilePreloader;
class V2MapFile;
class V2MapRscFile;

struct PoolStats {
    std::int32_t available = 0;   // bodies left after the last take or return
    std::int32_t acquired = 0;    // bodies handed out, pooled or made on a miss
    std::int32_t released = 0;    // bodies taken back
    std::int32_t hits = 0;        // takes served from the queue
    std::int32_t misses = 0;      // takes that found the queue empty
    bool operator==(const PoolStats&) const = default;
};

class KRAIEntityPool {
public:
    using Body = std::shared_ptr<KRRemotePlayerController>;

    struct PoolConfig {
        std::string modelFile;   // the model path, the pool's key
        std::string animation;   // the clip a body starts with
        KRPathUtilities::SidecarOverrides sidecars;
        std::int32_t prewarmCount = 5;
        std::int32_t maxPooled = 10;   // the most bodies a model's pool keeps
    };

    KRAIEntityPool(std::shared_ptr<LocalAudioManager> audio, V2CarFilePreloader* preloader,
                   std::shared_ptr<V2MapFile> mapFile, std::shared_ptr<V2MapRscFile> mapRsc);
    ~KRAIEntityPool();
    KRAIEntityPool(const KRAIEntityPool&) = delete;
    KRAIEntityPool& operator=(const KRAIEntityPool&) = delete;

    // Makes the model's pool when it is missing (an existing one keeps its configuration) and adds
    // prewarmCount new bodies to it, beyond maxPooled if need be.
    void prewarm(const PoolConfig& config);
    // A new body outside the pool; null when the model does not load.
    Body createEntity(const std::string& modelFile, const std::string& animation,
                      const KRPathUtilities::SidecarOverrides& sidecars);
    // A pooled body readied with the animation, never a new one.
    Body tryAcquire(const std::string& modelFile, const std::string& animation);
    // A pooled body, else a new one made now (logged: it costs a model load).
    Body acquire(const std::string& modelFile, const std::string& animation,
                 const KRPathUtilities::SidecarOverrides& sidecars);
    // Takes a body back while the model's queue holds fewer than its maxPooled; else lets it go.
    void release(const Body& body, const std::string& modelFile);
    // Readies a body for reuse: its clip restarted 0.1 s from now, standing at the origin.
    static void resetEntity(const Body& body, const std::string& animation);
    PoolStats getStats(const std::string& modelFile) const;
    void clear();

private:
    struct ModelPool {
        std::deque<Body> queue;
        PoolConfig config;
        PoolStats stats;
    };

    mutable std::mutex mutex;
    std::map<std::string, ModelPool> pools;
    std::shared_ptr<LocalAudioManager> audio;
    V2CarFilePreloader* preloader = nullptr;
    std::shared_ptr<V2MapFile> mapFile;
    std::shared_ptr<V2MapRscFile> mapRsc;
};
