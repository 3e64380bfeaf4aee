#include "ai/KRAIPlayerRelativeSpawner.h"

#include "ai/KRAISpawner.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRGameHelpers.h"
#include "ai/KRPackManager.h"
#include "config/core/KRConfigSection.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/DebugConfig.h"
#include "world/KRFoliageSpreadService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <unordered_set>

namespace {

constexpr float kRelativePi = 3.14159265f;
constexpr float kCoverFactorNeeded = 0.5f;
constexpr float kFoliageReachTiles = 1.5f;
constexpr std::uint16_t kNoObject = 0xFFFE;

const nlohmann::json* relativeObjectAt(const nlohmann::json& parent, const char* key)
{
    if (!parent.is_object()) return nullptr;
    const auto found = parent.find(key);
    return found != parent.end() && found->is_object() ? &*found : nullptr;
}

std::optional<double> relativeNumberAt(const nlohmann::json* parent, const char* key)
{
    if (!parent) return std::nullopt;
    const auto found = parent->find(key);
    if (found == parent->end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

} // namespace

KRAIPlayerRelativeSpawner::KRAIPlayerRelativeSpawner(const nlohmann::json& config, std::shared_ptr<V2MapFile> mapFile,
                                                     std::shared_ptr<V2MapRscFile> mapRsc, V2CarFilePreloader* models,
                                                     std::shared_ptr<LocalAudioManager> audioManager,
                                                     std::shared_ptr<AudioAlertManager> alertManager,
                                                     KRPhysicsWorld* physicsWorld, std::string spawnName,
                                                     CreatureList* creatureList, std::int32_t huntableId)
    : map(std::move(mapFile)), rsc(std::move(mapRsc)), preloader(models), audio(std::move(audioManager)),
      alerts(std::move(alertManager)), physics(physicsWorld), creatures(creatureList), name(std::move(spawnName)),
      huntableConfigId(huntableId), randomInt([] { return std::rand(); })
{
    readEntry(config);
    if (!classicAI) {
        std::cout << "[PlayerRelativeSpawner] " << name
                  << ": a playerRelativeSpawner needs attachAI.controller ClassicAI; it stands nothing up\n";
    }
}

KRAIPlayerRelativeSpawner::~KRAIPlayerRelativeSpawner() = default;

bool KRAIPlayerRelativeSpawner::debugLines() { return DebugConfig::getInstance().aiSpawnerDebug; }

const nlohmann::json& KRAIPlayerRelativeSpawner::creatureArgs() const
{
    static const nlohmann::json kNone;
    const nlohmann::json* args = relativeObjectAt(attachAI, "args");
    return args ? *args : kNone;
}

void KRAIPlayerRelativeSpawner::readEntry(const nlohmann::json& config)
{
    if (config.is_object()) {
        if (const auto file = config.find("file"); file != config.end() && file->is_string()) modelFile = *file;
        if (const auto attach = config.find("attachAI"); attach != config.end() && attach->is_object()) attachAI = *attach;
    }
    materialOverrides = KRAISpawner::sidecarsOf(config);
    const auto controller = attachAI.is_object() ? attachAI.find("controller") : attachAI.end();
    classicAI = controller != attachAI.end() && *controller == "ClassicAI";
    const nlohmann::json* block = relativeObjectAt(config, "playerRelativeSpawner");
    if (block) {
        const KRConfigSection section(*block, "playerRelativeSpawner");
        section.readIfNumber("targetCount", targetCount, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
        section.readIfBool("swarm", swarm);
        section.readIfNumber("maxRadius", maxRadius);
        std::string problem;
        if (std::optional<KRSpawnerPlacement> rule = KRSpawnerPlacement::parse(*block, problem)) {
            placement = std::move(*rule);
        } else {
            std::cout << "[PlayerRelativeSpawner] " << name << ": placement refused (" << problem
                      << "); it stands nothing up\n";
            classicAI = false;
        }
    }
    const nlohmann::json& args = creatureArgs();
    flyingAmbient = args.is_object() && args.value("behaviorType", nlohmann::json()) == "FLYING_AMBIENT";
    readHerd(args);
    if (const std::optional<double> cover = relativeNumberAt(block, "cover"); cover && !std::isnan(*cover)) {
        coverShare = static_cast<float>(std::clamp(*cover, 0.0, 1.0));
        coverExplicit = true;
    } else {
        coverShare = flyingAmbient || placement.terrain == "water" ? 0.0f : 0.8f;
    }
}

void KRAIPlayerRelativeSpawner::readHerd(const nlohmann::json& args)
{
    const nlohmann::json* behavior = relativeObjectAt(args, "behavior");
    const nlohmann::json* herdObject = behavior ? relativeObjectAt(*behavior, "herd") : nullptr;
    if (!herdObject) return;
    const KRConfigSection section(*herdObject, "herd");
    section.readIfNumber("minSize", herd.minSize, 1, kMostHerdMembers);
    section.readIfNumber("maxSize", herd.maxSize, 1, kMostHerdMembers);
    section.readIfNumber("density", herd.density);
    herd.readSizeWeights(*herdObject);
    isHerd = herd.maxSize > 1;
}

KRAmbientAnchors::Params KRAIPlayerRelativeSpawner::anchorParams(double count, std::uint64_t seed) const
{
    KRAmbientAnchors::Params p;
    p.mapWidth = map ? map->getWidth() : 1024;
    p.mapHeight = map ? map->getHeight() : 1024;
    p.regionSize = kRegionSizeTiles;
    p.radius = neighbourhoodRadius();
    p.margin = hysteresisMargin();
    p.sleepDelay = kSleepDelaySeconds;
    p.forgetDelay = kForgetDelaySeconds;
    p.countPerNeighbourhood = count > 0.0 ? count : 0.0;
    const double d = p.countPerNeighbourhood / (kRelativePi * p.radius * p.radius);
    p.minSpacing = d > 0.0 ? static_cast<float>(std::min(0.5 / std::sqrt(d), 3.0)) : 3.0f;
    p.seed = seed;
    if (isHerd) {
        const PackConfig sizes = herd;
        p.herdSize = [sizes](float u) { return std::clamp(sizes.drawSize(u), 1, kMostHerdMembers); };
        double sum = 0.0;
        for (int i = 0; i < 100; ++i) sum += p.herdSize((static_cast<float>(i) + 0.5f) / 100.0f);
        p.meanHerdSize = sum / 100.0;
    }
    p.coverShare = coverShare;
    return p;
}

std::function<std::optional<glm::vec2>(const glm::vec2&)> KRAIPlayerRelativeSpawner::makeCoverFinder(
    FoliageGetter foliage) const
{
    std::shared_ptr<V2MapFile> mapFile = map;
    std::shared_ptr<V2MapRscFile> resources = rsc;
    return [mapFile, resources, foliage](const glm::vec2& p) -> std::optional<glm::vec2> {
        const KRFoliageSpreadService* spread = foliage ? foliage() : nullptr;
        const float tile = mapFile->getTileLength();
        const auto coverAt = [&](glm::vec3 point) {
            point.y = mapFile->getHeightAtWorldPosition(point);
            return KRGameHelpers::calculatePlayerCoverFactorImpl(point, mapFile.get(), resources.get(), spread);
        };
        const int x = static_cast<int>(std::floor(p.x));
        const int y = static_cast<int>(std::floor(p.y));
        for (int row = y - 1; row <= y + 1; ++row) {
            for (int column = x - 1; column <= x + 1; ++column) {
                if (column < 0 || row < 0 || column >= mapFile->getWidth() || row >= mapFile->getHeight()) continue;
                if (mapFile->getObjectAt(row * mapFile->getWidth() + column) >= kNoObject) continue;
                const glm::vec3 anchor = mapFile->getObjectAnchor(column, row);
                if (coverAt(anchor) >= kCoverFactorNeeded) return glm::vec2(anchor.x / tile, anchor.z / tile);
            }
        }
        if (!spread) return std::nullopt;
        std::optional<glm::vec2> found;
        spread->forEachCopyWithin(p * tile, kFoliageReachTiles * tile, [&](std::uint16_t, const glm::vec3& copy) {
            if (!found && coverAt(copy) >= kCoverFactorNeeded) found = glm::vec2(copy.x / tile, copy.z / tile);
        });
        return found;
    };
}

void KRAIPlayerRelativeSpawner::configureAnchors(double countPerNeighbourhood, std::uint64_t seed, FoliageGetter foliage)
{
    KRAmbientAnchors::Params p = anchorParams(countPerNeighbourhood, seed);
    inCover = nullptr;
    if (coverShare > 0.0f && map && rsc) {
        p.coverFinder = makeCoverFinder(std::move(foliage));
        inCover = [finder = p.coverFinder](const glm::vec2& t) {
            const std::optional<glm::vec2> spot = finder(t);
            return spot && std::fabs(spot->x - t.x) < 0.5f && std::fabs(spot->y - t.y) < 0.5f;
        };
    }
    std::shared_ptr<V2MapFile> mapFile = map;
    std::shared_ptr<V2MapRscFile> resources = rsc;
    const KRSpawnerPlacement rule = placement;
    KRAmbientAnchors::TileTest tileTest = [mapFile, resources, rule](const glm::vec2& t) {
        return mapFile && rule.isTileSafe(t, mapFile, resources, {false, 20.0f});
    };
    const double density = p.countPerNeighbourhood / (kRelativePi * p.radius * p.radius);
    anchors = std::make_unique<KRAmbientAnchors>(std::move(p), std::move(tileTest));
    awakeHerds.clear();
    pendingWake.clear();
    if (debugLines()) {
        std::cout << "[PlayerRelativeSpawner] " << name << ": " << countPerNeighbourhood << " per neighbourhood of "
                  << maxRadius << " tiles (" << density * 10000.0 << " per 100x100 tiles)" << (swarm ? ", swarm" : "")
                  << "\n";
    }
}

void KRAIPlayerRelativeSpawner::update(double nowMs, const std::vector<glm::vec3>& players, CreatureIndex& ids,
                                       std::int32_t& budget)
{
    if (!anchors || !map || !classicAI) return;
    const double now = nowMs / 1000.0;
    if (now >= nextPlanTime) {
        nextPlanTime = now + kPlanIntervalSeconds;
        plan(now, players, ids);
    }
    while (!pendingWake.empty() && budget >= 1) {
        const std::int32_t anchor = pendingWake.back();
        pendingWake.pop_back();
        if (anchors->anchors()[static_cast<std::size_t>(anchor)].awake) continue;
        wake(anchor, ids, budget);
    }
}

void KRAIPlayerRelativeSpawner::plan(double now, const std::vector<glm::vec3>& players, CreatureIndex& ids)
{
    const float tile = map->getTileLength();
    std::vector<glm::vec2> playerTiles;
    playerTiles.reserve(players.size());
    for (const glm::vec3& p : players) playerTiles.emplace_back(p.x / tile, p.z / tile);
    const KRAmbientAnchors::Plan plan = anchors->plan(
        now, playerTiles, [&](std::int32_t a) { return herdPosition(a, ids); },
        [&](std::int32_t a) { return herdEngaged(a, ids); });
    std::vector<std::uint64_t> stoodDown;
    for (const std::int32_t anchor : plan.sleep) sleep(anchor, ids, stoodDown);
    if (!stoodDown.empty()) removeStoodDown(stoodDown);
    if (!plan.sleep.empty() && debugLines()) {
        std::cout << "[PlayerRelativeSpawner] " << name << ": " << plan.sleep.size() << " anchor(s) asleep, "
                  << stoodDown.size() << " creature(s) stood down\n";
    }
    pendingWake = plan.wake;
    if (debugLines() && anchors->anchors().size() != loggedAnchorCount) logAnchorCount();
}

void KRAIPlayerRelativeSpawner::logAnchorCount()
{
    std::size_t covered = 0;
    if (inCover) {
        for (const KRAmbientAnchors::Anchor& a : anchors->anchors()) covered += inCover(a.site) ? 1 : 0;
    }
    loggedAnchorCount = anchors->anchors().size();
    std::cout << "[PlayerRelativeSpawner] " << name << ": " << loggedAnchorCount << " anchors seeded, " << covered
              << " in cover (share " << coverShare << ")\n";
}

std::optional<glm::vec2> KRAIPlayerRelativeSpawner::herdPosition(std::int32_t anchor, const CreatureIndex& ids) const
{
    const auto herd = awakeHerds.find(anchor);
    if (herd == awakeHerds.end()) return std::nullopt;
    const float tile = map->getTileLength();
    for (const std::uint64_t id : herd->second) {
        const auto found = ids.find(id);
        if (id == 0 || found == ids.end() || !found->second || found->second->dead) continue;
        return glm::vec2(found->second->position.x / tile, found->second->position.z / tile);
    }
    return std::nullopt;
}

bool KRAIPlayerRelativeSpawner::herdEngaged(std::int32_t anchor, const CreatureIndex& ids) const
{
    const auto herd = awakeHerds.find(anchor);
    if (herd == awakeHerds.end()) return false;
    for (const std::uint64_t id : herd->second) {
        const auto found = ids.find(id);
        if (id == 0 || found == ids.end() || !found->second || found->second->dead) continue;
        if (found->second->state != AIState::PASSIVE || found->second->feeding) return true;
    }
    return false;
}

float KRAIPlayerRelativeSpawner::standingHeight(const glm::vec2& world, float offset) const
{
    return map->getHeightAtWorldPosition({world.x, 0.0f, world.y}) - kStandingDrop + offset;
}

void KRAIPlayerRelativeSpawner::wake(std::int32_t anchor, CreatureIndex& ids, std::int32_t& budget)
{
    const KRAmbientAnchors::Anchor& site = anchors->anchors()[static_cast<std::size_t>(anchor)];
    const float tile = map->getTileLength();
    const float h = heightOffset();
    const glm::vec2 world = site.herdPos * tile;
    float ground = map->getHeightAtWorldPosition({world.x, 0.0f, world.y});
    const int tx = static_cast<int>(site.herdPos.x);
    const int ty = static_cast<int>(site.herdPos.y);
    if (placement.terrain == "water" && map->hasWaterAt(tx, ty)) {
        const float depth = map->getWaterDepth(tx, ty, rsc.get());
        const float u = static_cast<float>(randomInt() % 1000) / 1000.0f;
        ground -= 5.0f + u * (std::max(0.8f * depth, 5.0f) - 5.0f);
    }
    const glm::vec3 base{world.x, ground + h - kStandingDrop, world.y};
    const std::uint32_t packId = site.herdSize >= 2 ? KRPackManager::instance().createPack(herd) : 0;
    std::vector<std::uint64_t> slots(static_cast<std::size_t>(site.herdSize), 0);
    std::int32_t standing = 0;
    for (std::size_t member = 0; member < slots.size(); ++member) {
        if (!site.alive[member]) continue;
        glm::vec3 place = base;
        if (standing > 0) {
            place = KRPackManager::calculateFormationPosition(standing, base, 0.0f, herd.density, false, 0.0f);
            // A herd density too large for any place on a map stands the member on its leader.
            place = std::isfinite(place.x) && std::isfinite(place.z) ? place : base;
            place.y = standingHeight({place.x, place.z}, h);
        }
        const std::uint64_t id = standUp(place, packId, packId != 0 ? standing : 0);
        if (id == 0) continue;
        slots[member] = id;
        ids[id] = creatures->back().get();
        --budget;
        ++standing;
    }
    awakeHerds[anchor] = std::move(slots);
    anchors->markAwake(anchor);
}

void KRAIPlayerRelativeSpawner::sleep(std::int32_t anchor, CreatureIndex& ids, std::vector<std::uint64_t>& stoodDown)
{
    const KRAmbientAnchors::Anchor& site = anchors->anchors()[static_cast<std::size_t>(anchor)];
    std::vector<bool> alive(static_cast<std::size_t>(site.herdSize), false);
    std::optional<glm::vec2> herdPos;
    const float tile = map ? map->getTileLength() : 16.0f;
    const auto herd = awakeHerds.find(anchor);
    if (herd != awakeHerds.end()) {
        for (std::size_t slot = 0; slot < herd->second.size() && slot < alive.size(); ++slot) {
            const std::uint64_t id = herd->second[slot];
            const auto found = id != 0 ? ids.find(id) : ids.end();
            if (found == ids.end() || !found->second || found->second->dead) continue;
            KRClassicAIController& creature = *found->second;
            alive[slot] = true;
            if (!herdPos) herdPos = glm::vec2(creature.position.x / tile, creature.position.z / tile);
            if (onCreatureStoodDown) onCreatureStoodDown(static_cast<std::uint32_t>(id), 0);
            if (physics) creature.cleanupCollision(physics);
            if (creature.packId >= 0) KRPackManager::instance().removeMember(id);
            ids.erase(found);
            stoodDown.push_back(id);
        }
        awakeHerds.erase(herd);
    }
    anchors->markAsleep(anchor, herdPos.value_or(site.herdPos), alive);
}

void KRAIPlayerRelativeSpawner::removeStoodDown(const std::vector<std::uint64_t>& stoodDown)
{
    if (!creatures) return;
    const std::unordered_set<std::uint64_t> gone(stoodDown.begin(), stoodDown.end());
    creatures->erase(std::remove_if(creatures->begin(), creatures->end(),
                                    [&gone](const auto& c) { return c && gone.count(c->uniqueId) > 0; }),
                     creatures->end());
}

std::uint64_t KRAIPlayerRelativeSpawner::standUp(const glm::vec3& position, std::uint32_t packId, std::int32_t role)
{
    if (!classicAI || !creatures) return 0;
    try {
        return createCreature(position, packId, role);
    } catch (const std::exception& error) {
        std::cout << "[PlayerRelativeSpawner] Failed to stand up " << modelFile << ": " << error.what() << "\n";
        return 0;
    }
}

std::uint64_t KRAIPlayerRelativeSpawner::createCreature(const glm::vec3& position, std::uint32_t packId, std::int32_t role)
{
    std::shared_ptr<V2CarFile> model = preloader ? preloader->fetch(modelFile, false, materialOverrides) : nullptr;
    if (!model) {
        std::cout << "[PlayerRelativeSpawner] Cannot stand up - failed to load CAR file: " << modelFile << "\n";
        return 0;
    }
    ++standUpCount;
    auto creature = std::make_unique<KRClassicAIController>(creatureArgs(), audio, model, map, rsc);
    creature->setPosition(position);
    creature->setModelFile(modelFile);
    if (std::unique_ptr<KRAIRenderBackendGLB> backend = KRAIRenderBackendGLB::forSpawn(glbAnimations, map, rsc, modelFile)) {
        creature->setRenderBackend(std::move(backend));
    }
    creature->setSpawnName(name + "_" + std::to_string(standUpCount));
    if (huntableConfigId >= 0) creature->setKindIndex(huntableConfigId);
    creature->densityCategory = static_cast<std::uint8_t>(densityCategory);
    if (physics) creature->initializeCollision(physics);
    if (alerts) creature->setAudioAlertManager(alerts);
    if (night || dawn) {
        creature->setTimeOfDayFlags(night, dawn);
        creature->applyTimeOfDay();
    }
    creature->setDifficultyModifiers(difficultyModifiers[0], difficultyModifiers[1]);
    KRAISpawner::applyWaterBand(placement, *creature);
    if (isHarmlessScenery(*creature)) creature->markAsScenery();
    creature->setMaxSpawnDistance(maxRadius * (map ? map->getTileLength() : 16.0f));
    if (packId != 0) {
        creature->packId = static_cast<std::int32_t>(packId);
        creature->packSlot = role;
        KRPackManager::instance().addMemberToPack(packId, creature->uniqueId, role, std::string());
    }
    const std::uint64_t id = creature->uniqueId;
    creatures->push_back(std::move(creature));
    return id;
}

std::size_t KRAIPlayerRelativeSpawner::awakeCreatures() const
{
    std::size_t count = 0;
    for (const auto& [anchor, ids] : awakeHerds) count += static_cast<std::size_t>(std::count_if(ids.begin(), ids.end(), [](std::uint64_t id) { return id != 0; }));
    return count;
}

float KRAIPlayerRelativeSpawner::heightOffset() const
{
    const nlohmann::json* character = relativeObjectAt(creatureArgs(), "character");
    const std::optional<double> offset = relativeNumberAt(character, "heightOffset");
    if (!offset) return 0.0f;
    double value = *offset;
    if (const std::optional<double> variance = relativeNumberAt(character, "heightOffsetVariance")) {
        value += static_cast<double>(randomInt() % 200 - 100) / 100.0 * *variance;
    }
    return static_cast<float>(std::clamp(value, -1e30, 1e30));
}

bool KRAIPlayerRelativeSpawner::isHarmlessScenery(const KRClassicAIController& creature) const
{
    if (huntableConfigId >= 0) return false;
    if (!creature.dead && creature.config.dangerous) return false;
    return creature.behaviorType == BehaviorType::PURE_HERBIVORE || creature.behaviorType == BehaviorType::WATER_AMBIENT;
}
