// The spawn procedure: one call makes at most one creature, or a pack's leader with the first
// members of a new pack; joiners stand beside the leader of their group's open pack.
#include "ai/KRAISpawner.h"

#include "ai/KRAIEntityPool.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "legacy/assets/V2MapFile.h"
#include "network/KRRemotePlayerController.h"
#include "platform/KRClock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>

namespace {

constexpr float kSpawnStandingDrop = 0.75f;   // creatures stand this far below the ground height
constexpr int kLeaderSideTries = 8;

// A number at the path of objects below the root, or nothing.
std::optional<double> spawnArgsNumber(const nlohmann::json& root, std::initializer_list<const char*> path)
{
    const nlohmann::json* node = &root;
    for (const char* key : path) {
        if (!node->is_object()) {
            return std::nullopt;
        }
        const auto found = node->find(key);
        if (found == node->end()) {
            return std::nullopt;
        }
        node = &*found;
    }
    return node->is_number() ? std::optional<double>(node->get<double>()) : std::nullopt;
}

} // namespace

bool KRAISpawner::controlledByClassicAI() const
{
    const auto controller = attachAI.is_object() ? attachAI.find("controller") : attachAI.end();
    return controller != attachAI.end() && *controller == "ClassicAI";
}

const nlohmann::json& KRAISpawner::creatureArgs() const
{
    static const nlohmann::json kNone;
    const auto args = attachAI.is_object() ? attachAI.find("args") : attachAI.end();
    return args != attachAI.end() ? *args : kNone;
}

KRAISpawner::Body KRAISpawner::spawnEntity()
{
    spawnedThisCall = false;
    try {
        return trySpawn();
    } catch (const std::exception& error) {
        std::cout << "[Spawner] Failed to spawn entity: " << error.what() << '\n';
        return nullptr;
    }
}

bool KRAISpawner::joinsOpenPack()
{
    return herdEnabled && role != Leader && KRPackManager::instance().hasOpenPack(groupKey, givenKind());
}

KRAISpawner::Body KRAISpawner::trySpawn()
{
    if (herdEnabled && role == Member && !KRPackManager::instance().hasOpenPack(groupKey, givenKind())) {
        return nullptr;
    }
    if (densityMeter && !joinsOpenPack() && !densityMeter->hasCapacity(category)) {
        return nullptr;
    }
    const std::optional<glm::vec2> tile = findSafeSpawnTile();
    if (!tile) {
        if (!refusedNearPlayer) {
            std::cout << "[Spawner] Cannot spawn - no safe location found\n";
        }
        return nullptr;
    }
    const bool classic = creatures && controlledByClassicAI();
    Body body;
    if (!classic && !(body = takeBody())) {
        return nullptr;
    }
    const float tileLength = mapFile ? mapFile->getTileLength() : 16.0f;
    const float heightOffset = drawHeightOffset();
    glm::vec3 place{tile->x * tileLength + tileLength / 2.0f, 0.0f, tile->y * tileLength + tileLength / 2.0f};
    place.y = groundAt(place.x, place.z) - kSpawnStandingDrop + heightOffset;
    if (herdEnabled && role != Leader) {
        refusedNearPlayer = false;
        if (const std::optional<glm::vec3> beside = besideOpenPackLeader(heightOffset)) {
            place = *beside;
        } else if (refusedNearPlayer) {
            if (body && pool) {
                pool->release(body, file);
            }
            return nullptr;
        }
    }
    if (!classic) {
        body->setPosition(place);
        body->animationStartTime = krClockSeconds();
        return finishBody(std::move(body), *tile);
    }
    spawnClassicAI(place, *tile, heightOffset);
    return nullptr;
}

KRAISpawner::Body KRAISpawner::takeBody()
{
    if (pool) {
        Body body = pool->tryAcquire(file, animation);
        if (!body) {
            body = pool->acquire(file, animation, sidecars);
        }
        if (!body) {
            std::cout << "[Spawner] Cannot spawn - failed to create entity from: " << file << '\n';
        }
        return body;
    }
    std::shared_ptr<V2CarFile> model = preloader ? preloader->fetch(file, false, sidecars) : nullptr;
    if (!model) {
        std::cout << "[Spawner] Cannot spawn - failed to load CAR file: " << file << '\n';
        return nullptr;
    }
    return std::make_shared<KRRemotePlayerController>(audio, std::move(model), mapFile, mapRsc, animation, file);
}

