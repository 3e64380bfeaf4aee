// The per-frame drive: density recount, fair batches, anchors, attendants, dormancy, the proximity
// index, difficulty, pack detections and the fixed spawners; and the removal of creatures.
#include "ai/KRSpawnController.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "config/KRGameConfiguration.h"
#include "legacy/assets/V2MapFile.h"
#include "network/KRRemotePlayerController.h"
#include "physics/KRPhysicsWorld.h"
#include "platform/KRProfiler.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <unordered_set>

void KRSpawnController::update(double nowMs, const glm::vec3& player)
{
    playerPositions.assign(1, player);
    if (nowMs - lastDensityResyncMs >= kDensityResyncMs) {
        resyncDensityMeter();
        lastDensityResyncMs = nowMs;
    }
    if (nowMs - lastFairBatchMs >= kFairBatchMs) {
        runFairSpawnBatch();
        lastFairBatchMs = nowMs;
    }
    updateAnchors(nowMs, playerPositions);
    runAttendants(nowMs, playerPositions);
    if (spatialGrid.sized() && map) runDormancy();
    if (configuration) runSpacing(nowMs);
    if (proximityEnabled) buildProximityIndex();
    if (configuration) syncDifficulty();
    KRPackManager::instance().publishDetections(nowMs / 1000.0);
    for (const auto& spawner : fixedSpawners) {
        if (spawner) spawner->update(nowMs);
    }
    runEngagement(nowMs / 1000.0);
}

void KRSpawnController::updateMultiplayer(double nowMs, const std::vector<glm::vec3>& players)
{
    playerPositions = players;
    if (configuration) syncDifficulty();
    if (nowMs - lastDensityResyncMs >= kDensityResyncMs) {
        resyncDensityMeter();
        lastDensityResyncMs = nowMs;
    }
    updateAnchors(nowMs, players);
    runAttendants(nowMs, players);
    if (configuration) runSpacing(nowMs);
    if (proximityEnabled) buildProximityIndex();
    KRPackManager::instance().publishDetections(nowMs / 1000.0);
    for (const auto& spawner : fixedSpawners) {
        if (spawner) spawner->update(nowMs);
    }
    runEngagement(nowMs / 1000.0);
}

// A bad attendant block must never take the frame down: the scan is given up for this frame.
void KRSpawnController::runAttendants(double nowMs, const std::vector<glm::vec3>& players)
{
    try {
        attendants.update(nowMs, players);
    } catch (const std::exception& error) {
        std::cout << "[SpawnController] Attendant scan stopped: " << error.what() << "\n";
    }
}

void KRSpawnController::runSpacing(double nowMs)
{
    const double now = nowMs / 1000.0;
    const double elapsed = lastSpacingSec >= 0.0 ? now - lastSpacingSec : 0.0;
    lastSpacingSec = now;
    const auto& tuning = configuration->creatureSpacing;
    spacing.apply(liveCreatures, {tuning.enabled, tuning.setback}, elapsed);
}

void KRSpawnController::syncDifficulty()
{
    const float aggression = configuration->aiAggression;
    const float sensitivity = configuration->aiSensitivity;
    if (aggression == appliedAggression && sensitivity == appliedSensitivity) return;
    appliedAggression = aggression;
    appliedSensitivity = sensitivity;
    for (const auto& spawner : fixedSpawners) {
        if (spawner) spawner->difficultyModifiers = {sensitivity, aggression};
    }
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) entry.spawner->difficultyModifiers = {sensitivity, aggression};
    for (const auto& creature : liveCreatures) {
        if (creature) creature->setDifficultyModifiers(sensitivity, aggression);
    }
}

void KRSpawnController::resyncDensityMeter()
{
    constexpr std::size_t kCategories = static_cast<std::size_t>(Category::COUNT);
    std::array<int, kCategories> counts{};
    std::unordered_set<std::uint32_t> seenPacks;
    const KRPackManager& packs = KRPackManager::instance();
    for (const auto& creature : liveCreatures) {
        if (!creature || creature->densityCategory >= kCategories) continue;
        if (const std::optional<std::uint32_t> pack = packs.getPackId(creature->uniqueId)) {
            if (!seenPacks.insert(*pack).second) continue;
        }
        ++counts[creature->densityCategory];
    }
    for (const auto& body : pooledEntities) {
        if (body && body->densityCategory < kCategories) ++counts[body->densityCategory];
    }
    for (std::size_t category = 1; category < kCategories; ++category) {
        densityMeter.setCount(static_cast<Category>(category), counts[category]);
    }
}

