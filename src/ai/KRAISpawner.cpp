// The spawner's record, its tile rules and the operations the spawn controller drives.
#include "ai/KRAISpawner.h"

#include "ai/KRAIEntityPool.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureDanger.h"
#include "ai/KRPackManager.h"
#include "config/core/KRConfigSection.h"
#include "legacy/assets/V2MapFile.h"
#include "network/KRRemotePlayerController.h"
#include "platform/DebugConfig.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <numbers>

namespace {

constexpr double kSpawnerCleanupIntervalMs = 5000.0;
constexpr float kDangerousClearTiles = 60.0f;
constexpr float kDangerousLandingTiles = 60.0f;
constexpr float kHarmlessLandingTiles = 20.0f;
constexpr int kSpawnerMapWideAttempts = 100;
constexpr int kSpawnerRadiusAttempts = 50;
constexpr std::int32_t kSpawnerIntLow = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kSpawnerIntHigh = std::numeric_limits<std::int32_t>::max();

// The record's "spawner" object, or null when it has none.
const nlohmann::json* spawnerBlockOf(const nlohmann::json& record)
{
    if (!record.is_object()) {
        return nullptr;
    }
    const auto found = record.find("spawner");
    return found != record.end() && found->is_object() ? &*found : nullptr;
}

} // namespace

KRPathUtilities::SidecarOverrides KRAISpawner::sidecarsOf(const nlohmann::json& record)
{
    KRPathUtilities::SidecarOverrides paths;
    const std::optional<KRConfigSection> block = KRConfigSection::find(record, "hdMaterials", "hdMaterials");
    if (block) {
        block->readIfString("hd", paths.hd);
        block->readIfString("normal", paths.normal);
        block->readIfString("material", paths.material);
        block->readIfString("height", paths.height);
        block->readIfString("response", paths.response);
        block->readIfString("responseConfig", paths.responseConfig);
    }
    return paths;
}

namespace {

glm::vec2 spawnRecordHomeTile(const nlohmann::json& record)
{
    const auto found = record.find("position");
    if (found == record.end() || !found->is_array() || found->size() < 2) {
        return {0.0f, 0.0f};
    }
    const auto element = [&](std::size_t index) {
        const nlohmann::json& value = (*found)[index];
        return value.is_number() ? static_cast<float>(KRConfigSection::toInt32(value.get<double>())) : 0.0f;
    };
    return {element(0), element(1)};
}

} // namespace

bool KRAISpawner::debugLines()
{
    return DebugConfig::getInstance().aiSpawnerDebug;
}

std::unique_ptr<KRAISpawner> KRAISpawner::create(const nlohmann::json& record, std::shared_ptr<V2MapFile> mapFile,
                                                 std::shared_ptr<V2MapRscFile> mapRsc,
                                                 V2CarFilePreloader* preloader,
                                                 std::shared_ptr<LocalAudioManager> audio,
                                                 std::shared_ptr<AudioAlertManager> alerts, KRPhysicsWorld* physics,
                                                 BodyList* remoteBodies, KRAIEntityPool* pool,
                                                 std::string spawnName, CreatureList* creatures,
                                                 std::int32_t huntableIndex)
{
    std::string problem;
    const nlohmann::json* block = spawnerBlockOf(record);
    std::optional<KRSpawnerPlacement> rule = KRSpawnerPlacement::parse(block ? *block : nlohmann::json(), problem);
    if (!rule) {
        std::cout << problem << " (spawn " << spawnName << "); its spawner is not made\n";
        return nullptr;
    }
    std::unique_ptr<KRAISpawner> spawner(new KRAISpawner(record, std::move(*rule)));
    spawner->mapFile = std::move(mapFile);
    spawner->mapRsc = std::move(mapRsc);
    spawner->preloader = preloader;
    spawner->audio = std::move(audio);
    spawner->alerts = std::move(alerts);
    spawner->physics = physics;
    spawner->remoteBodies = remoteBodies;
    spawner->pool = pool;
    spawner->spawnName = std::move(spawnName);
    spawner->creatures = creatures;
    spawner->huntableIndex = huntableIndex;
    if (spawner->groupKey.empty()) {
        spawner->groupKey = spawner->spawnName;
    }
    if (spawner->role == Member && spawner->packKind.maxCount >= 1) {
        spawner->packKind.name = spawner->spawnName;
    }
    spawner->logCreated();
    return spawner;
}

