// Construction, placement and the set-up calls the spawners make.
#include "ai/KRClassicAIController.h"

#include "ai/KRAIHitZoneManager.h"
#include "ai/KRClipReferences.h"
#include "ai/KRCreatureRecordLoader.h"
#include "ai/KRDeferredAudioQueue.h"
#include "ai/KRHeading.h"
#include "ai/KRPackManager.h"
#include "ai/KRPathfindingService.h"
#include "ai/AIBehaviorSystem.h"
#include "ai/SensoryQueryImpl.h"
#include "ai/TerrainQueryImpl.h"
#include "config/core/KRConfigSection.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRClock.h"
#include "world/core/KRAIRenderBackend.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <numbers>
#include <set>


std::atomic<std::uint64_t> KRClassicAIController::s_nextUniqueID{1};
KRPathfindingService* KRClassicAIController::s_pathfindingService = nullptr;
KRTrailMap* KRClassicAIController::s_trailMap = nullptr;
const KRStructureFootprint* KRClassicAIController::s_structure = nullptr;
KRGeometryTemplateCache KRClassicAIController::s_geoTemplateCache;
KRCreatureStageCounters KRClassicAIController::s_profile;

namespace {

constexpr float kDifficultyLimit = 2.0f;
constexpr float kSmallestHealthChange = 0.001f;

} // namespace

KRClassicAIController::KRClassicAIController(nlohmann::json record, std::shared_ptr<LocalAudioManager> sharedAudio,
                                             std::shared_ptr<V2CarFile> model,
                                             std::shared_ptr<V2MapFile> map,
                                             std::shared_ptr<V2MapRscFile> resources)
    : uniqueId(s_nextUniqueID.fetch_add(1)), audioManager(std::move(sharedAudio)), model(std::move(model)),
      map(std::move(map)), resources(std::move(resources)), audio(getAIDeferredAudioQueue()), random(uniqueId)
{
    audio.voices().configure(this->model, KRAudioSource::Low);
    audio.setAudioManager(audioManager);
    audio.setUniformSource([this] { return static_cast<float>(random.uniform()); });
    loadRecord(record);
    keepSurfaceTables();
    noteMortalParts();
    if (s_pathfindingService) navData = s_pathfindingService->navData();
    const std::uint64_t spread = uniqueId * 2654435761ull;
    idJitter = static_cast<float>(spread % 1000u) / 1000.0f - 0.5f;
    idJitterUnit = idJitter + 0.5f;
    if (config.waterMinDepth > 0.0f) swimBlend = 1.0f;
    health = config.maxHealth;
    maxHealth = config.maxHealth;
    baseMaxHealth = config.maxHealth;
    chooseStartClip();
    buildGeometry();
    spawnTime = krClockSeconds();
    chooseInitialHeading();
    terrainQuery = std::make_shared<ai::TerrainQueryImpl>(this->map, this->resources);
    sensoryQuery = std::make_shared<ai::SensoryQueryImpl>(this->map, this->resources);
    buildBehaviorSystem();
}

KRClassicAIController::~KRClassicAIController() = default;

// The steering defaults, with the creature's water band and the roaming and cover behaviours its
// kind uses; the behaviours draw from a generator seeded from the creature's own stream.
void KRClassicAIController::buildBehaviorSystem()
{
    ai::AIBehaviorSystem::Config steering;
    steering.avoidsWater = config.avoidsWater;
    steering.minWaterDepth = config.waterMinDepth;
    steering.maxWaterDepth = config.waterMaxDepth;
    const bool predator = behaviorType == BehaviorType::AGGRESSIVE_PREDATOR || behaviorType == BehaviorType::APEX_PREDATOR;
    const bool herbivore = behaviorType == BehaviorType::DEFENSIVE_CHARGER || behaviorType == BehaviorType::PURE_HERBIVORE;
    steering.usePredatorWander = predator;
    steering.predatorWander.radius = config.targetPlaceRadius;
    steering.predatorWander.arrivalDistance = config.targetReachDist;
    steering.useHerbivoreWander = herbivore;
    steering.herbivoreWander.radius = config.targetPlaceRadius;
    steering.herbivoreWander.arrivalDistance = config.targetReachDist;
    steering.useCoverScan = behaviorType == BehaviorType::APEX_PREDATOR && config.coverScanEnabled;
    steering.coverScan.rayCount = config.coverRayCount;
    steering.coverScan.fanHalfAngle = config.coverFanAngleDeg;
    steering.coverScan.maxRayLength = config.coverRange;
    steering.coverScan.stepLength = config.coverSampleStep;
    steering.coverScan.raysPerFrame = config.coverRaysPerFrame;
    steering.coverScan.minImprovement = config.coverMinScore;
    steering.coverScan.destinationFraction = config.coverWaypointFraction;
    const auto seed = static_cast<std::uint32_t>(random.between(0, 0xFFFFFFFFll));
    behaviorSystem = std::make_unique<ai::AIBehaviorSystem>(terrainQuery, steering, seed);
    if (sensoryQuery) behaviorSystem->setSensoryQuery(sensoryQuery.get());
}

