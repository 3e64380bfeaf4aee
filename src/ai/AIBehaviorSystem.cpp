#include "ai/AIBehaviorSystem.h"

#include "ai/ITerrainQuery.h"
#include "ai/TerrainQueryImpl.h"

#include <algorithm>
#include <cmath>

namespace ai {

namespace {

constexpr float kSteepNeighbourhoodAngle = 40.0f;
constexpr int kSteepNeighbourhoodRadius = 2;

// A distinct seed per random behaviour of one system.
enum SeedSlot : std::uint32_t { WanderSeed = 1, FleeSeed, PredatorWanderSeed, HerbivoreWanderSeed };

std::uint32_t seedFor(std::uint32_t seed, SeedSlot slot)
{
    std::seed_seq sequence{seed, static_cast<std::uint32_t>(slot)};
    std::uint32_t derived = 0;
    sequence.generate(&derived, &derived + 1);
    return derived;
}

AIBehaviorSystem::Config withHazardWaterFollowing(AIBehaviorSystem::Config config)
{
    config.hazard.avoidsWater = config.avoidsWater;
    return config;
}

} // namespace

AIBehaviorSystem::AIBehaviorSystem(std::shared_ptr<ITerrainQuery> terrain, std::uint32_t seed)
    : AIBehaviorSystem(std::move(terrain), Config{}, seed)
{
}

AIBehaviorSystem::AIBehaviorSystem(std::shared_ptr<ITerrainQuery> terrain, const Config& config, std::uint32_t seed)
    : m_config(withHazardWaterFollowing(config)),
      m_terrainQuery(std::move(terrain)),
      m_hazard(m_config.hazard),
      m_slope(m_config.slope),
      m_slide(m_config.slide),
      m_wander(m_config.wander, seedFor(seed, WanderSeed)),
      m_chase(m_config.chase),
      m_flee(m_config.flee, seedFor(seed, FleeSeed)),
      m_steering(m_config.steering)
{
    if (m_config.usePredatorWander) {
        m_predatorWander = std::make_unique<PredatorWanderBehavior>(m_config.predatorWander,
                                                                    seedFor(seed, PredatorWanderSeed));
    }
    if (m_config.useHerbivoreWander) {
        m_herbivoreWander = std::make_unique<HerbivoreWanderBehavior>(m_config.herbivoreWander,
                                                                      seedFor(seed, HerbivoreWanderSeed));
    }
    if (m_config.useCoverScan) {
        m_coverScan = std::make_unique<CoverScanBehavior>(m_config.coverScan, m_terrainQuery.get());
    }
    m_context.agent = &m_agent;
    m_context.motion = &m_motion;
    m_context.terrain = &m_terrain;
    m_context.target = &m_target;
    m_context.flags = &m_flags;
    m_context.awareness = &m_awareness;
}

void AIBehaviorSystem::updateTerrainData(float x, float z)
{
    if (!m_terrainQuery) {
        return;
    }
    int tileX = 0, tileZ = 0;
    m_terrainQuery->worldToTile(x, z, tileX, tileZ);
    if (const auto* map = dynamic_cast<const TerrainQueryImpl*>(m_terrainQuery.get())) {
        const float radius = m_config.slopeSampleRadius;
        m_terrain.slopeAngle = map->computeMultiPointSlope(x, z, radius);
        m_terrain.slideDirection = map->computeMultiPointSlidingDirection(x, z, radius);
        int found = 0;
        map->sampleHazards(x, z, m_config.hazardRadiusTiles, m_config.avoidsWater, m_terrain.hazardPosition, found,
                           m_config.hazardMinDepth);
        m_terrain.hazardFound = found == 1;
    } else {
        sampleTerrainGenerically(x, z, tileX, tileZ);
    }
    m_terrain.nearSteepSlope =
        m_terrainQuery->isNearSteepSlope(tileX, tileZ, kSteepNeighbourhoodRadius, kSteepNeighbourhoodAngle);
}

void AIBehaviorSystem::sampleTerrainGenerically(float x, float z, int tileX, int tileZ)
{
    m_terrain.slopeAngle = m_terrainQuery->getInterpolatedSlopeAngle(x, z);
    m_terrain.slideDirection = m_terrainQuery->getSlopeDirectionAt(x, z);
    m_terrain.hazardFound = m_config.avoidsWater && m_terrainQuery->isNearWater(tileX, tileZ, 2);
    if (m_terrain.hazardFound) {
        const float reach = m_config.hazardRadiusTiles * m_terrainQuery->getTileLength();
        const glm::vec3& slide = m_terrain.slideDirection;
        m_terrain.hazardPosition = glm::vec3(x - reach * slide.x, -reach * slide.y, z - reach * slide.z);
    }
}

glm::vec3 AIBehaviorSystem::evaluateBehaviors(const glm::vec3& position, const glm::vec3& forward, float speed,
                                              const glm::vec3& velocity, float deltaTime, double now,
                                              unsigned stateFlags, bool suppressed, bool jumping)
{
    buildContext(position, forward, speed, velocity, deltaTime, now, stateFlags, suppressed, jumping);
    FrameIntents intents;
    if (m_config.hazardDeflectionEnabled) {
        runIfRelevant(m_hazard, intents);
    }
    if (m_config.slopeDeflectionEnabled) {
        runIfRelevant(m_slope, intents);
    }
    if (m_config.downhillSlideEnabled) {
        runIfRelevant(m_slide, intents);
    }
    float totalWeight = 0.0f;
    glm::vec3 sum(0.0f);
    for (const MoveIntent& intent : intents.movements) {
        if (intent.mode == MoveIntent::Additive) {
            totalWeight += intent.weight;
            sum += intent.weight * intent.direction;
        }
    }
    return totalWeight > 1.0f ? sum / totalWeight : sum;
}

BehaviorContext AIBehaviorSystem::buildContext(const glm::vec3& position, const glm::vec3& forward, float speed,
                                               const glm::vec3& velocity, float deltaTime, double now,
                                               unsigned stateFlags, bool suppressed, bool jumping)
{
    fillRecords(position, forward, speed, deltaTime, now);
    fillMotion(velocity, stateFlags, suppressed, jumping);
    return m_context;
}

std::optional<TargetIntent> AIBehaviorSystem::evaluateTargetingBehaviors(
    const glm::vec3& position, const glm::vec3& forward, float speed, float deltaTime, double now, int state,
    float afraidTime, bool targetPending, const glm::vec3& currentTarget, const glm::vec3& threatPosition,
    float threatDistance, bool suppressed)
{
    fillRecords(position, forward, speed, deltaTime, now);
    m_target.threatPosition = threatPosition;
    m_target.threatDistance = threatDistance;
    m_awareness.state = state;
    m_awareness.afraidTime = afraidTime;
    m_awareness.currentTarget = currentTarget;
    m_awareness.targetPending = targetPending;
    m_awareness.fleeMode = m_config.fleeMode;
    m_flags.suppressed = suppressed;
    FrameIntents intents;
    if (m_config.fleeEnabled) {
        runIfRelevant(m_flee, intents);
    }
    if (m_config.chaseEnabled) {
        runIfRelevant(m_chase, intents);
    }
    if (m_coverScan && m_config.useCoverScan) {
        runIfRelevant(*m_coverScan, intents);
    }
    if (m_config.wanderEnabled) {
        runIfRelevant(m_wander, intents);
    }
    if (intents.targets.empty()) {
        return std::nullopt;
    }
    const TargetIntent winner = *std::max_element(
        intents.targets.begin(), intents.targets.end(),
        [](const TargetIntent& a, const TargetIntent& b) { return a.priority < b.priority; });
    if (winner.kind == TargetIntent::Release) {
        m_steering.clearTarget();
    } else {
        m_steering.setTarget(winner.position);
    }
    return winner;
}

SteeringOutput AIBehaviorSystem::evaluateSteering(const glm::vec3& position, float) const
{
    return m_steering.steer(position);
}

int AIBehaviorSystem::getDeflectionBias() const
{
    return m_slope.bias();
}

void AIBehaviorSystem::setConfig(const Config& config)
{
    m_config = withHazardWaterFollowing(config);
    m_hazard.setConfig(m_config.hazard);
    m_slope.setConfig(m_config.slope);
    m_slide.setConfig(m_config.slide);
}

void AIBehaviorSystem::setAvoidsWater(bool avoids)
{
    m_config.avoidsWater = avoids;
    m_config.hazard.avoidsWater = avoids;
    m_hazard.setConfig(m_config.hazard);
}

void AIBehaviorSystem::recordTileVisit(int tileX, int tileZ, double now)
{
    forEachRoamingBehavior([&](RoamingBehavior& b) { b.recordTileVisit(tileX, tileZ, now); });
}

void AIBehaviorSystem::setCurrentTile(int tileX, int tileZ, double now)
{
    forEachRoamingBehavior([&](RoamingBehavior& b) { b.setCurrentTile(tileX, tileZ, now); });
}

void AIBehaviorSystem::startCoverScan(const glm::vec3& origin, const glm::vec3& threatEye)
{
    if (m_coverScan) {
        m_coverScan->startScan(origin, threatEye);
    }
}

void AIBehaviorSystem::setSensoryQuery(const ISensoryQuery* sensory)
{
    if (m_predatorWander) {
        m_predatorWander->setSensoryQuery(sensory);
    }
    if (m_herbivoreWander) {
        m_herbivoreWander->setSensoryQuery(sensory);
    }
    if (m_coverScan) {
        m_coverScan->setSensoryQuery(sensory);
    }
}

void AIBehaviorSystem::fillRecords(const glm::vec3& position, const glm::vec3& forward, float speed, float deltaTime,
                                   double now)
{
    m_agent.position = position;
    m_agent.forward = forward;
    m_agent.heading = std::atan2(forward.x, forward.z);
    m_motion.speed = speed;
    m_context.deltaTime = deltaTime;
    m_context.now = now;
    m_context.terrainQuery = m_terrainQuery.get();
    m_context.weightScale = 1.0f;
    m_context.needs = nullptr;
    m_context.memory = nullptr;
    m_context.minWaterDepth = m_config.minWaterDepth;
    m_context.maxWaterDepth = m_config.maxWaterDepth;
}

void AIBehaviorSystem::fillMotion(const glm::vec3& velocity, unsigned stateFlags, bool suppressed, bool jumping)
{
    m_motion.velocity = velocity;
    m_motion.stateFlags = stateFlags;
    m_motion.jumping = jumping;
    m_flags.suppressed = suppressed;
}

void AIBehaviorSystem::runIfRelevant(IBehavior& behavior, FrameIntents& intents)
{
    if (behavior.isRelevant(m_context)) {
        behavior.evaluate(m_context, intents);
    }
}

void AIBehaviorSystem::forEachRoamingBehavior(const std::function<void(RoamingBehavior&)>& visit)
{
    visit(m_wander);
    if (m_predatorWander) {
        visit(*m_predatorWander);
    }
    if (m_herbivoreWander) {
        visit(*m_herbivoreWander);
    }
}

} // namespace ai