float KRAISpawner::drawHeightOffset() const
{
    const nlohmann::json& args = creatureArgs();
    double offset = spawnArgsNumber(args, {"character", "heightOffset"}).value_or(0.0);
    if (const std::optional<double> variance = spawnArgsNumber(args, {"character", "heightOffsetVariance"})) {
        offset += *variance * static_cast<double>(drawBelow(200) - 100) / 100.0;
    }
    return static_cast<float>(std::clamp(offset, -1e30, 1e30));
}

float KRAISpawner::groundAt(float x, float z) const
{
    return mapFile ? mapFile->getHeightAtWorldPosition({x, 0.0f, z}) : 0.0f;
}

KRAISpawner::Body KRAISpawner::finishBody(Body body, const glm::vec2& tile)
{
    body->densityCategory = static_cast<std::uint8_t>(category);
    if (remoteBodies) {
        remoteBodies->push_back(body);
    }
    spawnedThisCall = true;
    if (densityMeter) {
        densityMeter->incrementCount(category);
    }
    spawnedBodies.push_back(body);
    ++totalSpawned;
    if (debugLines()) {
        std::cout << "[Spawner] Spawned " << file << " #" << totalSpawned << " @ [" << tile.x << "," << tile.y
                  << "]\n";
    }
    return body;
}

// ---- classic-AI creatures ----

std::unique_ptr<KRClassicAIController> KRAISpawner::makeCreature(const std::shared_ptr<V2CarFile>& model,
                                                                 const glm::vec3& place)
{
    auto creature = std::make_unique<KRClassicAIController>(creatureArgs(), audio, model, mapFile, mapRsc);
    creature->setPosition(place);
    creature->setModelFile(file);
    creature->setSpawnName(spawnName + "_" + std::to_string(totalSpawned));
    creature->setDormancyEligible(dormant);
    if (huntableIndex >= 0) {
        creature->setKindIndex(huntableIndex);
    }
    creature->densityCategory = static_cast<std::uint8_t>(category);
    if (physics) {
        creature->initializeCollision(physics);
    }
    if (alerts) {
        creature->setAudioAlertManager(alerts);
    }
    if (night || dawn) {
        creature->setTimeOfDayFlags(night, dawn);
    }
    creature->setDifficultyModifiers(difficultyModifiers[0], difficultyModifiers[1]);
    return creature;
}

void KRAISpawner::applyWaterBand(const KRSpawnerPlacement& placement, KRClassicAIController& creature)
{
    if (placement.terrain != "water") {
        return;
    }
    constexpr float kUnset = std::numeric_limits<float>::max();
    if (creature.config.waterMinDepth <= 0.0f) {
        creature.config.waterMinDepth = placement.minDepth > 0.0f ? placement.minDepth : 1.0f;
    }
    if (placement.maxDepth < kUnset && creature.config.waterMaxDepth >= kUnset) {
        creature.config.waterMaxDepth = placement.maxDepth;
    }
}

void KRAISpawner::spawnClassicAI(const glm::vec3& place, const glm::vec2& tile, float heightOffset)
{
    ++totalSpawned;
    std::shared_ptr<V2CarFile> model = preloader ? preloader->fetch(file, false, sidecars) : nullptr;
    if (!model) {
        std::cout << "[Spawner] Cannot spawn ClassicAI - failed to load CAR file: " << file << '\n';
        return;
    }
    std::unique_ptr<KRClassicAIController> creature = makeCreature(model, place);
    if (std::unique_ptr<KRAIRenderBackendGLB> backend =
            KRAIRenderBackendGLB::forSpawn(glbAnimations, mapFile, mapRsc, file)) {
        creature->setRenderBackend(std::move(backend));
    }
    applyWaterBand(placement, *creature);
    const PackJoin join = herdEnabled ? joinPack(*creature) : PackJoin{};
    spawnedIds.insert(creature->uniqueId);
    creatures->push_back(std::move(creature));
    spawnedThisCall = true;
    if (densityMeter && (!herdEnabled || join.fillPack || role == Leader)) {
        densityMeter->incrementCount(category);
    }
    if (join.fillPack && herd.minSize >= 2 && role != Leader) {
        fillNewPack(join, place, heightOffset);
    }
    if (debugLines()) {
        std::cout << "[Spawner] Spawned ClassicAI " << file << " #" << totalSpawned << " @ [" << tile.x << ","
                  << tile.y << "]\n";
    }
}