void KRSpawnController::runFairSpawnBatch()
{
    std::vector<KRAISpawner*> deferred;
    for (const auto& spawner : fixedSpawners) {
        if (spawner && spawner->fairSpawnOnly) deferred.push_back(spawner.get());
    }
    if (deferred.empty()) return;
    const std::size_t n = deferred.size();
    std::int64_t total = 0;
    for (std::int32_t pass = 0; pass < kMostFairPasses; ++pass) {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const std::size_t j = std::uniform_int_distribution<std::size_t>(0, n - 1 - i)(random);
            std::swap(deferred[i], deferred[i + j]);
        }
        std::int64_t placed = 0;
        for (KRAISpawner* spawner : deferred) placed += spawner->tryFairSpawn() ? 1 : 0;
        total += placed;
        if (placed == 0) break;
    }
    if (total <= 0) return;
    std::cout << "[SpawnController] Fair spawn batch: " << total << " spawns across " << n << " huntable spawners"
              << " (huntable=" << densityMeter.currentCount(Category::HuntablePrimary) << "/"
              << densityMeter.cap(Category::HuntablePrimary)
              << ", bonus=" << densityMeter.currentCount(Category::HuntableBonus) << "/"
              << densityMeter.cap(Category::HuntableBonus) << ")\n";
}

void KRSpawnController::runDormancy()
{
    const float tile = map->getTileLength();
    spatialGrid.updateActiveCells(playerPositions, tile, kDormancyRadiusTiles);
    for (const auto& creature : liveCreatures) {
        if (!creature) continue;
        if (spatialGrid.isActive(spatialGrid.cellOf(creature->position.x, creature->position.z, tile))) {
            creature->dormant = false;
        } else if (creature->dormancyEligible) {
            creature->dormant = true;
        } else {
            const bool busy = multiplayer || creature->state != AIState::PASSIVE || creature->dead || creature->feeding ||
                              creature->sortieState != 0 || creature->config.orbitRadius > 0.0f;
            creature->dormant = !busy;
        }
    }
}

void KRSpawnController::buildProximityIndex()
{
    proximityExtraEntries.clear();
    if (proximityExtras) proximityExtras(proximityExtraEntries);
    proximityCreatures.clear();
    for (const auto& creature : liveCreatures) proximityCreatures.push_back(creature.get());
    const float side = map ? static_cast<float>(map->getWidth()) * map->getTileLength() : 0.0f;
    proximityGrid.build(proximityCreatures, proximityExtraEntries, side, side);
}

KRSpawnController::CreatureList::iterator KRSpawnController::destroyCreature(CreatureList::iterator at)
{
    creatureSpawnKeys.erase((*at)->uniqueId);
    return liveCreatures.erase(at);
}

std::uint32_t KRSpawnController::processDespawns()
{
    std::uint32_t removed = 0;
    for (auto at = liveCreatures.begin(); at != liveCreatures.end();) {
        KRClassicAIController* creature = at->get();
        if (!creature || !creature->despawnRequested) {
            ++at;
            continue;
        }
        const auto id = static_cast<std::uint32_t>(creature->uniqueId);
        std::cout << "[SpawnController] Despawning AI " << (creature->takenByShip ? "the trophy ship took" : "at map edge")
                  << " (UniqueID=" << id << ")\n";
        if (onCreatureRemoving) onCreatureRemoving(creature);
        if (onCreatureDespawned) onCreatureDespawned(id, 0);
        if (physicsWorld) creature->cleanupCollision(physicsWorld);
        at = destroyCreature(at);
        ++removed;
    }
    if (removed > 0) std::cout << "[SpawnController] Removed " << removed << " AI entities that reached map edge\n";
    return removed;
}

bool KRSpawnController::removeEntity(std::uint32_t id, std::int32_t cause)
{
    const auto found = std::find_if(liveCreatures.begin(), liveCreatures.end(), [id](const auto& creature) {
        return creature && creature->uniqueId == static_cast<std::uint64_t>(id);
    });
    if (found == liveCreatures.end()) return false;
    if (onCreatureRemoving) onCreatureRemoving(found->get());
    if (onCreatureDespawned) onCreatureDespawned(id, cause);
    if (physicsWorld) (*found)->cleanupCollision(physicsWorld);
    destroyCreature(found);
    return true;
}

std::set<std::int32_t> KRSpawnController::getLiveHuntableConfigIDs() const
{
    std::set<std::int32_t> ids;
    for (const auto& creature : liveCreatures) {
        if (creature && !creature->dead && creature->kindIndex >= 0) ids.insert(creature->kindIndex);
    }
    return ids;
}
