// A classic creature: one instance per live creature, made on the main thread from its record and
// its legacy model, advanced once a frame on an AI worker by Process, drawn on the main thread.
// Its fields are grouped by concern; the operations of each concern live in their own source file
// (construction and set-up, the frame driver, clips, and the behaviour steps).
#pragma once
#include "ai/BehaviorType.h"
#include "ai/ClassicAIConfig.h"
#include "ai/KRAIDebugWindow.h"
#include "ai/KRCreatureAudio.h"
#include "ai/KRCreatureRandom.h"
#include "ai/KRCreatureStageCounters.h"
#include "ai/KRCreatureTimeOfDay.h"
#include "ai/KRGeometryTemplateCache.h"
#include "player/core/Transform.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

class AudioAlertManager;
class KRAIProximityGrid;
class KRAIRenderBackend;
class KRChaseRouteMaps;
class KREngagementSnapshot;
class KRGeometry;
class KRLightSense;
class KRNavData;
class KRPathfindingService;
class KRPhysicsWorld;
class KRStructureFootprint;
class KRTrailMap;
class LocalAudioManager;
class V2CarFile;
class V2MapFile;
class V2MapRscFile;
namespace ai {
class AIBehaviorSystem;
class ISensoryQuery;
class ITerrainQuery;
} // namespace ai

enum class AIState : std::int32_t { PASSIVE = 0, ACTIVE = 1, DETECT_TRIGGER = 2, DAMAGE_ABORT = 5 };

enum class AIPhase : std::int32_t {
    RUN = 0, WALK, SLIDE, SWIM, JUMP, DIE, EAT, SLEEP, IDLE, DETECT_SIGHT,
    DETECT_SMELL, ROAR, FLY_UP, FLY_DOWN, FALL, TAKEOFF, LANDING, LANDED, AFLOAT, STUNNED,
};

class KRClassicAIController {
public:
    // ---- class-wide, set by the entry point or its wiring, never owned by a creature ----
    static std::atomic<std::uint64_t> s_nextUniqueID;
    static KRPathfindingService* s_pathfindingService;   // null outside a session
    static KRTrailMap* s_trailMap;
    static const KRStructureFootprint* s_structure;
    static KRGeometryTemplateCache s_geoTemplateCache;   // main thread only
    // Microsecond sums of the frame steps, read and reset by the creature stage each frame.
    static KRCreatureStageCounters s_profile;

    // Builds the creature from its merged record. A record key of the wrong JSON type throws
    // KRConfigTypeError naming the creature and the key's path. The model may be empty.
    KRClassicAIController(nlohmann::json record, std::shared_ptr<LocalAudioManager> sharedAudio,
                          std::shared_ptr<V2CarFile> model, std::shared_ptr<V2MapFile> map,
                          std::shared_ptr<V2MapRscFile> resources);
    ~KRClassicAIController();
    KRClassicAIController(const KRClassicAIController&) = delete;
    KRClassicAIController& operator=(const KRClassicAIController&) = delete;

    // ---- set-up by the spawners, in this order ----
    void setPosition(const glm::vec3& place);
    // Also names the geometry's model, which keys its shared animation data.
    void setModelFile(const std::string& file);
    void setSpawnName(const std::string& name) { spawnName = name; }
    void setDormancyEligible(bool eligible) { dormancyEligible = eligible; }
    void setKindIndex(std::int32_t index) { kindIndex = index; }
    // Gives the creature its hit zones and body blocker in the world (null: none).
    void initializeCollision(KRPhysicsWorld* world);
    void setAudioAlertManager(std::shared_ptr<AudioAlertManager> manager);
    // The spawner's time of day; each change is followed by applyTimeOfDay.
    void setTimeOfDayFlags(bool night, bool dawn);
    void applyTimeOfDay();
    // Each clamped to -2..2. A living creature with health to lose takes max(aggression, 1) times
    // its configured maximum health, its health scaled alike.
    void setDifficultyModifiers(float sensitivity, float aggression);
    // Draws the creature through the back end in place of its legacy model; replaces any earlier.
    void setRenderBackend(std::unique_ptr<KRAIRenderBackend> backend);
    void setMaxSpawnDistance(float distance);
    void setYaw(float radians);

