// A creature's steering behaviours. On request of the creature AI it (1) samples the ground and
// blends the terrain deflections into one vector, (2) picks a destination from flee, chase,
// cover scan and wander and hands it to the steering behaviour, and (3) tells where to head for
// the current steering target. Used by one thread at a time; takes no locks.
#pragma once
#include "ai/ChaseTargetBehavior.h"
#include "ai/CoverScanBehavior.h"
#include "ai/DownhillSlideBehavior.h"
#include "ai/FleeBehavior.h"
#include "ai/HazardDeflectionBehavior.h"
#include "ai/HerbivoreWanderBehavior.h"
#include "ai/PredatorWanderBehavior.h"
#include "ai/SlopeDeflectionBehavior.h"
#include "ai/SteeringBehavior.h"
#include "ai/WanderBehavior.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace ai {

class ITerrainQuery;
class ISensoryQuery;

class AIBehaviorSystem {
public:
    struct Config {
        bool hazardDeflectionEnabled = true;
        bool slopeDeflectionEnabled = true;
        bool downhillSlideEnabled = true;
        HazardDeflectionBehavior::Config hazard;   // its avoidsWater follows avoidsWater below
        SlopeDeflectionBehavior::Config slope;
        DownhillSlideBehavior::Config slide;
        bool avoidsWater = true;
        float minWaterDepth = 0.0f;
        float maxWaterDepth = std::numeric_limits<float>::max();
        float hazardMinDepth = 8.75f;     // water is a hazard only deeper than this (when positive)
        float slopeSampleRadius = 8.0f;   // world units
        float hazardRadiusTiles = 2.0f;
        bool wanderEnabled = true;
        bool chaseEnabled = true;
        bool fleeEnabled = true;
        WanderBehavior::Config wander;
        ChaseTargetBehavior::Config chase;
        FleeBehavior::Config flee;
        SteeringBehavior::Config steering;
        bool usePredatorWander = false;
        PredatorWanderBehavior::Config predatorWander;
        bool useHerbivoreWander = false;
        HerbivoreWanderBehavior::Config herbivoreWander;
        bool useCoverScan = false;
        CoverScanBehavior::Config coverScan;
        int fleeMode = 0;
    };

    // The behaviours that draw random numbers get generators seeded from seed.
    AIBehaviorSystem(std::shared_ptr<ITerrainQuery> terrain, std::uint32_t seed);
    AIBehaviorSystem(std::shared_ptr<ITerrainQuery> terrain, const Config& config, std::uint32_t seed);

    void updateTerrainData(float x, float z);
    glm::vec3 evaluateBehaviors(const glm::vec3& position, const glm::vec3& forward, float speed,
                                const glm::vec3& velocity, float deltaTime, double now, unsigned stateFlags,
                                bool suppressed, bool jumping);
    BehaviorContext buildContext(const glm::vec3& position, const glm::vec3& forward, float speed,
                                 const glm::vec3& velocity, float deltaTime, double now, unsigned stateFlags,
                                 bool suppressed, bool jumping);
    std::optional<TargetIntent> evaluateTargetingBehaviors(const glm::vec3& position, const glm::vec3& forward,
                                                           float speed, float deltaTime, double now, int state,
                                                           float afraidTime, bool targetPending,
                                                           const glm::vec3& currentTarget,
                                                           const glm::vec3& threatPosition, float threatDistance,
                                                           bool suppressed);
    SteeringOutput evaluateSteering(const glm::vec3& position, float unused = 0.0f) const;
    int getDeflectionBias() const;

    void setConfig(const Config& config);
    void setHazardDeflectionEnabled(bool enabled) { m_config.hazardDeflectionEnabled = enabled; }
    void setSlopeDeflectionEnabled(bool enabled) { m_config.slopeDeflectionEnabled = enabled; }
    void setDownhillSlideEnabled(bool enabled) { m_config.downhillSlideEnabled = enabled; }
    void setAvoidsWater(bool avoids);
    void recordTileVisit(int tileX, int tileZ, double now);
    void setCurrentTile(int tileX, int tileZ, double now);
    void startCoverScan(const glm::vec3& origin, const glm::vec3& threatEye);

    // The owner's sensory query, handed on to the two wander behaviours and the cover scan.
    void setSensoryQuery(const ISensoryQuery* sensory);
    const Config& config() const { return m_config; }
    const TerrainSnapshot& terrainSnapshot() const { return m_terrain; }
    // The behaviours the owner drives itself; null when not switched on at construction.
    PredatorWanderBehavior* predatorWander() { return m_predatorWander.get(); }
    HerbivoreWanderBehavior* herbivoreWander() { return m_herbivoreWander.get(); }
    CoverScanBehavior* coverScan() { return m_coverScan.get(); }
    const CoverScanBehavior* coverScan() const { return m_coverScan.get(); }
    SteeringBehavior& steering() { return m_steering; }

private:
    void fillRecords(const glm::vec3& position, const glm::vec3& forward, float speed, float deltaTime, double now);
    void fillMotion(const glm::vec3& velocity, unsigned stateFlags, bool suppressed, bool jumping);
    void sampleTerrainGenerically(float x, float z, int tileX, int tileZ);
    void runIfRelevant(IBehavior& behavior, FrameIntents& intents);
    void forEachRoamingBehavior(const std::function<void(RoamingBehavior&)>& visit);

    Config m_config;
    std::shared_ptr<ITerrainQuery> m_terrainQuery;
    HazardDeflectionBehavior m_hazard;
    SlopeDeflectionBehavior m_slope;
    DownhillSlideBehavior m_slide;
    WanderBehavior m_wander;
    ChaseTargetBehavior m_chase;
    FleeBehavior m_flee;
    SteeringBehavior m_steering;
    std::unique_ptr<PredatorWanderBehavior> m_predatorWander;
    std::unique_ptr<HerbivoreWanderBehavior> m_herbivoreWander;
    std::unique_ptr<CoverScanBehavior> m_coverScan;

    AgentState m_agent;
    MotionState m_motion;
    TerrainSnapshot m_terrain;
    TargetInfo m_target;
    BehaviorFlags m_flags;
    Awareness m_awareness;
    BehaviorContext m_context;
};

} // namespace ai
