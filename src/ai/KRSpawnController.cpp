// Construction and set-up: the spawn list filtered and classified, attendant rules registered,
// then one spawner or creature per entry within the limit of each pass.
#include "ai/KRSpawnController.h"

#include "ai/KRAIEntityPool.h"
#include "ai/KRClassicAIController.h"
#include "config/KRGameConfiguration.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRCrashReporter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

namespace {

constexpr float kDirectSpawnDrop = 0.75f;   // creatures stand this far below the ground height
constexpr std::int32_t kSmallMapSide = 512;
constexpr std::int32_t kDangerFallbackFrequencyMs = 60000;
constexpr std::int32_t kDangerFallbackTargetCount = 4;

const nlohmann::json* objectAt(const nlohmann::json& parent, const char* key)
{
    if (!parent.is_object()) return nullptr;
    const auto found = parent.find(key);
    return found != parent.end() && found->is_object() ? &*found : nullptr;
}

bool hasKey(const nlohmann::json& parent, const char* key) { return parent.is_object() && parent.contains(key); }

std::string stringAt(const nlohmann::json* parent, const char* key, const std::string& fallback)
{
    if (!parent || !parent->is_object()) return fallback;
    const auto found = parent->find(key);
    return found != parent->end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool boolAt(const nlohmann::json* parent, const char* key)
{
    if (!parent) return false;
    const auto found = parent->find(key);
    return found != parent->end() && found->is_boolean() && found->get<bool>();
}

// The "attachAI" "args" object of a spawn's JSON, or null.
const nlohmann::json* creatureArgsOf(const nlohmann::json& source)
{
    const nlohmann::json* attach = objectAt(source, "attachAI");
    if (!attach) return nullptr;
    const auto args = attach->find("args");
    return args != attach->end() ? &*args : nullptr;
}

bool isHuntable(KRDensityMeter::Category category)
{
    return category == KRDensityMeter::Category::HuntablePrimary || category == KRDensityMeter::Category::HuntableBonus;
}

bool isAmbient(KRDensityMeter::Category category)
{
    return category == KRDensityMeter::Category::AmbientGround || category == KRDensityMeter::Category::AmbientWater ||
           category == KRDensityMeter::Category::AmbientFlying;
}

std::int32_t scaledCount(float scale, std::int32_t base)
{
    const double scaled = std::trunc(static_cast<double>(scale) * base);
    const auto count = static_cast<std::int32_t>(std::clamp(std::isnan(scaled) ? 0.0 : scaled, -1e9, 1e9));
    return count < 2 ? 1 : count;
}

std::uint64_t seedFromDevice()
{
    std::random_device device("/dev/urandom");
    return device();
}

} // namespace

KRSpawnController::KRSpawnController(Dependencies deps)
    : map(std::move(deps.map)),
      mapResources(std::move(deps.mapResources)),
      carPreloader(deps.carPreloader),
      audio(std::move(deps.audio)),
      alerts(std::move(deps.alerts)),
      multiplayer(deps.multiplayer),
      navData(std::move(deps.navData)),
      foliageSpread(std::move(deps.foliageSpread)),
      deviceSeed(std::move(deps.deviceSeed)),
      attendants(KRSpawnAttendants::Dependencies{
          [this](std::vector<KRSpawnAttendants::Creature>& out) {
              out.reserve(liveCreatures.size());
              for (const auto& creature : liveCreatures) {
                  if (creature) out.push_back({creature->uniqueId, spawnKeyOf(creature->uniqueId), creature->position, creature->dead});
              }
          },
          [this](const KRSpawnAttendants::Rule& rule, const KRSpawnAttendants::Creature& host) {
              return spawnAttendant(rule, host);
          },
          [this](std::uint64_t id) { removeEntity(static_cast<std::uint32_t>(id), 0); },
          map ? map->getTileLength() : 16.0f})
{
    // A hunt seed from the environment makes the whole run repeat; otherwise the device decides.
    const std::uint64_t environmentSeed = environmentHuntSeed();
    random.seed(static_cast<std::uint32_t>(environmentSeed ? environmentSeed ^ (environmentSeed >> 32) : seedFromDevice()));
}

KRSpawnController::~KRSpawnController() { clearAll(); }

const std::string& KRSpawnController::spawnKey(const ConfigSpawn& spawn)
{
    return spawn.spawnId.empty() ? spawn.name : spawn.spawnId;
}

float KRSpawnController::computeDensityMultiplier() const
{
    float multiplier = static_cast<float>(maxDensity) / static_cast<float>(kNormalDensity);
    if (map && map->getWidth() <= kSmallMapSide && map->getHeight() <= kSmallMapSide) multiplier *= 0.5f;
    return multiplier;
}

float KRSpawnController::ambientScaleFor(Category category) const { return isAmbient(category) ? ambientDensity : 1.0f; }

KRSpawnController::Category KRSpawnController::meterCategoryForFixedSpawner(Category category)
{
    return isHuntable(category) ? category : Category::None;
}

KRSpawnController::Category KRSpawnController::classifySpawnCategory(const ConfigSpawn& spawn) const
{
    if (spawn.huntable && spawn.huntRole < 3) return spawn.huntRole == 1 ? Category::HuntablePrimary : Category::HuntableBonus;
    const nlohmann::json* relative = objectAt(spawn.json, "playerRelativeSpawner");
    if (boolAt(relative, "swarm")) return Category::None;
    if (stringAt(creatureArgsOf(spawn.json), "behaviorType", "") == "FLYING_AMBIENT") return Category::AmbientFlying;
    std::string terrain = "land";
    if (hasKey(spawn.json, "playerRelativeSpawner")) {
        terrain = stringAt(relative, "terrain", "land");
    } else if (hasKey(spawn.json, "spawner")) {
        terrain = stringAt(objectAt(spawn.json, "spawner"), "terrain", "land");
    }
    return terrain == "water" ? Category::AmbientWater : Category::AmbientGround;
}

std::vector<ConfigSpawn> KRSpawnController::filterSpawnsByGroup(const std::string& group) const
{
    if (group.empty() && !keepDuringSuspension && disabledSpecies.empty()) return configSpawns;
    std::vector<ConfigSpawn> kept;
    for (const ConfigSpawn& spawn : configSpawns) {
        if ((keepDuringSuspension && !keepDuringSuspension(spawn)) || disabledSpecies.count(spawnKey(spawn))) continue;
        if (!group.empty() && !spawn.groups.empty() &&
            std::find(spawn.groups.begin(), spawn.groups.end(), group) == spawn.groups.end()) {
            continue;
        }
        kept.push_back(spawn);
    }
    if (!group.empty()) {
        std::cout << "[SpawnController] Filtered spawns: " << kept.size() << " of " << configSpawns.size()
                  << " (group: " << group << ")\n";
    } else {
        std::cout << "[SpawnController] Wildlife filter: " << kept.size() << " of " << configSpawns.size()
                  << " species enabled\n";
    }
    return kept;
}

void KRSpawnController::applyMapSettings(const KRGameConfiguration& config)
{
    configuration = &config;
    timeOfDay = static_cast<TimeOfDay>(config.map.timeOfDay);
    trophyMode = config.map.trophyMode;
    editorMode = config.map.editorMode;
    maxDensity = config.map.maxDensity;
    ambientDensity = config.map.ambientDensity;
    densityMeter.setAmbientScale(ambientDensity);
    if (map) densityMeter.configure(maxDensity, map->getWidth(), map->getHeight());
}

void KRSpawnController::loadFromConfig(const KRGameConfiguration& config)
{
    applyMapSettings(config);
    activeSpawnGroup = config.map.activeSpawnGroup;
    configSpawns = config.spawns;
    load(config, false, 0);
}

void KRSpawnController::loadFromSpawns(const KRGameConfiguration& config, const std::vector<ConfigSpawn>& spawns)
{
    applyMapSettings(config);
    activeSpawnGroup.clear();
    configSpawns = spawns;
    load(config, true, spawns.size());
}

void KRSpawnController::load(const KRGameConfiguration&, bool fromMenu, std::size_t listed)
{
    if (trophyMode || editorMode) {
        std::cout << "[SpawnController] Spawning disabled (" << (trophyMode ? "trophy mode" : "editor mode") << ")\n";
        return;
    }
    const std::vector<ConfigSpawn> filtered = filterSpawnsByGroup(activeSpawnGroup);
    entityPool = std::make_unique<KRAIEntityPool>(audio, carPreloader, map, mapResources);
    prewarmEntityPool(filtered);
    createSpawnersFromConfig(filtered);
    runFairSpawnBatch();
    if (map) sizeGrids();
    if (fromMenu) {
        std::cout << "[SpawnController] Loaded " << listed << " pre-filtered spawns (menu session)\n";
    } else {
        std::cout << "[SpawnController] Loaded " << filtered.size() << " spawns (group: "
                  << (activeSpawnGroup.empty() ? "(all)" : activeSpawnGroup) << ")\n";
    }
    std::cout << "[SpawnController] Created " << fixedSpawners.size() << " fixed spawners, "
              << playerRelativeSpawners.size() << " player-relative spawners, " << liveCreatures.size()
              << " direct spawns\n";
}

void KRSpawnController::registerAttendants(const std::vector<ConfigSpawn>& spawns)
{
    for (const ConfigSpawn& spawn : spawns) {
        if (!KRSpawnAttendants::isAttendant(spawn.json)) continue;
        std::string error;
        std::optional<KRSpawnAttendants::Rule> rule =
            KRSpawnAttendants::parseRule(spawn.json, spawn.spawnId, spawn.name, &error);
        // The placement block the attendant will be placed by must read, or it could never be placed.
        if (rule && !KRSpawnerPlacement::parse(placementBlockOf(spawn.json), error)) rule.reset();
        if (!rule) {
            std::cout << "[SpawnController] '" << spawn.name << "' is not spawned: " << error << "\n";
            continue;
        }
        if (hasKey(spawn.json, "spawner") || hasKey(spawn.json, "playerRelativeSpawner") || !spawn.position.empty()) {
            std::cout << "[SpawnController] '" << spawn.name << "' has spawnWith: its spawner, "
                      << "playerRelativeSpawner and position are not read\n";
        }
        const bool hostSpawned = std::any_of(spawns.begin(), spawns.end(), [&rule](const ConfigSpawn& other) {
            return other.spawnId == rule->host || other.spawnId == rule->spawn;
        });
        if (!hostSpawned) {
            std::cout << "[SpawnController] '" << spawn.name << "' lives by '" << rule->spawn
                      << "', which this hunt does not spawn; it appears if a mission places one\n";
        }
        attendantSpawns.push_back(spawn);
        rule->spawnIndex = static_cast<std::int32_t>(attendantSpawns.size() - 1);
        attendants.addRule(std::move(*rule));
    }
    if (!attendants.rules().empty()) {
        std::cout << "[SpawnController] " << attendants.rules().size() << " spawn(s) live by another spawn (spawnWith)\n";
    }
}

void KRSpawnController::createSpawnersFromConfig(const std::vector<ConfigSpawn>& spawns)
{
    const std::int32_t start = spawnCounter;
    attendants.clear();
    attendantSpawns.clear();
    registerAttendants(spawns);
    for (const ConfigSpawn& spawn : spawns) {
        if (KRSpawnAttendants::isAttendant(spawn.json)) continue;
        KRCrashReporter::instance().heartbeat();
        bool counts = false;
        try {
            counts = createFromEntry(spawn);
        } catch (const std::exception& error) {
            std::cout << "[SpawnController] '" << spawn.name << "' is not spawned: " << error.what() << "\n";
        }
        if (counts && spawnCounter - start >= kMaxSpawnsPerLoad) {
            std::cout << "[SpawnController] Max spawn limit (512) reached!\n";
            break;
        }
    }
    configureAnchors();
}

bool KRSpawnController::createFromEntry(const ConfigSpawn& spawn)
{
    nlohmann::json source = spawn.json;
    if (nlohmann::json* attach = source.is_object() && source.contains("attachAI") ? &source["attachAI"] : nullptr;
        attach && attach->is_object() && attach->contains("args")) {
        stampSpawnIdentity((*attach)["args"], spawn);
    }
    if (hasKey(source, "playerRelativeSpawner") && createPlayerRelative(spawn, source)) return true;
    if (objectAt(source, "spawner")) {
        createFixedSpawner(spawn, source);
        return true;
    }
    return createDirectSpawn(spawn, source);
}

bool KRSpawnController::createPlayerRelative(const ConfigSpawn& spawn, nlohmann::json& source)
{
    const nlohmann::json* args = creatureArgsOf(source);
    const std::string type = stringAt(args, "behaviorType", "");
    const bool contact = args && boolAt(objectAt(*args, "behavior"), "damageOnContact");
    if (args && (type == "APEX_PREDATOR" || type == "AGGRESSIVE_PREDATOR" || type == "DEFENSIVE_CHARGER" || contact)) {
        createFallbackSpawner(spawn, source, type);
        return true;
    }
    if (!objectAt(source, "playerRelativeSpawner")) return false;
    PlayerRelativeEntry entry;
    entry.spawner = std::make_unique<KRAIPlayerRelativeSpawner>(source, map, mapResources, carPreloader, audio, alerts,
                                                                physicsWorld, spawn.name, &liveCreatures,
                                                                spawn.huntable ? spawn.huntableIndex : -1);
    setUpPlayerRelative(*entry.spawner, spawn);
    std::cout << "[SpawnController] Created player-relative spawner for " << spawn.name << " (bucket: "
              << KRDensityMeter::categoryName(entry.spawner->densityCategory) << ")\n";
    playerRelativeSpawners.push_back(std::move(entry));
    return true;
}

void KRSpawnController::setUpPlayerRelative(KRAIPlayerRelativeSpawner& spawner, const ConfigSpawn& spawn)
{
    spawner.glbAnimations = spawn.glbAnimations;
    spawner.onCreatureStoodDown = [this](std::uint32_t id, std::int32_t reason) { creatureStoodDown(id, reason); };
    spawner.night = timeOfDay == TimeOfDay::Night;
    spawner.dawn = timeOfDay == TimeOfDay::Dawn;
    if (configuration) spawner.difficultyModifiers = {configuration->aiSensitivity, configuration->aiAggression};
    spawner.densityCategory = classifySpawnCategory(spawn);
    if (spawn.huntable) densityMeter.registerActiveHuntable(spawn.huntableIndex);
}

// A creature a player-relative spawner stands down leaves the session as a despawned one does.
void KRSpawnController::creatureStoodDown(std::uint32_t id, std::int32_t reason)
{
    const auto found = std::find_if(liveCreatures.begin(), liveCreatures.end(), [id](const auto& creature) {
        return creature && creature->uniqueId == static_cast<std::uint64_t>(id);
    });
    if (found != liveCreatures.end() && onCreatureRemoving) onCreatureRemoving(found->get());
    if (onCreatureDespawned) onCreatureDespawned(id, reason);
    creatureSpawnKeys.erase(id);
}

void KRSpawnController::createFallbackSpawner(const ConfigSpawn& spawn, nlohmann::json& source, const std::string& type)
{
    std::cout << "[SpawnController] WARNING: Dangerous creature \"" << spawn.name << "\" (" << type
              << ") uses playerRelativeSpawner \xE2\x80\x94 redirecting to fixed spawner\n";
    const nlohmann::json& relative = source["playerRelativeSpawner"];
    std::int32_t targetCount = kDangerFallbackTargetCount;
    if (relative.is_object()) {
        if (const auto found = relative.find("targetCount"); found != relative.end() && found->is_number()) {
            targetCount = static_cast<std::int32_t>(std::clamp(found->get<double>(), -1e9, 1e9));
        }
    }
    const std::string terrain = stringAt(&relative, "terrain", "land");
    source.erase("playerRelativeSpawner");
    source["spawner"] = {{"frequency", kDangerFallbackFrequencyMs},
                         {"initial", targetCount},
                         {"maxActive", 2 * static_cast<std::int64_t>(targetCount)},
                         {"radius", -1},
                         {"terrain", terrain}};
    const float density = computeDensityMultiplier();
    std::int32_t placed = 0;
    if (!setUpFixedSpawner(spawn, source, density, false, false, placed)) return;
    const Category category = classifySpawnCategory(spawn);
    std::cout << "[SpawnController] Created fallback fixed spawner for dangerous \"" << spawn.name << "\" with "
              << placed << " initial entities (density: " << static_cast<std::int64_t>(std::trunc(density * 100.0f))
              << "%, bucket: " << KRDensityMeter::categoryName(category)
              << (isHuntable(category) ? ", fair-batch" : ", unmetered") << ")\n";
}

void KRSpawnController::createFixedSpawner(const ConfigSpawn& spawn, nlohmann::json& source)
{
    nlohmann::json& block = source["spawner"];
    bool countTable = false;
    if (const nlohmann::json* table = objectAt(block, "densityCounts")) {
        const auto initial = table->find("initial");
        const auto maxActive = table->find("maxActive");
        const std::size_t index = maxDensity <= 1024 ? 0 : maxDensity <= 2048 ? 1 : maxDensity <= 3072 ? 2 : 3;
        if (initial != table->end() && maxActive != table->end() && initial->is_array() && maxActive->is_array() &&
            index < initial->size() && index < maxActive->size() && (*initial)[index].is_number() &&
            (*maxActive)[index].is_number()) {
            block["initial"] = static_cast<std::int64_t>((*initial)[index].get<double>());
            block["maxActive"] = static_cast<std::int64_t>((*maxActive)[index].get<double>());
            countTable = true;
        }
    }
    const bool unmetered = boolAt(&block, "unmetered");
    const bool exact = unmetered || boolAt(&block, "exact");
    const float density = unmetered || countTable ? 1.0f : computeDensityMultiplier();
    std::int32_t placed = 0;
    const KRAISpawner* spawner = setUpFixedSpawner(spawn, source, density, unmetered, exact, placed);
    if (!spawner) return;
    std::cout << "[SpawnController] Created fixed spawner";
    if (spawn.position.size() >= 2) std::cout << " at [" << spawn.position[0] << "," << spawn.position[1] << "]";
    std::cout << " with " << placed << " initial entities (density: "
              << static_cast<std::int64_t>(std::trunc(density * 100.0f))
              << "%, bucket: " << KRDensityMeter::categoryName(classifySpawnCategory(spawn))
              << (spawner->fairSpawnOnly ? ", fair-batch" : ", unmetered") << ")\n";
}

KRAISpawner* KRSpawnController::setUpFixedSpawner(const ConfigSpawn& spawn, const nlohmann::json& source, float density,
                                                  bool unmetered, bool exact, std::int32_t& placed)
{
    std::unique_ptr<KRAISpawner> spawner =
        KRAISpawner::create(source, map, mapResources, carPreloader, audio, alerts, physicsWorld, &pooledEntities,
                            entityPool.get(), spawn.name, &liveCreatures, spawn.huntableIndex);
    if (!spawner) return nullptr;   // refused with its reason
    spawner->glbAnimations = spawn.glbAnimations;
    spawner->playerPositions = &playerPositions;
    spawner->night = timeOfDay == TimeOfDay::Night;
    spawner->dawn = timeOfDay == TimeOfDay::Dawn;
    if (configuration) spawner->difficultyModifiers = {configuration->aiSensitivity, configuration->aiAggression};
    const Category category = classifySpawnCategory(spawn);
    const float scale = ambientScaleFor(category) * spawner->abundance * (1.0f + (density - 1.0f) * spawner->densityInfluence);
    spawner->initial = spawner->configuredInitial > 0 ? scaledCount(scale, spawner->configuredInitial) : spawner->configuredInitial;
    spawner->maxActive = spawner->configuredMaxActive >= 1 ? scaledCount(scale, spawner->configuredMaxActive)
                                                           : spawner->configuredMaxActive;
    if (spawner->herdEnabled && spawner->role != KRAISpawner::Leader && spawner->maxActive >= 1) {
        spawner->maxActive = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{spawner->maxActive} * spawner->herd.maxSize, 1'000'000'000));
    }
    const bool metered = isHuntable(category) && !unmetered && !exact;
    spawner->densityMeter = &densityMeter;
    spawner->category = metered ? category : Category::None;
    if (spawn.huntable) densityMeter.registerActiveHuntable(spawn.huntableIndex);
    spawner->fairSpawnOnly = metered;
    placed = 0;
    if (!metered) {
        placed = static_cast<std::int32_t>(std::min<std::int64_t>(spawner->spawnInitial(), kMaxSpawnsPerLoad * 4));
        spawnCounter += placed;
    }
    fixedSpawners.push_back(std::move(spawner));
    fixedSpawnerKeys.push_back(spawnKey(spawn));
    return fixedSpawners.back().get();
}

bool KRSpawnController::createDirectSpawn(const ConfigSpawn& spawn, const nlohmann::json& source)
{
    if (spawn.controller != "ClassicAI") {
        std::cout << "[SpawnController] Unknown AI controller type: " << spawn.controller
                  << " - only ClassicAI is supported\n";
        return true;
    }
    if (spawn.position.size() < 2) {
        std::cout << "[SpawnController] Skipping direct spawn - missing position for: " << spawn.file << "\n";
        return false;
    }
    std::shared_ptr<V2CarFile> model = carPreloader ? carPreloader->fetch(spawn.file, false, spawn.sidecars) : nullptr;
    if (!model || !map) {
        std::cout << "[SpawnController] Skipping direct spawn - failed to load CAR file: " << spawn.file << "\n";
        return false;
    }
    const std::int32_t x = spawn.position[0];
    const std::int32_t z = spawn.position[1];
    const float tile = map->getTileLength();
    const float ground = map->getPlaceGroundHeight(x, z);
    const nlohmann::json* args = creatureArgsOf(source);
    auto creature = std::make_unique<KRClassicAIController>(args ? *args : nlohmann::json::object(), audio, model, map,
                                                            mapResources);
    creature->setPosition({static_cast<float>(x) * tile + tile / 2.0f, ground - kDirectSpawnDrop,
                           static_cast<float>(z) * tile + tile / 2.0f});
    creature->setModelFile(spawn.file);
    creature->setSpawnName(spawn.name);
    if (spawn.huntableIndex >= 0) creature->setKindIndex(spawn.huntableIndex);
    if (alerts) creature->setAudioAlertManager(alerts);
    const Category category = meterCategoryForFixedSpawner(classifySpawnCategory(spawn));
    creature->densityCategory = static_cast<std::uint8_t>(category);
    densityMeter.incrementCount(category);
    if (spawn.huntable) densityMeter.registerActiveHuntable(spawn.huntableIndex);
    setUpCreature(*creature, spawn);
    std::cout << "[SpawnController] Direct spawn: " << spawn.file << " @ [" << x << "," << z << "]\n";
    liveCreatures.push_back(std::move(creature));
    return true;
}

// The time of day, the difficulty and the spawn key of a creature the controller made itself.
void KRSpawnController::setUpCreature(KRClassicAIController& creature, const ConfigSpawn& spawn)
{
    if (timeOfDay == TimeOfDay::Dawn || timeOfDay == TimeOfDay::Night) {
        creature.setTimeOfDayFlags(timeOfDay == TimeOfDay::Night, timeOfDay == TimeOfDay::Dawn);
        creature.applyTimeOfDay();
    }
    if (configuration) creature.setDifficultyModifiers(configuration->aiSensitivity, configuration->aiAggression);
    creatureSpawnKeys[creature.uniqueId] = spawnKey(spawn);
}

const std::string* KRSpawnController::spawnKeyOf(std::uint64_t creatureId) const
{
    if (const auto known = creatureSpawnKeys.find(creatureId); known != creatureSpawnKeys.end()) return &known->second;
    for (std::size_t index = 0; index < fixedSpawners.size(); ++index) {
        if (fixedSpawners[index] && fixedSpawners[index]->spawnedIds.count(creatureId)) {
            return &(creatureSpawnKeys[creatureId] = fixedSpawnerKeys[index]);
        }
    }
    return nullptr;
}

void KRSpawnController::sizeGrids()
{
    spatialGrid.size(map->getWidth(), map->getHeight());
    proximityEnabled = true;
    std::int32_t eligible = 0;
    for (const auto& creature : liveCreatures) {
        if (creature && creature->dormancyEligible) ++eligible;
    }
    if (eligible > 0) std::cout << "[SpawnController] Spatial dormancy: " << eligible << " AI entities eligible\n";
}
