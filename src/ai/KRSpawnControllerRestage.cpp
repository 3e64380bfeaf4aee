// Restaging: spawn groups, wildlife settings, mission suspension, repopulation, the map hot-swap
// reset and the removal of everything; and the small setters of time of day and physics world.
// Every operation that removes creatures for good tells the session first, so that a host's
// guests forget them too.
#include "ai/KRSpawnController.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2MapFile.h"
#include "network/KRRemotePlayerController.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace {

const char* densityName(std::int32_t density)
{
    return density <= 1024 ? "Low" : density <= 2048 ? "Normal" : density <= 3072 ? "High" : "Extreme";
}

const char* groupShown(const std::string& group) { return group.empty() ? "(all)" : group.c_str(); }

} // namespace

void KRSpawnController::sendDespawnNotice()
{
    if (!onCreatureDespawned) return;
    for (const auto& creature : liveCreatures) {
        if (creature) onCreatureDespawned(static_cast<std::uint32_t>(creature->uniqueId), 0);
    }
}

std::string KRSpawnController::stagingSummary(const char* last) const
{
    std::ostringstream text;
    text << fixedSpawners.size() << " fixed, " << playerRelativeSpawners.size() << " player-relative, "
         << liveCreatures.size() << " " << last << "\n";
    return text.str();
}

void KRSpawnController::clearAll()
{
    attendants.clear();
    std::cout << "[SpawnController] Clearing all spawns...\n";
    for (const auto& creature : liveCreatures) {
        if (creature && onCreatureRemoving) onCreatureRemoving(creature.get());
    }
    for (const auto& creature : liveCreatures) {
        if (creature && physicsWorld) creature->cleanupCollision(physicsWorld);
    }
    while (!liveCreatures.empty()) liveCreatures.pop_back();
    creatureSpawnKeys.clear();
    pooledEntities.clear();
    fixedSpawners.clear();
    fixedSpawnerKeys.clear();
    playerRelativeSpawners.clear();
    densityMeter.resetCounts();
    KRPackManager::instance().clear();
    KRClassicAIController::s_geoTemplateCache.clear();
    std::cout << "[SpawnController] All spawns cleared\n";
}

void KRSpawnController::restage(const std::string& group)
{
    const std::vector<ConfigSpawn> filtered = filterSpawnsByGroup(group);
    prewarmEntityPool(filtered);
    createSpawnersFromConfig(filtered);
    runFairSpawnBatch();
}

void KRSpawnController::repopulate()
{
    if (missionHold) {
        std::cout << "[SpawnController] Repopulate refused: a mission holds the map\n";
        return;
    }
    restage(activeSpawnGroup);
}

void KRSpawnController::forceReset()
{
    if (missionHold) {
        std::cout << "[SpawnController] Force reset refused: a mission holds the map\n";
        return;
    }
    std::cout << "[SpawnController] Force reset (map hot-swap)...\n";
    if (trophyMode || editorMode) {
        std::cout << "[SpawnController] Skip reset in trophy/editor mode\n";
        return;
    }
    sendDespawnNotice();
    clearAll();
    repopulate();
    std::cout << "[SpawnController] Force reset complete: " << stagingSummary("direct");
}

void KRSpawnController::setActiveSpawnGroup(const std::string& group)
{
    if (group == activeSpawnGroup) return;
    std::cout << "[SpawnController] Changing spawn group: " << groupShown(activeSpawnGroup) << " -> " << groupShown(group)
              << "\n";
    activeSpawnGroup = group;
    if (trophyMode || editorMode) return;
    sendDespawnNotice();
    clearAll();
    restage(group);
    std::cout << "[SpawnController] Spawn group change complete: " << stagingSummary("direct");
}

void KRSpawnController::applyWildlife(std::int32_t density, const std::set<std::string>& switchedOff)
{
    std::cout << "[SpawnController] Wildlife: density " << density << " (" << densityName(density) << "), "
              << switchedOff.size() << " species switched off\n";
    maxDensity = density;
    disabledSpecies = switchedOff;
    if (trophyMode || editorMode) return;
    if (missionHold) {
        std::cout << "[SpawnController] Wildlife change remembered; applied when the mission ends\n";
        return;
    }
    sendDespawnNotice();
    clearAll();
    if (map) densityMeter.configure(maxDensity, map->getWidth(), map->getHeight());
    repopulate();
    std::cout << "[SpawnController] Wildlife restaged: " << stagingSummary("direct");
}