KRAISpawner::PackJoin KRAISpawner::joinPack(KRClassicAIController& creature)
{
    KRPackManager& packs = KRPackManager::instance();
    const std::optional<PackKind> kind = givenKind();
    const PackAssignment assignment =
        role == Leader ? packs.startPack(groupKey, herd) : packs.assignToPack(groupKey, herd, kind);
    creature.packId = static_cast<std::int32_t>(assignment.packId);
    creature.packSlot = assignment.slot;
    packs.addMemberToPack(assignment.packId, creature.uniqueId, assignment.slot, kind ? kind->name : std::string());
    if (debugLines()) {
        std::cout << "[Spawner] Assigned AI to pack " << assignment.packId << " as member #" << assignment.slot
                  << (assignment.slot == 0 ? " (leader)" : "") << '\n';
    }
    return {assignment.packId, assignment.slot, assignment.fillPack};
}

void KRAISpawner::fillNewPack(const PackJoin& join, const glm::vec3& place, float heightOffset)
{
    for (std::int32_t slot = 1; slot < herd.minSize; ++slot) {
        glm::vec3 member = KRPackManager::calculateFormationPosition(slot, place, 0.0f, herd.density, false, 0.0f);
        if (!std::isfinite(member.x) || !std::isfinite(member.z)) {
            continue;   // a herd density too large for any place on a map
        }
        member.y = groundAt(member.x, member.z) - kSpawnStandingDrop + heightOffset;
        spawnEntityAtPosition(member, join.packId, slot);
    }
}

std::optional<glm::vec3> KRAISpawner::besideOpenPackLeader(float heightOffset)
{
    if (!creatures || !mapFile) {
        return std::nullopt;
    }
    const Pack* pack = KRPackManager::instance().openPack(groupKey, givenKind());
    if (!pack) {
        return std::nullopt;
    }
    const std::uint64_t leaderId = pack->members.empty() ? 0 : pack->members.front();
    const auto leader = std::find_if(creatures->begin(), creatures->end(), [leaderId](const auto& creature) {
        return creature && creature->uniqueId == leaderId;
    });
    if (leader == creatures->end() || (*leader)->dead) {
        return std::nullopt;
    }
    const float tileLength = mapFile->getTileLength();
    const auto members = static_cast<std::int64_t>(pack->members.size());
    for (std::int64_t slot = members; slot < members + kLeaderSideTries && slot <= std::numeric_limits<std::int32_t>::max(); ++slot) {
        const glm::vec3 place = KRPackManager::calculateFormationPosition(
            static_cast<std::int32_t>(slot), (*leader)->position, (*leader)->alpha, pack->config.density, false, 0.0f);
        if (placementSafe({std::floor(place.x / tileLength), std::floor(place.z / tileLength)})) {
            return glm::vec3(place.x, groundAt(place.x, place.z) - kSpawnStandingDrop + heightOffset, place.z);
        }
    }
    return std::nullopt;
}

KRAISpawner::Body KRAISpawner::spawnEntityAtPosition(const glm::vec3& place, std::uint32_t packId, std::int32_t slot)
{
    try {
        addPackMember(place, packId, slot);
    } catch (const std::exception& error) {
        std::cout << "[Spawner] Failed to spawn pack member: " << error.what() << '\n';
    }
    return nullptr;
}

void KRAISpawner::addPackMember(const glm::vec3& place, std::uint32_t packId, std::int32_t slot)
{
    if (!creatures || !controlledByClassicAI()) {
        std::cout << "[Spawner] Pack spawning only supported for ClassicAI\n";
        return;
    }
    ++totalSpawned;
    std::shared_ptr<V2CarFile> model = preloader ? preloader->fetch(file, false, sidecars) : nullptr;
    if (!model) {
        std::cout << "[Spawner] Cannot spawn pack member - failed to load CAR file: " << file << '\n';
        return;
    }
    std::unique_ptr<KRClassicAIController> creature = makeCreature(model, place);
    applyWaterBand(placement, *creature);
    creature->packId = static_cast<std::int32_t>(packId);
    creature->packSlot = slot;
    KRPackManager::instance().addMemberToPack(packId, creature->uniqueId, slot, std::string());
    if (debugLines()) {
        std::cout << "[Spawner] Spawned pack member #" << slot << " for pack " << packId << " @ [" << place.x << ","
                  << place.z << "]\n";
    }
    spawnedIds.insert(creature->uniqueId);
    creatures->push_back(std::move(creature));
}