    // One body that creatures can perceive, rebuilt by the frame each frame.
    struct PlayerInfo {
        std::uint8_t id = 0;
        glm::vec3 position{0.0f};   // feet, world units
        bool unreachable = false;   // stands where creatures cannot follow
        bool ignored = false;       // dead, spawn-protected, playing a creature or hidden by equipment
        bool alive = true;
        bool isHunter = false;      // a computer-controlled hunter
        float speed = 0.0f;
        float smellReduction = 0.0f;
        float visibilityReduction = 0.0f;
        bool eliminatesStationaryDetection = false;
        bool crouched = false;
        float coverFactor = 0.0f;
        float eyeHeight = 0.0f;     // above the feet
        float health = -1.0f;       // -1: unknown
    };
    // A player that the engagement director may let engage creatures.
    struct EngagementPlayer {
        std::uint8_t id = 0;
        glm::vec3 position{0.0f};
        bool alive = false;
        float health = 0.0f;
        bool operator==(const EngagementPlayer&) const = default;
    };
    // The players that are neither hunters nor ignored, in order.
    static std::vector<EngagementPlayer> engagementPlayers(const std::vector<PlayerInfo>& players);

    // ---- what the frame hands each creature before its step ----
    // The wind's heading (radians) and strength, clamped to 0..1.
    void setWindState(float angle, float strength);
    // The frame's proximity grid and this creature's entry in it (its index in the frame's list).
    void setProximityGrid(const KRAIProximityGrid* grid, std::int32_t entryId);
    void setEngagement(const KREngagementSnapshot* snapshot) { engagement = snapshot; }
    // Takes the walkable-surface snapshot and detour of the hunter it attends to.
    void refreshChaseRoutes(const KRChaseRouteMaps& routes);
    void senseLight(const KRLightSense& light, double now);
    void updateAllPlayerPositions(const std::vector<PlayerInfo>& players, double now);

    // ---- frame driver ----
    void Process(double now, double dt);
    bool shouldRunExpensiveUpdate() const;
    // Moves the hit zones and the body blocker to the animated pose.
    void updateCollisionTransform();
    float getCrossAIDetectionScale() const;
    // The per-frame behaviour of an archetype; values outside the table run the predator's.
    using ArchetypeStep = void (KRClassicAIController::*)(double now, double dt, float dtMs);
    static ArchetypeStep archetypeStepFor(BehaviorType type);

    // ---- clips ----
    void setAnimation(const std::string& name, bool loop);
    std::string getPhaseAnimation();
    std::string selectRandomIdleAnim(bool agitated);
    std::string selectDetectAnim(bool bySmell);
    bool hasDetectClip() const;
    bool hasClip(const std::string& name) const;
    // Whether the eat clip of the current kill loops: not with "eatAnimOnce"; always without a
    // chosen kill type; else only for a kill type that is fed on.
    bool loopsKillClip() const;

    // ---- voices ----
    // Set while the creature is updated on an AI worker: its sounds then wait for the main thread.
    void setDeferAudio(bool defer) { audio.setDeferAudio(defer); }
    // Plays a prepared source after its travel time to the listener (queued while deferred).
    void playAudioDeferred(const std::shared_ptr<KRAudioSource>& source);
    // The current clip's voice for this frame, heard by a listener at those tiles (x, z). Main thread.
    void updateAudio(double time, const glm::vec2& listenerTiles);

    // ---- queries ----
    glm::vec3 getLookDirection() const;
    // The body's placement: heading turned half round, pitch blended toward the swim pitch,
    // roll fading out while swimming.
    Transform getTransform() const;
    glm::vec3 getWorldVelocity() const;
    // Where a flyer comes to rest at (x, z): afloat on water deep enough for a water perch when
    // its perch tuning lands on water with a clip for it, else on the ground.
    float flyerRestHeight(float x, float z) const;
    glm::vec2 getWorldPosition() const;
    const ClassicAIConfig& getConfig() const { return config; }
    std::uint64_t getUniqueId() const { return uniqueId; }
    const std::shared_ptr<KRGeometry>& getGeometry() const { return geometry; }
    const KRAIRenderBackend* getRenderBackend() const { return renderBackend.get(); }
    // The steering's view of the creature's map and resources.
    const std::shared_ptr<ai::ITerrainQuery>& getTerrainQuery() const { return terrainQuery; }
    const std::shared_ptr<ai::ISensoryQuery>& getSensoryQuery() const { return sensoryQuery; }
    // The creature's steering behaviours over those queries.
    ai::AIBehaviorSystem* getBehaviorSystem() const { return behaviorSystem.get(); }
    // The model's armour greys and face colours for the record's images; null without them.
    const std::shared_ptr<const std::vector<float>>& getArmorGreys() const { return armorGreys; }
    const std::shared_ptr<const std::vector<std::uint32_t>>& getFaceColours() const { return faceColours; }

