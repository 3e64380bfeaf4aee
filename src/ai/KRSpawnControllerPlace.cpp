// Placement on demand: one creature of a spawn near a point (missions, attendants), a standing spot
// near a point, and the hunter's landing at the hunt start.
//
// Radii come from missions and mods: both are capped at the map's side in tiles (NaN counts as 0)
// and the fallback scan keeps inside the map, so a hostile radius costs at most one pass over the
// map's tiles.
#include "ai/KRSpawnController.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRNavData.h"
#include "config/KRGameConfiguration.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "legacy/assets/V2MapFile.h"
#include "world/KRAIRenderBackendGLB.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <numbers>

namespace {

constexpr float kWaterDropLeast = 5.0f;
constexpr float kWaterDropShare = 0.8f;
constexpr float kNoneYet = 1e9f;

bool readsDebugAttendants()
{
    static const bool enabled = std::getenv("KR_SPAWN_WITH_DEBUG") != nullptr;
    return enabled;
}

} // namespace

const nlohmann::json& KRSpawnController::placementBlockOf(const nlohmann::json& source)
{
    static const nlohmann::json kNone;
    if (!source.is_object()) return kNone;
    for (const char* key : {"spawner", "playerRelativeSpawner", "spawnWith"}) {
        const auto found = source.find(key);
        if (found != source.end() && found->is_object()) return *found;
    }
    return kNone;
}

void KRSpawnController::stampSpawnIdentity(nlohmann::json& args, const ConfigSpawn& spawn)
{
    if (!args.is_object()) return;
    const std::size_t dot = spawn.spawnId.rfind('.');
    args["__spawnId"] = spawn.spawnId;
    args["__spawnMod"] = dot == std::string::npos ? std::string() : spawn.spawnId.substr(0, dot);
}

double KRSpawnController::unitDraw() { return static_cast<double>(random()) / 4294967296.0; }

float KRSpawnController::capRadius(float radius) const
{
    if (std::isnan(radius)) return 0.0f;
    const float side = map ? static_cast<float>(std::max(map->getWidth(), map->getHeight())) : 0.0f;
    return std::min(radius, side);
}

bool KRSpawnController::tileAccepted(const glm::ivec2& tile, const KRSpawnerPlacement& rule, const KRNavData* nav) const
{
    if (!rule.isTileSafe(glm::vec2(tile), map, mapResources, {false, kLandingExclusionTiles})) return false;
    return !nav || (!nav->isObjectBlocked(tile.x, tile.y) && nav->isWalkableIgnoringDanger(tile.x, tile.y));
}

glm::ivec2 KRSpawnController::drawRingTile(const glm::ivec2& centre, float inner, float outer)
{
    const double angle = 2.0 * std::numbers::pi * unitDraw();
    const double u = unitDraw();
    const double distance = std::sqrt(double{inner} * inner + u * (double{outer} * outer - double{inner} * inner));
    return {static_cast<int>(std::floor(centre.x + std::cos(angle) * distance)),
            static_cast<int>(std::floor(centre.y + std::sin(angle) * distance))};
}

std::optional<glm::ivec2> KRSpawnController::scanNearest(const glm::ivec2& centre, float outer,
                                                         const KRSpawnerPlacement& rule, const KRNavData* nav,
                                                         float& distance) const
{
    const std::int64_t reach = static_cast<std::int64_t>(std::ceil(outer)) + kFallbackMarginTiles;
    const std::int64_t width = map->getWidth();
    const std::int64_t height = map->getHeight();
    const std::int64_t zFirst = std::max<std::int64_t>(-reach, -std::int64_t{centre.y});
    const std::int64_t zLast = std::min<std::int64_t>(reach, height - 1 - centre.y);
    const std::int64_t xFirst = std::max<std::int64_t>(-reach, -std::int64_t{centre.x});
    const std::int64_t xLast = std::min<std::int64_t>(reach, width - 1 - centre.x);
    std::optional<glm::ivec2> best;
    distance = kNoneYet;
    for (std::int64_t dz = zFirst; dz <= zLast; ++dz) {
        for (std::int64_t dx = xFirst; dx <= xLast; ++dx) {
            const float away = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dz * dz)));
            if (away >= distance) continue;
            const glm::ivec2 tile{centre.x + static_cast<int>(dx), centre.y + static_cast<int>(dz)};
            if (!tileAccepted(tile, rule, nav)) continue;
            best = tile;
            distance = away;
        }
    }
    return best;
}

std::string KRSpawnController::centreReason(const glm::ivec2& centre, const KRSpawnerPlacement& rule,
                                            const KRNavData* nav) const
{
    if (!rule.isTileSafe(glm::vec2(centre), map, mapResources, {false, kLandingExclusionTiles})) {
        return "not safe ground for the species";
    }
    if (nav && nav->isObjectBlocked(centre.x, centre.y)) return "blocked by an object";
    if (nav && !nav->isWalkableIgnoringDanger(centre.x, centre.y)) return "not walkable";
    return "hemmed in";
}

