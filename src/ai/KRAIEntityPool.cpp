#include "ai/KRAIEntityPool.h"

#include "legacy/assets/V2CarFilePreloader.h"
#include "network/KRRemotePlayerController.h"
#include "platform/KRClock.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace {

constexpr double kRestartDelaySeconds = 0.1;

} // namespace

KRAIEntityPool::KRAIEntityPool(std::shared_ptr<LocalAudioManager> audio, V2CarFilePreloader* preloader,
                               std::shared_ptr<V2MapFile> mapFile, std::shared_ptr<V2MapRscFile> mapRsc)
    : audio(std::move(audio)), preloader(preloader), mapFile(std::move(mapFile)), mapRsc(std::move(mapRsc))
{
}

KRAIEntityPool::~KRAIEntityPool()
{
    clear();
}

void KRAIEntityPool::prewarm(const PoolConfig& config)
{
    std::lock_guard lock(mutex);
    auto [found, made] = pools.try_emplace(config.modelFile);
    ModelPool& pool = found->second;
    if (made) {
        pool.config = config;
    }
    std::cout << "[EntityPool] Pre-warming " << config.prewarmCount << " entities for " << config.modelFile << '\n';
    for (std::int32_t index = 0; index < config.prewarmCount; ++index) {
        try {
            if (Body body = createEntity(config.modelFile, config.animation, config.sidecars)) {
                pool.queue.push_back(std::move(body));
            }
        } catch (const std::exception& error) {
            std::cout << "[EntityPool] Failed to prewarm entity " << index << " for " << config.modelFile << ": "
                      << error.what() << '\n';
        }
    }
    std::cout << "[EntityPool] Pre-warmed " << pool.queue.size() << " entities successfully\n";
}

KRAIEntityPool::Body KRAIEntityPool::createEntity(const std::string& modelFile, const std::string& animation,
                                                  const KRPathUtilities::SidecarOverrides& sidecars)
{
    auto model = preloader ? preloader->fetch(modelFile, false, sidecars) : nullptr;
    if (!model) {
        std::cout << "[EntityPool] Cannot create entity - CAR file failed to load: " << modelFile << '\n';
        return nullptr;
    }
    return std::make_shared<KRRemotePlayerController>(audio, std::move(model), mapFile, mapRsc, animation, modelFile);
}

KRAIEntityPool::Body KRAIEntityPool::tryAcquire(const std::string& modelFile, const std::string& animation)
{
    std::lock_guard lock(mutex);
    const auto found = pools.find(modelFile);
    if (found == pools.end()) {
        return nullptr;
    }
    ModelPool& pool = found->second;
    if (pool.queue.empty()) {
        ++pool.stats.misses;
        return nullptr;
    }
    Body body = std::move(pool.queue.front());
    pool.queue.pop_front();
    ++pool.stats.hits;
    ++pool.stats.acquired;
    pool.stats.available = static_cast<std::int32_t>(pool.queue.size());
    resetEntity(body, animation);
    return body;
}

KRAIEntityPool::Body KRAIEntityPool::acquire(const std::string& modelFile, const std::string& animation,
                                             const KRPathUtilities::SidecarOverrides& sidecars)
{
    if (Body pooled = tryAcquire(modelFile, animation)) {
        return pooled;
    }
    std::lock_guard lock(mutex);
    auto [found, made] = pools.try_emplace(modelFile);
    ModelPool& pool = found->second;
    if (made) {
        pool.config.modelFile = modelFile;
        pool.config.animation = animation;
        pool.config.sidecars = sidecars;
        pool.stats.misses = 1;
    }
    ++pool.stats.acquired;
    std::cout << "[EntityPool] Pool miss for " << modelFile << " - creating synchronously (may cause FPS blip)\n";
    return createEntity(modelFile, animation, sidecars);
}

void KRAIEntityPool::release(const Body& body, const std::string& modelFile)
{
    if (!body) {
        return;
    }
    std::lock_guard lock(mutex);
    const auto found = pools.find(modelFile);
    if (found == pools.end()) {
        return;
    }
    ModelPool& pool = found->second;
    if (pool.queue.size() >= static_cast<std::size_t>(std::max(pool.config.maxPooled, 0))) {
        return;
    }
    resetEntity(body, pool.config.animation);
    pool.queue.push_back(body);
    ++pool.stats.released;
    pool.stats.available = static_cast<std::int32_t>(pool.queue.size());
}

void KRAIEntityPool::resetEntity(const Body& body, const std::string& animation)
{
    body->resetForReuse(animation);
    body->animationStartTime = krClockSeconds() + kRestartDelaySeconds;
    body->setPosition({0.0f, 0.0f, 0.0f});
}

PoolStats KRAIEntityPool::getStats(const std::string& modelFile) const
{
    std::lock_guard lock(mutex);
    const auto found = pools.find(modelFile);
    return found == pools.end() ? PoolStats{} : found->second.stats;
}

void KRAIEntityPool::clear()
{
    std::lock_guard lock(mutex);
    pools.clear();
}