    // ---- identity ----
    std::uint64_t uniqueId = 0;
    std::string spawnName;
    std::string modelFile;
    std::int32_t kindIndex = -1;
    ClassicAIConfig config;
    BehaviorType behaviorType = BehaviorType::AGGRESSIVE_PREDATOR;
    float idJitter = 0.0f;
    float idJitterUnit = 0.0f;   // idJitter + 0.5

    // ---- placement and motion ----
    glm::vec3 position{0.0f};
    float alpha = 0.0f;
    float tgalpha = 0.0f;
    glm::vec2 lookDirection{0.0f, 1.0f};   // sin alpha, cos alpha
    float beta = 0.0f;
    float gamma = 0.0f;
    float speed = 0.0f;
    float turnRate = 0.0f;
    float bodyBend = 0.0f;
    float swimBlend = 0.0f;
    float swimPitch = 0.0f;
    bool placedInWater = false;
    bool inDeepWater = false;

    // ---- behaviour state ----
    AIState state = AIState::PASSIVE;
    AIPhase phase = AIPhase::WALK;
    std::int32_t afraidTimeMs = 0;
    glm::vec3 targetPlace{0.0f};
    glm::vec3 routeGoal{0.0f};
    glm::vec3 routeWaypoint{0.0f};
    bool routingViaWaypoint = false;
    std::int32_t blockedChecks = 0;

    // ---- life ----
    float health = 100.0f;
    float maxHealth = 100.0f;
    bool dead = false;
    bool despawnRequested = false;
    bool takenByShip = false;
    bool carried = false;   // by a hunter or the trophy ship
    bool dormant = false;
    bool dormancyEligible = false;
    bool modelHasMortalParts = false;
    bool tranquilized = false;    // killed by a tranquiliser or a knock-out: sleeps instead
    bool knockOutKill = false;    // died from a knock-out blow
    bool ragdollDriven = false;   // the ragdoll service moves the body
    bool ragdollResting = false;  // ... and reports it at rest

    // ---- ground contact ----
    // A place where the model touches the ground, in model units from its origin.
    struct ContactProbe {
        float x = 0.0f;
        float z = 0.0f;
        float weight = 0.0f;
        float radius = 0.0f;
    };
    std::vector<ContactProbe> contactProbes;
    bool contactProbesBuilt = false;   // derived once, even when none were found
    glm::vec3 slideVelocity{0.0f};     // world units a second of a slide down steep ground

    // ---- players and threats ----
    glm::vec3 playerPosition{0.0f};
    glm::vec3 threatPosition{0.0f};
    std::uint8_t targetPlayerId = 0;
    float nearestPlayerTiles = 1000.0f;
    float nearestPlayerDistanceSq = 3.402823466e38f;

    // ---- difficulty ----
    float aiSensitivity = 1.0f;
    float aiAggression = 1.0f;
    float baseMaxHealth = 100.0f;   // the configured maximum, before the difficulty

    // ---- the frame's inputs ----
    bool processedThisFrame = false;   // set by the frame's task, cleared after all tasks
    float windAngle = 0.0f;
    float windStrength = 0.0f;
    const KRAIProximityGrid* proximityGrid = nullptr;
    std::int32_t proximityEntryId = -1;
    const KREngagementSnapshot* engagement = nullptr;

    // ---- time keeping ----
    std::uint32_t frameCounter = 0;
    double spawnTime = 0.0;
    double lastProcessTime = 0.0;
    double lastProximityReactionTime = 0.0;
    double lastPathRoutingTime = 0.0;
    double stunEndTime = 0.0;   // 0: not stunned

    // ---- clips ----
    std::string currentAnimation;
    double animationStartTime = 0.0;
    std::int32_t animationDurationMs = 0;
    bool animationLooping = true;
    float animationFrameTime = 0.0f;
    float clipTimer = 0.0f;
    std::string phaseClip;
    std::string lastVoicedClip;
    double lastVoicedTime = 0.0;

    // ---- behaviour flags the later steps keep ----
    bool feeding = false;
    bool inFog = false;
    bool afraid = false;
    bool takedownKill = false;
    std::int32_t killTypeIndex = -1;
    std::int32_t noWayCount = 0;
    bool escaping = false;
    bool avoiding = false;
    std::int32_t packId = -1;
    std::int32_t packSlot = -1;

private:
    // Construction steps.
    void loadRecord(nlohmann::json& record);
    void keepSurfaceTables();
    void noteMortalParts();
    void buildGeometry();
    // The configuration's walk clip when the model has it, else the model's first clip.
    std::string startClipName() const;
    void chooseStartClip();
    void placeGeometryInstance();
    void chooseInitialHeading();
    void buildBehaviorSystem();
    void startAsBody();