void KRClassicAIController::loadRecord(nlohmann::json& record)
{
    if (model) KRClipReferences::resolve(record, *model, record.value("name", std::string()));
    KRCreatureRecordLoader::Context context;
    if (map) context.tileLength = map->getTileLength();
    if (model) context.modelName = model->name;
    context.modelHasClip = [this](const std::string& clip) { return hasClip(clip); };
    context.uniform = [this] { return static_cast<float>(random.uniform()); };
    auto loaded = KRCreatureRecordLoader::load(record, context);
    if (!loaded.record) throw KRConfigTypeError(loaded.error);
    config = std::move(loaded.record->config);
    behaviorType = config.behaviorType;
    chaseMaxDistExplicit = loaded.record->chaseMaxDistExplicit;
    spawnId = loaded.record->spawnId.value_or("");
    spawnMod = loaded.record->spawnMod.value_or("");
    timeOfDay = std::move(loaded.record->timeOfDay);
    debugWindow = loaded.record->debugWindow;
}

void KRClassicAIController::keepSurfaceTables()
{
    if (!model) return;
    if (!config.armorMap.empty()) armorGreys = model->armorGreys(config.armorMap);
    if (!config.impactSoundMap.empty()) faceColours = model->faceColours(config.impactSoundMap);
}

void KRClassicAIController::noteMortalParts()
{
    if (!model) return;
    modelHasMortalParts = model->hasMortalFaces;
    if (!config.mortalHitOnly || modelHasMortalParts) return;
    config.mortalHitOnly = false;
    static std::set<std::string> warnedModels;   // main thread only, as construction is
    if (!warnedModels.insert(model->name).second) return;
    std::cout << "[ClassicAI] '" << config.name << "' sets mortalHitOnly but its model (" << model->name
              << ") declares no mortal faces and no mortal hit zones. "
              << "Ignoring the flag - it would make the creature unkillable.\n";
}

std::string KRClassicAIController::startClipName() const
{
    if (hasClip(config.walkAnim)) return config.walkAnim;
    const auto first = model ? model->getFirstAnimation().lock() : nullptr;
    return first ? first->getName() : std::string();
}

void KRClassicAIController::chooseStartClip()
{
    if (!model) return;
    currentAnimation = startClipName();
    if (currentAnimation.empty()) {
        std::cout << "[ClassicAI] '" << config.name << "' has no usable animation in "
                  << "its CAR (wanted '" << config.walkAnim << "')\n";
        return;
    }
    if (!config.spawnAnim.empty() && hasClip(config.spawnAnim)) {
        currentAnimation = config.spawnAnim;
        animationLooping = false;
    }
    animationStartTime = krClockSeconds();
    animationFrameTime = 0.0f;
    animationDurationMs = model->getAnimationDurationMs(currentAnimation);
}

void KRClassicAIController::buildGeometry()
{
    if (!model || currentAnimation.empty()) return;
    const auto clip = model->findAnimation(startClipName());
    const auto shared = s_geoTemplateCache.templateFor(model, clip, config.name);
    if (!shared) return;
    geometry = KRGeometry::cloneSharedBuffers(shared);
    placeGeometryInstance();
}

void KRClassicAIController::placeGeometryInstance()
{
    const float size = config.scale / 16.0f;
    geometry->UpdateInstances({Transform::BuildModelMatrixYXZ(glm::vec3(0.0f), {0.0f, std::numbers::pi_v<float>, 0.0f},
                                                              glm::vec3(size))});
    if (!map || !resources) return;
    geometry->ConfigureShaderUniforms(glm::vec3(resources->getFadeColor()), map->getWidth(), map->getHeight(),
                                      map->getTileLength());
}

void KRClassicAIController::chooseInitialHeading()
{
    const float heading = config.facingSet ? config.facing * 0.017453292f : random.angle();
    setYaw(heading);
}

void KRClassicAIController::setYaw(float radians)
{
    alpha = KRHeading::wrap(radians);
    tgalpha = alpha;
    lookDirection = {std::sin(alpha), std::cos(alpha)};
}

void KRClassicAIController::setModelFile(const std::string& file)
{
    modelFile = file;
    if (geometry) geometry->modelKey = file;
}