std::optional<glm::ivec2> KRSpawnController::chooseTile(const ConfigSpawn& spawn, const KRSpawnerPlacement& rule,
                                                        const glm::ivec2& centre, float inner, float outer)
{
    const KRNavData* nav = navData ? navData() : nullptr;
    for (std::int32_t draw = 0; draw < kPlacementDraws; ++draw) {
        const glm::ivec2 tile = drawRingTile(centre, inner, outer);
        if (tileAccepted(tile, rule, nav)) return tile;
    }
    float distance = kNoneYet;
    const std::optional<glm::ivec2> nearest = scanNearest(centre, outer, rule, nav, distance);
    const std::string reason = centreReason(centre, rule, nav);
    if (!nearest) {
        std::cout << "[SpawnController] No tile for '" << spawn.name << "' within " << inner << ".." << outer
                  << " tiles of (" << centre.x << ", " << centre.y << ") nor the " << kFallbackMarginTiles
                  << " beyond: " << reason << "\n";
        return std::nullopt;
    }
    std::cout << "[SpawnController] Tile (" << centre.x << ", " << centre.y << ") for '" << spawn.name << "' is "
              << reason << "; placed at the nearest clear tile (" << nearest->x << ", " << nearest->y << "), "
              << distance << " tiles away\n";
    return nearest;
}

std::uint64_t KRSpawnController::spawnCreatureNear(const ConfigSpawn& spawn, const glm::vec3& near, float minRadius,
                                                   float maxRadius, const std::string& namePrefix,
                                                   const nlohmann::json* argsOverride, const glm::vec3* exactPosition)
{
    if (!map || !carPreloader) return 0;
    const nlohmann::json* attach =
        spawn.json.is_object() && spawn.json.contains("attachAI") ? &spawn.json.at("attachAI") : nullptr;
    if (spawn.controller != "ClassicAI" || !attach || !attach->is_object() || !attach->contains("args")) {
        std::cout << "[SpawnController] Cannot spawn '" << spawn.name << "' on demand: not a ClassicAI spawn\n";
        return 0;
    }
    std::string problem;
    const std::optional<KRSpawnerPlacement> rule = KRSpawnerPlacement::parse(placementBlockOf(spawn.json), problem);
    if (!rule) {
        std::cout << "[SpawnController] Cannot spawn '" << spawn.name << "': " << problem << "\n";
        return 0;
    }
    const float inner = std::max(capRadius(minRadius), 0.0f);
    const float outer = std::max(capRadius(maxRadius), inner);
    const glm::ivec2 centre = V2MapFile::getWorldTilePosition(near);
    std::optional<glm::ivec2> tile;
    if (exactPosition) {
        tile = glm::ivec2(V2MapFile::getWorldTilePosition(*exactPosition));
    } else {
        tile = chooseTile(spawn, *rule, centre, inner, outer);
    }
    if (!tile) return 0;
    std::shared_ptr<V2CarFile> model = carPreloader->fetch(spawn.file, false, spawn.sidecars);
    if (!model) {
        std::cout << "[SpawnController] Cannot spawn '" << spawn.name << "': failed to load " << spawn.file << "\n";
        return 0;
    }
    const float length = map->getTileLength();
    glm::vec3 place{static_cast<float>(tile->x) * length + length / 2.0f, 0.0f,
                    static_cast<float>(tile->y) * length + length / 2.0f};
    place.y = map->getHeightAtWorldPosition(place);
    if (rule->terrain == "water" && map->hasWaterAt(tile->x, tile->y)) {
        const float depth = map->getWaterDepth(tile->x, tile->y, mapResources.get());
        place.y -= std::max(kWaterDropLeast, kWaterDropShare * depth);
    }
    if (exactPosition) place = *exactPosition;
    try {
        nlohmann::json args = attach->at("args");
        if (argsOverride && argsOverride->is_object()) args.merge_patch(*argsOverride);
        stampSpawnIdentity(args, spawn);
        auto creature = std::make_unique<KRClassicAIController>(std::move(args), audio, model, map, mapResources);
        creature->setPosition(place);
        creature->setModelFile(spawn.file);
        if (auto backend = KRAIRenderBackendGLB::forSpawn(spawn.glbAnimations, map, mapResources, spawn.file)) {
            creature->setRenderBackend(std::move(backend));
        }
        creature->setSpawnName(namePrefix + "_" + spawn.name + "_" + std::to_string(spawnCounter + 1));
        ++spawnCounter;
        creature->setDormancyEligible(false);
        if (spawn.huntableIndex >= 0) creature->setKindIndex(spawn.huntableIndex);
        creature->densityCategory = static_cast<std::uint8_t>(classifySpawnCategory(spawn));
        if (physicsWorld) creature->initializeCollision(physicsWorld);
        if (alerts) creature->setAudioAlertManager(alerts);
        setUpCreature(*creature, spawn);
        KRAISpawner::applyWaterBand(*rule, *creature);
        const std::uint64_t id = creature->uniqueId;
        liveCreatures.push_back(std::move(creature));
        return id;
    } catch (const std::exception& error) {
        std::cout << "[SpawnController] Failed to spawn '" << spawn.name << "': " << error.what() << "\n";
        return 0;
    }
}