KRAISpawner::KRAISpawner(const nlohmann::json& record, KRSpawnerPlacement placementRule)
    : config(record), placement(std::move(placementRule))
{
    if (record.is_object()) {
        const KRConfigSection entry(record, "spawn");
        entry.readIfString("file", file);
        entry.readIfString("animation", animation);
        sidecars = sidecarsOf(record);
        position = spawnRecordHomeTile(record);
    }
    if (const nlohmann::json* block = spawnerBlockOf(record)) {
        readSpawnerBlock(*block);
    }
    readAttachAI(record);
}

KRAISpawner::~KRAISpawner()
{
    if (pool) {
        for (const std::weak_ptr<KRRemotePlayerController>& spawned : spawnedBodies) {
            if (Body body = spawned.lock()) {
                pool->release(body, file);
            }
        }
    }
    if (debugLines()) {
        std::cout << "[Spawner] Destroyed spawner (spawned " << totalSpawned << " total entities)\n";
    }
}

void KRAISpawner::readSpawnerBlock(const nlohmann::json& block)
{
    const KRConfigSection spawner(block, "spawner");
    spawner.readIfNumber("frequency", frequency);
    spawner.readIfNumber("radius", radius, kSpawnerIntLow, kSpawnerIntHigh);
    spawner.readIfNumber("initial", initial, kSpawnerIntLow, kSpawnerIntHigh);
    spawner.readIfNumber("maxActive", maxActive, kSpawnerIntLow, kSpawnerIntHigh);
    spawner.readIfNumber("abundance", abundance);
    spawner.readIfNumber("densityInfluence", densityInfluence, 0.0f, 1.0f);
    spawner.readIfBool("dormant", dormant);
    configuredInitial = initial;
    configuredMaxActive = maxActive;
}

void KRAISpawner::readAttachAI(const nlohmann::json& record)
{
    const auto found = record.is_object() ? record.find("attachAI") : record.end();
    if (!record.is_object() || found == record.end()) {
        return;
    }
    attachAI = *found;
    if (!attachAI.is_object() || !attachAI.contains("args")) {
        return;
    }
    const nlohmann::json& args = creatureArgs();
    dangerous = creatureIsDangerous(args);
    if (!args.is_object()) {
        return;
    }
    const auto behavior = args.find("behavior");
    if (behavior == args.end() || !behavior->is_object()) {
        return;
    }
    const auto herdObject = behavior->find("herd");
    if (herdObject != behavior->end() && herdObject->is_object()) {
        readHerd(*herdObject);
    }
}

void KRAISpawner::readHerd(const nlohmann::json& herdObject)
{
    const KRConfigSection section(herdObject, "herd");
    section.readIfNumber("minSize", herd.minSize, kSpawnerIntLow, kSpawnerIntHigh);
    section.readIfNumber("maxSize", herd.maxSize, kSpawnerIntLow, kSpawnerIntHigh);
    section.readIfNumber("density", herd.density);
    herd.readSizeWeights(herdObject);
    if (section.readIfString("script", herd.script)) {
        herd.scriptConfig = herdObject;
    }
    herdEnabled = herd.maxSize > 1;
    std::string pack;
    if (!section.readIfString("pack", pack) || pack.empty()) {
        return;
    }
    groupKey = pack;
    std::string roleName;
    section.readIfString("role", roleName);
    if (roleName == "leader") {
        role = Leader;
    } else if (roleName == "member") {
        role = Member;
    }
    const auto count = herdObject.find("count");
    if (role != Member || count == herdObject.end() || !count->is_array() || count->size() != 2
        || !(*count)[0].is_number_integer() || !(*count)[1].is_number_integer()) {
        return;
    }
    const auto least = std::max<std::int64_t>(KRConfigSection::toInt32((*count)[0].get<double>()), 0);
    const std::int64_t most = KRConfigSection::toInt32((*count)[1].get<double>());
    if (most >= 1 && most >= least) {
        packKind = {std::string(), static_cast<std::int32_t>(least), static_cast<std::int32_t>(most)};
    }
}