void KRSpawnController::suspendSpawning()
{
    if (missionHold) return;
    if (trophyMode || editorMode) {
        std::cout << "[SpawnController] No wildlife to suspend in trophy/editor mode\n";
        return;
    }
    std::cout << "[SpawnController] Suspending spawning: " << liveCreatures.size() << " creatures go\n";
    sendDespawnNotice();
    clearAll();
    missionHold = true;
}

void KRSpawnController::suspendSpawning(const std::function<bool(const ConfigSpawn&)>& keep)
{
    if (!keep) {
        suspendSpawning();
        return;
    }
    if (missionHold) return;
    if (trophyMode || editorMode) {
        std::cout << "[SpawnController] No wildlife to suspend in trophy/editor mode\n";
        return;
    }
    sendDespawnNotice();
    clearAll();
    keepDuringSuspension = keep;
    if (map) densityMeter.configure(maxDensity, map->getWidth(), map->getHeight());
    repopulate();
    missionHold = true;
    std::cout << "[SpawnController] Suspending spawning but for the scenery: " << stagingSummary("standing");
}

void KRSpawnController::resumeSpawning()
{
    if (!missionHold) return;
    missionHold = false;
    if (trophyMode || editorMode) return;
    if (keepDuringSuspension) {
        keepDuringSuspension = nullptr;
        sendDespawnNotice();
        clearAll();
    }
    if (map) densityMeter.configure(maxDensity, map->getWidth(), map->getHeight());
    repopulate();
    std::cout << "[SpawnController] Spawning resumed: " << stagingSummary("direct");
}

std::vector<KRSpawnController::WildlifeSpeciesOption> KRSpawnController::wildlifeSpeciesOptions(
    const std::function<std::string(const ConfigSpawn&)>& labelOf,
    const std::function<std::string(const ConfigSpawn&)>& groupOf) const
{
    std::vector<const ConfigSpawn*> quarry;
    std::vector<std::pair<std::string, std::vector<const ConfigSpawn*>>> groups;
    for (const ConfigSpawn& spawn : configSpawns) {
        if (spawnKey(spawn).empty()) continue;
        if (spawn.huntable) {
            quarry.push_back(&spawn);
            continue;
        }
        const std::string group = groupOf ? groupOf(spawn) : std::string();
        auto found = std::find_if(groups.begin(), groups.end(), [&group](const auto& g) { return g.first == group; });
        if (found == groups.end()) found = groups.emplace(groups.end(), group, std::vector<const ConfigSpawn*>{});
        found->second.push_back(&spawn);
    }
    std::vector<WildlifeSpeciesOption> rows;
    const auto addRows = [&](const std::string& heading, const std::vector<const ConfigSpawn*>& entries) {
        rows.push_back({"", heading, true});
        for (const ConfigSpawn* spawn : entries) rows.push_back({spawnKey(*spawn), labelOf ? labelOf(*spawn) : spawn->name, false});
    };
    if (!quarry.empty()) addRows("Quarry", quarry);
    for (const auto& [group, entries] : groups) addRows(group + " wildlife", entries);
    return rows;
}

std::string KRSpawnController::groupName(const ConfigSpawn& spawn, const std::map<std::string, std::string>& modNames)
{
    const std::size_t dot = spawn.spawnId.rfind('.');
    if (dot == std::string::npos) return "Base Game";
    const std::string prefix = spawn.spawnId.substr(0, dot);
    if (prefix == "CANONICAL") return "Base Game";
    const auto found = modNames.find(prefix);
    return found != modNames.end() ? found->second : prefix;
}

void KRSpawnController::setTimeOfDay(TimeOfDay time)
{
    timeOfDay = time;
    const bool night = time == TimeOfDay::Night;
    const bool dawn = time == TimeOfDay::Dawn;
    for (const auto& spawner : fixedSpawners) {
        if (!spawner) continue;
        spawner->night = night;
        spawner->dawn = dawn;
    }
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) {
        entry.spawner->night = night;
        entry.spawner->dawn = dawn;
    }
    for (const auto& creature : liveCreatures) {
        if (!creature) continue;
        creature->setTimeOfDayFlags(night, dawn);
        creature->applyTimeOfDay();
    }
}

void KRSpawnController::setPhysicsWorld(KRPhysicsWorld* world)
{
    physicsWorld = world;
    for (const auto& spawner : fixedSpawners) {
        if (spawner) spawner->physics = world;
    }
    for (const PlayerRelativeEntry& entry : playerRelativeSpawners) entry.spawner->physics = world;
}

void KRSpawnController::cleanupEntityCollision(KRClassicAIController* creature)
{
    if (creature && physicsWorld) creature->cleanupCollision(physicsWorld);
}