std::optional<glm::vec3> KRSpawnController::findStandingSpotNear(const glm::vec3& near, float minRadius, float maxRadius)
{
    if (!map) return std::nullopt;
    const KRSpawnerPlacement rule;
    const float inner = std::max(capRadius(minRadius), 0.0f);
    const float outer = std::max(capRadius(maxRadius), inner);
    const glm::ivec2 centre = V2MapFile::getWorldTilePosition(near);
    for (std::int32_t draw = 0; draw < kPlacementDraws; ++draw) {
        const glm::ivec2 tile = drawRingTile(centre, inner, outer);
        if (!rule.isTileSafe(glm::vec2(tile), map, mapResources, {false, kLandingExclusionTiles})) continue;
        const float length = map->getTileLength();
        glm::vec3 spot{static_cast<float>(tile.x) * length + length / 2.0f, 0.0f,
                       static_cast<float>(tile.y) * length + length / 2.0f};
        spot.y = map->getHeightAtWorldPosition(spot);
        return spot;
    }
    return std::nullopt;
}

glm::vec3 KRSpawnController::pickSafeLanding(const std::function<glm::vec3()>& pick, float tileLength,
                                             float clearanceTiles, std::int32_t attempts)
{
    const float clearance = tileLength * clearanceTiles;
    const auto threatens = [clearance](const KRClassicAIController* creature, const glm::vec3& at) {
        if (!creature || creature->dead || !creature->config.dangerous) return false;
        const float dx = creature->position.x - at.x;
        const float dz = creature->position.z - at.z;
        return dx * dx + dz * dz < clearance * clearance;
    };
    const auto threatened = [&](const glm::vec3& at) {
        return std::any_of(liveCreatures.begin(), liveCreatures.end(),
                           [&](const auto& creature) { return threatens(creature.get(), at); });
    };
    glm::vec3 candidate = pick();
    for (std::int32_t call = 1; call < attempts && threatened(candidate); ++call) candidate = pick();
    const char* status = "safe";
    if (threatened(candidate)) {
        status = "cleared";
        std::int32_t removed = 0;
        for (auto at = liveCreatures.begin(); at != liveCreatures.end();) {
            if (!threatens(at->get(), candidate)) {
                ++at;
                continue;
            }
            if (onCreatureRemoving) onCreatureRemoving(at->get());
            if (onCreatureDespawned) onCreatureDespawned(static_cast<std::uint32_t>((*at)->uniqueId), 0);
            if (physicsWorld) (*at)->cleanupCollision(physicsWorld);
            at = destroyCreature(at);
            ++removed;
        }
        if (removed > 0) std::cout << "[Spawn] Despawned " << removed << " dangerous AI near landing zone\n";
    }
    std::cout << "[Spawn] Landing at (" << candidate.x << ", " << candidate.z << ") - " << status << "\n";
    return candidate;
}

std::uint64_t KRSpawnController::spawnAttendant(const KRSpawnAttendants::Rule& rule,
                                                const KRSpawnAttendants::Creature& host)
{
    if (rule.spawnIndex < 0 || static_cast<std::size_t>(rule.spawnIndex) >= attendantSpawns.size()) return 0;
    const ConfigSpawn& entry = attendantSpawns[static_cast<std::size_t>(rule.spawnIndex)];
    glm::vec3 point = host.position + rule.offset;
    if (rule.spread > 0.0f) {
        const double angle = 2.0 * std::numbers::pi * unitDraw();
        const double reach = rule.spread * std::sqrt(unitDraw());
        point += glm::vec3(static_cast<float>(std::cos(angle) * reach), 0.0f, static_cast<float>(std::sin(angle) * reach));
    }
    const std::uint64_t id = rule.radius <= 0.0f
                                 ? spawnCreatureNear(entry, host.position, 0.0f, 0.0f, "with", nullptr, &point)
                                 : spawnCreatureNear(entry, host.position, 0.0f, rule.radius, "with", nullptr, nullptr);
    if (readsDebugAttendants()) {
        const glm::ivec2 tile = V2MapFile::getWorldTilePosition(host.position);
        std::cout << "[SpawnWith] " << entry.name << (id ? " by " : " found no room by ") << rule.spawn << " at tile ("
                  << tile.x << ", " << tile.y << ") height " << host.position.y << "\n";
    }
    if (id && !liveCreatures.empty() && liveCreatures.back() && liveCreatures.back()->uniqueId == id &&
        meterCategoryForFixedSpawner(classifySpawnCategory(entry)) == Category::None) {
        liveCreatures.back()->densityCategory = static_cast<std::uint8_t>(Category::None);
    }
    return id;
}