void KRAISpawner::logCreated() const
{
    if (!debugLines()) {
        return;
    }
    if (herdEnabled) {
        std::cout << "[Spawner] Herd config: minSize=" << herd.minSize << " maxSize=" << herd.maxSize
                  << " density=" << herd.density << '\n';
    }
    std::cout << "[Spawner] Created spawner at [" << position.x << "," << position.y << "] radius=" << radius
              << " freq=" << frequency << "ms" << " initial=" << initial << " maxActive=" << maxActive << '\n';
}

std::optional<PackKind> KRAISpawner::givenKind() const
{
    return packKind.maxCount >= 1 ? std::optional<PackKind>(packKind) : std::nullopt;
}

// ---- driving ----

void KRAISpawner::update(double nowMs)
{
    if (nowMs - lastCleanupTime > kSpawnerCleanupIntervalMs) {
        cleanupDeadEntities();
        lastCleanupTime = nowMs;
    }
    if (fairSpawnOnly || nowMs - lastSpawnTime < frequency) {
        return;
    }
    if (!placement.rollChance()) {
        lastSpawnTime = nowMs;
        return;
    }
    if (!canSpawn()) {
        return;
    }
    spawnEntity();
    lastSpawnTime = nowMs;
}

std::int64_t KRAISpawner::spawnInitial()
{
    std::int64_t perStart = 1;
    if (herdEnabled && role != Leader) {
        perStart = packKind.maxCount >= 1 ? std::int64_t{packKind.maxCount}
                                          : std::int64_t{herd.maxSize} - herd.minSize + 1;
    }
    // Both factors within 0 … 2^31, so the product cannot overflow.
    const std::int64_t wanted = std::clamp<std::int64_t>(initial, 0, kSpawnerIntHigh) * std::clamp<std::int64_t>(perStart, 0, kSpawnerIntHigh);
    const std::int64_t attempts = std::min(wanted, kMostInitialAttempts);
    if (wanted > kMostInitialAttempts) {
        std::cout << "[Spawner] " << spawnName << ": the initial population asks for more than "
                  << kMostInitialAttempts << " spawns; " << kMostInitialAttempts << " are tried\n";
    }
    std::int64_t made = 0;
    for (std::int64_t attempt = 0; attempt < attempts; ++attempt) {
        spawnEntity();
        if (spawnedThisCall) {
            ++made;
        } else if (attempt < initial) {
            std::cout << "[Spawner] Failed to spawn initial entity " << attempt + 1 << "/" << attempts << '\n';
        }
    }
    if (debugLines()) {
        std::cout << "[Spawner] Spawned " << made << "/" << attempts << " initial entities";
        if (herdEnabled && initial > 0) {
            std::cout << " (" << initial << " packs of " << herd.maxSize << ")";
        }
        std::cout << '\n';
    }
    return made;
}

bool KRAISpawner::tryFairSpawn()
{
    if (!canSpawn()) {
        return false;
    }
    spawnEntity();
    return spawnedThisCall;
}

bool KRAISpawner::canSpawn() const
{
    return maxActive < 0 || getActiveCount() < maxActive;
}

bool KRAISpawner::livesOn(const KRClassicAIController& creature) const
{
    return spawnedIds.count(creature.uniqueId) != 0 && (!creature.dead || creature.startedAsBody);
}