void KRClassicAIController::setDifficultyModifiers(float sensitivity, float aggression)
{
    aiSensitivity = std::clamp(sensitivity, -kDifficultyLimit, kDifficultyLimit);
    aiAggression = std::clamp(aggression, -kDifficultyLimit, kDifficultyLimit);
    if (dead || maxHealth == 0.0f) return;
    const float scaled = std::max(aiAggression, 1.0f) * baseMaxHealth;
    if (std::fabs(scaled - maxHealth) < kSmallestHealthChange) return;
    health *= scaled / maxHealth;
    maxHealth = scaled;
}

void KRClassicAIController::setRenderBackend(std::unique_ptr<KRAIRenderBackend> backend)
{
    renderBackend = std::move(backend);
    if (renderBackend) std::cout << "[ClassicAI] GLB render backend set for " << config.name << '\n';
}

void KRClassicAIController::setMaxSpawnDistance(float distance)
{
    if (geometry) geometry->maxSpawnDistance = distance;
}

void KRClassicAIController::setAudioAlertManager(std::shared_ptr<AudioAlertManager> manager)
{
    audioAlerts = std::move(manager);
    audio.setAlerts(audioAlerts);
}

void KRClassicAIController::setTimeOfDayFlags(bool night, bool dawn)
{
    config.isNight = night;
    config.isDawn = dawn;
    applyTimeOfDay();
}

void KRClassicAIController::applyTimeOfDay()
{
    timeOfDay.apply(config, chaseMaxDistExplicit);
}

void KRClassicAIController::setPosition(const glm::vec3& place)
{
    const bool first = position.x == 0.0f && position.z == 0.0f && place.x != 0.0f;
    position = place;
    if (dead) return;
    const float ground = groundHeightAt(place.x, place.z);
    if (behaviorType == BehaviorType::FLYING_AMBIENT) {
        position.y = config.cruisingAltitude + ground + static_cast<float>(random.between(-50, 49));
        phase = AIPhase::FLY_UP;
    } else {
        placedInWater = config.waterMinDepth > 0.0f && place.y > ground + 1.0f && place.y < waterSurfaceAt(place.x, place.z);
        if (!placedInWater) position.y = config.heightOffset + ground;
    }
    if (!first) return;
    SetNewTargetPlace(behaviorType == BehaviorType::FLYING_AMBIENT ? config.homeRadius : 0.0f);
    reportToDebugWindow("Initial position set: (" + std::to_string(position.x) + ", " + std::to_string(position.y) +
                        ", " + std::to_string(position.z) + ") target: (" + std::to_string(targetPlace.x) + ", " +
                        std::to_string(targetPlace.z) + ")");
}

float KRClassicAIController::groundHeightAt(float x, float z) const
{
    return map ? map->getInterpolatedGroundHeight(x, z) : 0.0f;
}

float KRClassicAIController::waterSurfaceAt(float x, float z) const
{
    if (!map) return -FLT_MAX;
    const int column = static_cast<int>(x / map->getTileLength());
    const int row = static_cast<int>(z / map->getTileLength());
    if (!map->hasWaterAt(column, row)) return -FLT_MAX;
    return map->getHeightAt(column + row * map->getWidth()) + map->getWaterDepth(column, row, resources.get());
}

void KRClassicAIController::startAsBody()
{
    health = 0.0f;
    dead = true;
    startedAsBody = true;
    speed = 0.0f;
    turnRate = 0.0f;
    KRPackManager& packs = KRPackManager::instance();
    if (packs.getPackId(uniqueId)) packs.removeMemberDeferred(uniqueId);
    packId = -1;
    packSlot = -1;
    phase = AIPhase::DIE;
    setAnimation(config.dieAnim, false);
    animationStartTime -= static_cast<double>(animationDurationMs) / 1000.0;
}

glm::vec3 KRClassicAIController::getLookDirection() const
{
    return {lookDirection.x, 0.0f, lookDirection.y};
}

Transform KRClassicAIController::getTransform() const
{
    const float pitch = dead ? 0.0f : swimPitch;
    const glm::vec3 rotation{beta * (1.0f - swimBlend) + swimBlend * pitch, alpha + std::numbers::pi_v<float>,
                             -gamma * (1.0f - swimBlend)};
    return Transform(position, rotation, glm::vec3(1.0f));
}

glm::vec3 KRClassicAIController::getWorldVelocity() const
{
    const float factor = speed * 16.0f * config.scale;
    return {lookDirection.x * factor, 0.0f, lookDirection.y * factor};
}

glm::vec2 KRClassicAIController::getWorldPosition() const
{
    const float tile = map ? map->getTileLength() : 16.0f;
    return {std::trunc(position.x / tile), std::trunc(position.z / tile)};
}

void KRClassicAIController::reportToDebugWindow(const std::string& text) const
{
    debugWindow.addMessage(text);
}
