// Readying a hunt before it runs: the entity pool's bodies and the creatures' geometry templates
// per model, the hunt seed, the ambient anchor budgets of player-relative spawns and their
// per-frame drive.
#include "ai/KRSpawnController.h"

#include "ai/KRAIEntityPool.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRProfiler.h"

#include <algorithm>
#include <charconv>
#include <chrono>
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

std::uint64_t KRSpawnController::chooseHuntSeed(const std::function<std::uint64_t()>& device)
{
    if (const std::uint64_t seed = environmentHuntSeed()) return seed;
    if (device) return device() ^ 1u;
    std::random_device source("/dev/urandom");
    const std::uint64_t high = source();
    const std::uint64_t low = source();
    return ((high << 32) | low) ^ 1u;
}

std::uint64_t KRSpawnController::anchorSeed(std::uint64_t seedOfHunt, std::size_t spawnerIndex)
{
    return seedOfHunt ^ ((static_cast<std::uint64_t>(spawnerIndex) + 1) * kAnchorSeedStep);
}

void KRSpawnController::configureAnchors()
{
    if (playerRelativeSpawners.empty()) return;
    if (huntSeed == 0) huntSeed = chooseHuntSeed(deviceSeed);
    const double multiplier = computeDensityMultiplier();
    std::map<Category, double> totals;
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) {
        const Category category = entry.spawner->densityCategory;
        if (category >= Category::AmbientGround && category <= Category::AmbientFlying) {
            totals[category] += std::max(entry.spawner->targetCount, 1);
        }
    }
    for (std::size_t index = 0; index < playerRelativeSpawners.size(); ++index) {
        PlayerRelativeEntry& entry = playerRelativeSpawners[index];
        const Category category = entry.spawner->densityCategory;
        const std::int32_t targetCount = entry.spawner->targetCount;
        const double count = multiplier * targetCount;
        const bool ambient = totals.count(category) > 0;
        entry.target = ambient ? std::max(count * ambientDensity, 1.0) : std::max(count, 1.0);
        if (ambient && totals[category] > 0.0) {
            const double share = densityMeter.neighbourhoodCap(category) * std::max(targetCount, 1) / totals[category];
            entry.target = std::min(share, entry.target);
        }
        entry.seed = anchorSeed(huntSeed, index);
        entry.spawner->configureAnchors(entry.target, entry.seed, foliageSpread);
    }
    anchorsSeeded = false;
}

void KRSpawnController::seedAllAnchors()
{
    const auto start = std::chrono::steady_clock::now();
    std::size_t total = 0;
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) {
        KRAmbientAnchors* anchors = entry.spawner->anchors.get();
        if (!anchors) continue;
        anchors->seedAll();
        total += anchors->anchors().size();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[SpawnController] Anchors seeded over the map: " << total << " in " << ms << " ms" << std::endl;
}

void KRSpawnController::updateAnchors(double nowMs, const std::vector<glm::vec3>& players)
{
    if (playerRelativeSpawners.empty()) return;
    if (!anchorsSeeded) {
        anchorsSeeded = true;
        seedAllAnchors();
    }
    KRProfileScope scope("AI_Anchors");
    KRAIPlayerRelativeSpawner::CreatureIndex ids;
    ids.reserve(liveCreatures.size());
    for (const auto& creature : liveCreatures) {
        if (creature) ids[creature->uniqueId] = creature.get();
    }
    std::int32_t budget = kAnchorBudget;
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) entry.spawner->update(nowMs, players, ids, budget);
    KRPackManager::instance().pruneEmptyPacks();
}

float KRSpawnController::playerRelativeCullRadiusTiles() const
{
    float smallest = 0.0f;
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) {
        const float radius = entry.spawner->maxRadius;
        if (radius > 0.0f && (smallest == 0.0f || radius < smallest)) smallest = radius;
    }
    return smallest;
}