std::int64_t KRAISpawner::getActiveCount() const
{
    std::int64_t count = std::count_if(spawnedBodies.begin(), spawnedBodies.end(),
                                       [](const std::weak_ptr<KRRemotePlayerController>& body) {
                                           return !body.expired();
                                       });
    if (creatures && !spawnedIds.empty()) {
        count += std::count_if(creatures->begin(), creatures->end(), [this](const auto& creature) {
            return creature && livesOn(*creature);
        });
    }
    return count;
}

void KRAISpawner::cleanupDeadEntities()
{
    std::erase_if(spawnedBodies, [](const std::weak_ptr<KRRemotePlayerController>& body) { return body.expired(); });
    if (!creatures || spawnedIds.empty()) {
        return;
    }
    std::unordered_set<std::uint64_t> living;
    for (const auto& creature : *creatures) {
        if (creature && livesOn(*creature)) {
            living.insert(creature->uniqueId);
        }
    }
    spawnedIds = std::move(living);
}

// ---- tiles ----

float KRAISpawner::playerClearTiles() const
{
    return std::max(dangerous ? kDangerousClearTiles : 0.0f, placement.minPlayerDistance);
}

bool KRAISpawner::placementSafe(const glm::vec2& tile)
{
    const KRSpawnerPlacement::LandingExclusion exclusion{true,
                                                         dangerous ? kDangerousLandingTiles : kHarmlessLandingTiles};
    if (!placement.isTileSafe(tile, mapFile, mapRsc, exclusion)) {
        return false;
    }
    const float clearTiles = playerClearTiles();
    if (!playerPositions || !mapFile || !(clearTiles > 0.0f)) {
        return true;
    }
    const double tileLength = mapFile->getTileLength();
    const double centreX = (std::floor(tile.x) + 0.5) * tileLength, centreZ = (std::floor(tile.y) + 0.5) * tileLength;
    const double clearance = static_cast<double>(clearTiles) * tileLength;
    for (const glm::vec3& player : *playerPositions) {
        if (std::hypot(player.x - centreX, player.z - centreZ) < clearance) {
            refusedNearPlayer = true;
            return false;
        }
    }
    return true;
}

std::int64_t KRAISpawner::drawBelow(std::int64_t bound)
{
    if (bound <= 1) {
        return 0;
    }
    const double drawn = std::floor(KRPackManager::instance().drawRandom() * static_cast<double>(bound));
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(drawn), 0, bound - 1);
}

std::optional<glm::vec2> KRAISpawner::findSafeSpawnTile()
{
    refusedNearPlayer = false;
    if (radius < 0) {
        for (int attempt = 0; mapFile && attempt < kSpawnerMapWideAttempts; ++attempt) {
            const glm::vec2 tile{static_cast<float>(drawBelow(mapFile->getWidth())),
                                 static_cast<float>(drawBelow(mapFile->getHeight()))};
            if (placementSafe(tile)) {
                return tile;
            }
        }
        if (!refusedNearPlayer) {
            std::cout << "[Spawner] Failed to find safe map-wide spawn location after " << kSpawnerMapWideAttempts
                      << " attempts\n";
        }
        return std::nullopt;
    }
    if (radius == 0) {
        if (placementSafe(position)) {
            return position;
        }
        if (!refusedNearPlayer) {
            std::cout << "[Spawner] Pinned spawn tile (" << position.x << ", " << position.y << ") is not safe\n";
        }
        return std::nullopt;
    }
    const std::int64_t hundredths = std::int64_t{radius} * 100;
    for (int attempt = 0; attempt < kSpawnerRadiusAttempts; ++attempt) {
        const double angle = static_cast<double>(drawBelow(360)) * std::numbers::pi / 180.0;
        const double distance = static_cast<double>(drawBelow(hundredths)) / 100.0;
        const glm::vec2 tile{static_cast<float>(position.x + distance * std::cos(angle)),
                             static_cast<float>(position.y + distance * std::sin(angle))};
        if (placementSafe(tile)) {
            return tile;
        }
    }
    if (!refusedNearPlayer) {
        std::cout << "[Spawner] Failed to find safe spawn location after " << kSpawnerRadiusAttempts << " attempts\n";
    }
    return std::nullopt;
}
