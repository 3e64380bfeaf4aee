// Readying a hunt before it runs: the entity pool's bodies and the creatures' geometry templates
// per model, the hunt seed and the ambient anchor budgets of player-relative spawns.
#include "ai/KRSpawnController.h"

#include "ai/KRAIEntityPool.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "platform/KRCrashReporter.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>

namespace {

std::int32_t intAt(const nlohmann::json& block, const char* key, std::int32_t fallback)
{
    const auto found = block.find(key);
    if (found == block.end() || !found->is_number()) return fallback;
    return static_cast<std::int32_t>(std::clamp(found->get<double>(), -1e9, 1e9));
}

} // namespace

std::pair<std::int32_t, std::int32_t> KRSpawnController::poolCounts(const nlohmann::json& source)
{
    const auto spawner = source.is_object() ? source.find("spawner") : source.end();
    if (source.is_object() && spawner != source.end() && spawner->is_object()) {
        const std::int32_t initial = intAt(*spawner, "initial", 0);
        const std::int32_t maxActive = intAt(*spawner, "maxActive", -1);
        return {std::min(initial, 12) + 8, maxActive > 0 ? std::min(maxActive, 20) + 10 : 20};
    }
    const auto relative = source.is_object() ? source.find("playerRelativeSpawner") : source.end();
    if (source.is_object() && relative != source.end() && relative->is_object()) {
        const std::int32_t target = intAt(*relative, "targetCount", 5);
        return {static_cast<std::int32_t>(std::min<std::int64_t>(2LL * target, 20)),
                static_cast<std::int32_t>(std::min<std::int64_t>(3LL * target, 30))};
    }
    return {3, 10};
}

namespace {

std::string armourMapOf(const nlohmann::json& source)
{
    const nlohmann::json* node = &source;
    for (const char* key : {"attachAI", "args", "character"}) {
        if (!node->is_object() || !node->contains(key)) return {};
        node = &node->at(key);
    }
    if (!node->is_object()) return {};
    const auto found = node->find("armorMap");
    return found != node->end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

void KRSpawnController::prewarmEntityPool(const std::vector<ConfigSpawn>& spawns)
{
    if (!entityPool) return;
    std::set<std::string> pooled;
    for (const ConfigSpawn& spawn : spawns) {
        if (spawn.controller != "ClassicAI") pooled.insert(spawn.file);
    }
    std::map<std::string, KRAIEntityPool::PoolConfig> configs;
    for (const ConfigSpawn& spawn : spawns) {
        if (!pooled.count(spawn.file) || configs.count(spawn.file)) continue;
        const auto [prewarm, most] = poolCounts(spawn.json);
        configs[spawn.file] = {spawn.file, spawn.animation, spawn.sidecars, prewarm, most};
    }
    for (const auto& [file, config] : configs) {
        KRCrashReporter::instance().heartbeat();
        entityPool->prewarm(config);
    }
    std::set<std::string> prepared;
    for (const ConfigSpawn& spawn : spawns) {
        if (spawn.controller != "ClassicAI" || prepared.count(spawn.file) || !carPreloader) continue;
        std::shared_ptr<V2CarFile> model = carPreloader->fetch(spawn.file, false, spawn.sidecars);
        if (!model) continue;
        KRCrashReporter::instance().heartbeat();
        KRClassicAIController::s_geoTemplateCache.prewarm(model, spawn.file, armourMapOf(spawn.json));
        prepared.insert(spawn.file);
    }
    std::cout << "[SpawnController] Entity pool prewarmed with " << configs.size() << " entity types, "
              << prepared.size() << " ClassicAI geometry templates\n";
}

std::uint64_t KRSpawnController::environmentHuntSeed()
{
    const char* text = std::getenv("KR_HUNT_SEED");
    std::uint64_t seed = 0;
    if (!text) return 0;
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, seed);
    return error == std::errc() && last == end ? seed : 0;
}

std::uint64_t KRSpawnController::chooseHuntSeed()
{
    if (const std::uint64_t seed = environmentHuntSeed()) return seed;
    std::random_device device("/dev/urandom");
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    return ((high << 32) | low) ^ 1u;
}

std::uint64_t KRSpawnController::anchorSeed(std::uint64_t seedOfHunt, std::size_t spawnerIndex)
{
    return seedOfHunt ^ ((static_cast<std::uint64_t>(spawnerIndex) + 1) * kAnchorSeedStep);
}

void KRSpawnController::configureAnchors()
{
    if (playerRelativeSpawners.empty()) return;
    if (huntSeed == 0) huntSeed = chooseHuntSeed();
    const double multiplier = computeDensityMultiplier();
    std::map<Category, double> totals;
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) {
        if (entry.category >= Category::AmbientGround && entry.category <= Category::AmbientFlying) {
            totals[entry.category] += std::max(entry.targetCount, 1);
        }
    }
    for (std::size_t index = 0; index < playerRelativeSpawners.size(); ++index) {
        PlayerRelativeEntry& entry = playerRelativeSpawners[index];
        const double count = multiplier * entry.targetCount;
        const bool ambient = totals.count(entry.category) > 0;
        entry.target = ambient ? std::max(count * ambientDensity, 1.0) : std::max(count, 1.0);
        if (ambient && totals[entry.category] > 0.0) {
            const double share = densityMeter.neighbourhoodCap(entry.category) * std::max(entry.targetCount, 1) /
                                 totals[entry.category];
            entry.target = std::min(share, entry.target);
        }
        entry.seed = anchorSeed(huntSeed, index);
        std::cout << "[SpawnController] Anchors of " << entry.name << ": target " << entry.target << ", seed "
                  << entry.seed << "\n";
    }
    anchorsSeeded = false;
}

void KRSpawnController::updateAnchors()
{
    if (playerRelativeSpawners.empty()) return;
    anchorsSeeded = true;
    KRPackManager::instance().pruneEmptyPacks();
}

float KRSpawnController::playerRelativeCullRadiusTiles() const
{
    float smallest = 0.0f;
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) {
        if (entry.maxRadius > 0.0f && (smallest == 0.0f || entry.maxRadius < smallest)) smallest = entry.maxRadius;
    }
    return smallest;
}