    // Frame driver steps.
    bool leaveAtMapEdge();
    void settleOnBuildingFloor();
    void runDeadBodyStep(double now, double dt);
    bool fallAsBody(double now, double dt, float dtMs);
    bool perchBody();
    void settleBody(double dt);
    void stampDragMarks();
    void sleepWhenTranquilised(double now);
    void holdBodyClip();
    void runLivingStep(double now, double dt);
    void AnimateCharacter(double now, double dt);
    void updateDeepWater();
    bool holdStun(double now, double dt, float dtMs);
    void giveUpOnLandThreat();
    void runBehaviour(double now, double dt, float dtMs);
    bool mayScavenge(double now) const;
    void reportToDebugWindow(const std::string& text) const;
    float groundHeightAt(float x, float z) const;
    // The water surface over the tile at (x, z); the lowest float where there is no water.
    float waterSurfaceAt(float x, float z) const;

    // Clip helpers.
    std::string orElse(const std::string& first, const std::string& second) const;
    std::string selectRandomFromList(const std::vector<std::string>& list);
    const std::vector<std::string>& timeOfDayIdleAnims() const;
    void logClipChange(const std::string& name) const;
    void reportMissingClip(const std::string& name) const;
    bool limpsInFog(const std::string& name) const;
    void voiceEatClip(const std::string& name);
    // A swimmer out of the water, or a creature in the water without its swim clip, makes no sound.
    bool voiceMuted() const;

    // Steps of the behaviours and senses, filled as each concern is completed; they do nothing yet.
    void updateNeeds(double dt);
    void updateProximitySnapshot(double now);
    void ThinkAudioAlerts(double now);
    void followPack();
    void holdFeeding(double now, double dt);
    void holdStunned(double dt, float dtMs);
    void checkSlopeEscapeAndStall(double now);
    void updatePathRouting(double now);
    void reactToProximity(double now);
    void suppressZigzagAndNavigateChannels(double now);
    void holdLandingRetreat(double now);
    void AnimateScavenger(double now, double dt, float dtMs);
    void leaveCarcass();
    void AnimatePredator(double now, double dt, float dtMs);
    void AnimateApexPredator(double now, double dt, float dtMs);
    void AnimateDefensiveCharger(double now, double dt, float dtMs);
    void AnimateHerbivore(double now, double dt, float dtMs);
    void AnimateFlying(double now, double dt, float dtMs);
    void updateEngagementRequest();
    void applyMortalFogPanic(double now, double dt);
    void applyPoisonImpairment(double now);
    void reportPackLeadership(double now);
    void SetNewTargetPlace(float range);
    void updateDebugWindow();
    void AnimateSinkingDead(double now, double dt, float dtMs);
    void AnimateFlyingDead(double now, double dt, float dtMs);
    void ProcessMovement(double dt, float dtMs);
    void latchSlideImpacts();
    void applyTerrainSliding(double dt);
    void enforceWaterBoundary(const glm::vec3& before);
    void computeGroundContactProbes();

    // ---- collaborators, in this order ----
    std::shared_ptr<LocalAudioManager> audioManager;
    std::shared_ptr<V2CarFile> model;
    std::shared_ptr<V2MapFile> map;
    std::shared_ptr<V2MapRscFile> resources;
    KRCreatureAudio audio;
    std::shared_ptr<KRNavData> navData;
    std::shared_ptr<KRGeometry> geometry;
    std::unique_ptr<KRAIRenderBackend> renderBackend;
    std::shared_ptr<AudioAlertManager> audioAlerts;
    std::shared_ptr<ai::ITerrainQuery> terrainQuery;
    std::shared_ptr<ai::ISensoryQuery> sensoryQuery;
    std::unique_ptr<ai::AIBehaviorSystem> behaviorSystem;
    std::shared_ptr<const std::vector<float>> armorGreys;
    std::shared_ptr<const std::vector<std::uint32_t>> faceColours;
    KRAIDebugWindow::Link debugWindow;

    // ---- record-side state ----
    KRCreatureRandom random;
    KRCreatureTimeOfDay timeOfDay;
    bool chaseMaxDistExplicit = false;
    bool leavingCarcass = false;
    bool hasScavengeOrder = false;
    bool onSortie = false;
};
