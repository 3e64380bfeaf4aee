// A classic creature: one instance per live creature, made on the main thread from its record and
// its legacy model, advanced once a frame on an AI worker by Process, drawn on the main thread.
// Its fields are grouped by concern; the operations of each concern live in their own source file
// (construction and set-up, the frame driver, clips, needs and the proximity snapshot, target
// choice and tilt, the movement step, the position step and its walk debugging, ground and
// sliding, placement tests, hazards, escapes, ground contacts, the body and its collision, points
// on the posed body, and the behaviour steps).
#pragma once
#include "ai/BehaviorType.h"
#include "ai/ClassicAIConfig.h"
#include "ai/KRAIDebugWindow.h"
#include "ai/KRAttackRun.h"
#include "ai/KRCreatureAudio.h"
#include "ai/KRCreatureContact.h"
#include "ai/KRCreatureRandom.h"
#include "ai/KRCreatureStageCounters.h"
#include "ai/KRCreatureTimeOfDay.h"
#include "ai/KRChaseRouteMaps.h"
#include "ai/KRGaitContactTracker.h"
#include "ai/KRLongWayRound.h"
#include "ai/KRPathfindingService.h"
#include "ai/KRWalkableSurfaceSnapshot.h"
#include "ai/KRGeometryTemplateCache.h"
#include "ai/KREngagementRequest.h"
#include "ai/KRHoldPattern.h"
#include "ai/KRFleeRoutePlanner.h"
#include "ai/KRFlyerSortie.h"
#include "ai/KRShotPanic.h"
#include "world/core/BulletImpactSlot.h"
#include "scripting/AIScriptEvent.h"
#include "scripting/PackScriptRecords.h"
#include "player/core/Transform.h"

#include "world/KRWorldObjectCollision.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <deque>
#include <mutex>
#include <unordered_map>

class AudioAlertManager;
struct AudioAlert;
class KRAIHitZoneManager;
class KRSenseOcclusion;
class KRAIProximityGrid;
class KRAIRenderBackend;
enum class CreatureVoice;
class KRChaseRouteMaps;
class KRDetourField;
class KREngagementSnapshot;
class KRFoliageSpreadService;
class KRFootprintShapes;
class KRGaitTable;
class KRGeometry;
class KRLandingClearance;
class KRLightSense;
class KRNavData;
class KRPathfindingService;
class KRPhysicsWorld;
class KRStructureFootprint;
class KRTrailMap;
enum class TrailStampType : std::int32_t;
class LocalAudioManager;
class V2CarFile;
class V2MapFile;
class V2MapRscFile;
struct Vertex;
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
    // Sets each player's cover from the map's leafy objects and the spread foliage (each may be
    // missing). Main thread, while the frame's list is built.
    static void measurePlayerCover(std::vector<PlayerInfo>& players, const V2MapFile* map,
                                   const V2MapRscFile* resources, const KRFoliageSpreadService* foliage);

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

    // ---- movement over the map, called by the behaviours once a frame ----
    // Turns alpha toward tgalpha (kept while hold is set) and bends the body into the turn.
    void ProcessRotation(double dt, float dtMs, bool hold);
    // Drives the creature at the speed of its phase for the frame, then settles its height, tilt,
    // slide and swim depth.
    void ProcessMovement(double dt, float dtMs);
    // Tries one horizontal step; the outcome is in position, speed, noWayCount and blockReason.
    void MoveCharacter(float dx, float dz, double dt);
    // One fall step toward groundY.
    void stepFall(float groundY, double dt);
    bool mayFall() const;
    // The speed factor of ground that steep: alongDownhill is the heading's share of the downhill
    // direction (-1 climbing straight up, 1 straight down).
    static float slopeSpeedFactor(const ClassicAIConfig& tuning, float slopeDeg, float alongDownhill);
    // Picks the next wander target within range (world units) of the creature.
    void SetNewTargetPlace(float range);
    // Turns tgalpha toward the best way out within that many tiles (3 when not positive).
    void LookForAWay(float searchTiles);

    // ---- ground ----
    struct Ground {
        enum Status : std::int32_t { Terrain = 0, Surface = 1, Refused = 2 };
        Status status = Terrain;
        float height = 0.0f;
    };
    Ground resolveGround(float x, float z) const;
    float GetLandH(float x, float z) const { return resolveGround(x, z).height; }
    // The water surface over the tile at (x, z); the ground height where there is no water.
    float GetLandUpH(float x, float z) const;
    float computeMultiPointSlope(float x, float z);
    glm::vec3 computeMultiPointSlidingDirection(float x, float z) const;
    glm::vec3 computeSlidingDirection(float tileX, float tileZ) const;
    void applyTerrainSliding(double dt);
    // Turns this frame's hunter contacts of a heavy sliding body into impacts.
    void latchSlideImpacts();
    void enforceWaterBoundary(const glm::vec3& before);
    bool isInWater(const glm::vec3& point, float margin) const;
    bool swimmerCanRoamTo(const glm::vec3& point) const;

    // ---- placement ----
    bool CheckPlaceCollisionExcludingObjects(const glm::vec3& place, bool escapingTest, bool strict);
    bool CheckPlaceCollision(const glm::vec3& place, bool escapingTest, bool strict);
    WorldObjectHit checkObjectCollisionDetailed(const glm::vec3& place, float radius, float groundHeight) const;
    bool checkObjectCollision(const glm::vec3& place, float radius) const;
    bool isPathClear(const glm::vec3& from, const glm::vec3& to, int maxSteps);
    int CheckPossiblePath(const glm::vec3& from, float heading, float distance);
    glm::vec3 findIntermediateWaypoint(const glm::vec3& from, const glm::vec3& to);
    float getExplorationScore(const glm::vec3& place, double now) const;
    void updateTileTracking(double now);
    float surfaceStepUp() const;
    float hopStep() const;
    float objectStepOver() const;
    float pushThroughTrunkRadius() const;
    bool canHop() const;
    bool canClimb() const;
    bool mayClimbObjects() const;
    bool shouldIgnoreStaticObjectTileBlocking() const;
    bool keepsClearOfLandings() const;
    bool inLandingKeepOut(const glm::vec3& place) const;

    // ---- hazards ----
    bool isNearMappedDangerFog(int tileX, int tileZ, int radius) const;
    bool isNearWaterEdge(int tileX, int tileZ, int radius) const;
    bool isNearSteepSlope(int tileX, int tileZ, int radius) const;
    void updateHazardCache(int tileX, int tileZ);
    int fogAvoidanceBuffer() const;
    void recordPain(const glm::vec3& place, double now);
    float rememberedPainCost(const glm::vec3& place, double now) const;
    float routeAvoidanceCost(const glm::vec3& place, double now) const;
    glm::vec3 chooseFogEscapeDirection(double now) const;
    glm::vec3 computeHazardDeflectionDirection(int& found) const;

    // ---- ground contacts ----
    void computeGroundContactProbes();
    struct Orientation {
        float pitch = 0.0f, roll = 0.0f, height = 0.0f;
    };
    Orientation computeContactBasedOrientation(float yaw) const;
    bool hasGroundContact() const;
    float getContactIntensity() const;
    // The matrix the animated feet are placed with: the body's placement at the model's scale.
    glm::mat4 buildContactTransform() const;
    // Sets the current pose's feet on the ground through the gait tracker (cleared when the
    // model has no gait table) and returns the tracker.
    const KRGaitContactTracker& updateAnimatedContacts();
    // The model's footprint shapes and gait table; null without a model or table.
    const KRFootprintShapes* getFootprintShapes() const;
    const KRGaitTable* gaitTable();
    // The body's height in world units: measured, else the rest pose's, 0 without a geometry.
    float modelHeightWorld() const;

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
    // The debug overlay's state label: name and pack role, then state, speed and health, the escape,
    // detour and routing counters, and the distance to the player in tiles, a group a line.
    std::string buildDebugOverlayString() const;
    // Hands the creature's way-finding state to its AI debug window, when it has one.
    void updateDebugWindow();
    const std::shared_ptr<KRGeometry>& getGeometry() const { return geometry; }
    const std::shared_ptr<V2CarFile>& getModel() const { return model; }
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
    std::uint8_t densityCategory = 0;   // the density meter category it counts against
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
    bool startedAsBody = false;   // began as a dead body rather than dying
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
    float footprintStride = 0.0f;      // world units walked since the last footprints
    bool contactHeightInUse = false;   // the contact plane gives the body height near a player
    float contactHeight = 0.0f;
    KRGaitContactTracker gaitTracker;
    std::vector<std::uint8_t> contactDown;   // per animated contact: down at the last footprints
    std::int32_t contactFrame = -1;          // the clip frame those footprints were made on
    // Ground heights around the body and the tilt targets, kept with the "DEBUG" switch on.
    struct TiltSamples {
        float front = 0.0f, back = 0.0f, left = 0.0f, right = 0.0f;
        float pitchTarget = 0.0f, rollTarget = 0.0f;
    } tiltSamples;

    // ---- movement (the frame's step over the map) ----
    std::int32_t slideMomentum = 0;        // skid, hundredths of a speed unit
    glm::vec2 slideDirection{0.0f};
    float groundSlopeDeg = 0.0f;
    double slopeStallStart = 0.0;
    double progressCheckStart = 0.0;
    glm::vec3 progressCheckPos{0.0f};
    double chaseProgressTime = 0.0;
    float chaseProgressDistance = 0.0f;
    glm::vec3 chaseProgressPos{0.0f};
    glm::vec2 shoveVelocity{0.0f};         // world units a second
    bool nudging = false;
    float fallSpeed = 0.0f;
    bool falling = false;
    bool onSurface = false;
    std::int32_t surfaceLayer = 0;
    std::int32_t surfaceHoldFrames = 0;
    std::int32_t surfaceBlockedFrames = 0;
    enum BlockReason : std::int32_t { Moved = 0, BlockedByStructure = 1, BlockedByPlacement = 2, BlockedByObject = 3 };
    std::int32_t blockReason = Moved;
    bool objectTestSkipped = false;
    double trackLogTimer = 0.0, breachLogTimer = 0.0, wallLogTimer = 0.0;   // seconds since the last debug line
    float blockerHeight = 0.0f;
    // Body dimensions, measured once from the model.
    struct BodyDimensions {
        float width = 0.0f, length = 0.0f, centreOffset = 0.0f, height = 0.0f, wadeDepth = 0.0f;
        float bottom = 0.0f, topHeight = 0.0f, waterline = 0.0f, radius = 0.0f;
        bool known = false;
    } body;
    // The swim depth a swimmer steers toward.
    float depthTarget = 0.0f;
    bool depthTargetSet = false;
    bool depthTargetReset = false;
    float chaseDepth = 0.0f;
    bool chaseDepthActive = false;
    glm::vec3 lastSwimPos{0.0f};
    bool lastSwimPosValid = false;
    float swimDepthPreference = 0.5f;
    // Ground sliding.
    std::int32_t deflectionBias = 0;
    double deflectionBiasTime = 0.0;
    std::int32_t slopeCacheTileX = -1, slopeCacheTileZ = -1;
    float slopeCacheValue = 0.0f;
    // A hunter a heavy sliding body may knock over, handed in each frame.
    struct HunterBody {
        std::uint8_t id = 0;
        glm::vec3 position{0.0f};   // eyes
        float eyeHeight = 0.0f;
        bool alive = true;
        bool excluded = false;
    };
    std::vector<HunterBody> hunterBodies;
    std::vector<std::uint8_t> slideLatched;
    struct SlideImpact {
        std::uint8_t playerId = 0;
        float strength = 0.0f;   // share of a full health bar
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    std::vector<SlideImpact> slideImpacts;

    // ---- where the creature has been ----
    std::int32_t tileX = -1, tileZ = -1;
    double tileEnterTime = 0.0;
    struct TileVisit {
        std::int32_t x = -1, z = -1;
        double leftAt = 0.0;
    };
    std::array<TileVisit, 16> tileHistory{};
    std::int32_t tileHistoryNext = 0;

    // ---- hazards ----
    struct PainEntry {
        glm::vec3 position{0.0f};
        double time = -1000.0;
    };
    std::array<PainEntry, 6> painMemory{};
    std::int32_t painMemoryNext = 0;
    double lastPainRecordTime = -1000.0;
    bool hazardCacheValid = false;
    std::int32_t hazardCacheTileX = -1, hazardCacheTileZ = -1;
    bool steepNearby = false;

    // ---- escapes ----
    float escapeHeading = 0.0f;
    glm::vec3 escapeOrigin{0.0f};
    std::int32_t escapeLevel = 0;
    float escapeCommitSeconds = 0.5f;
    float escapeSearchTiles = 0.0f;
    double lastEscalationTime = 0.0;
    std::uint64_t escapeRequestId = 0;
    std::int32_t zigzagBlockCount = 0;
    double zigzagWindowStart = 0.0;
    bool zigzagApplied = false;
    bool zigzagSuppressed = false;
    double zigzagSuppressStart = 0.0;
    float zigzagSuppressDuration = 0.0f;
    glm::vec3 detourWaypoint{0.0f};
    double detourStartTime = 0.0;
    glm::vec3 detourObstacle{0.0f};
    float detourObstacleRadius = 0.0f;
    std::int32_t detourSide = 0;
    std::int32_t detourRepeatCount = 0;
    double lastDetourEndTime = 0.0;
    glm::vec2 lastDetourObstacle{0.0f};

    // ---- players and threats ----
    glm::vec3 playerPosition{0.0f};
    glm::vec3 threatPosition{0.0f};
    std::uint8_t targetPlayerId = 0;
    float nearestPlayerTiles = 1000.0f;
    float nearestPlayerDistanceSq = 3.402823466e38f;
    std::vector<PlayerInfo> players;        // the last list handed in, after filtering
    std::vector<PlayerInfo> slidePlayers;   // kept for a heavy dead body's slide impacts
    double playerUpdateTime = 0.0;
    float playerSpeed = 0.0f;
    float smellReduction = 0.0f;
    float visibilityReduction = 0.0f;
    bool eliminatesStationaryDetection = false;
    bool playerCrouched = false;
    float playerCover = 0.0f;
    float playerEyeHeight = 0.0f;
    // The player speed at which sight's motion factor reaches 1: the alerts' running speed.
    static constexpr float kReferenceSpeed = 5.0f;
    float referenceSpeed = kReferenceSpeed;
    float cachedVisibility = 0.0f;
    float cachedSmell = 0.0f;
    double lastDetectionTime = 0.0;
    float lastSmellIntensity = 0.0f;
    double exposureSeconds = 0.0;
    double exposureStamp = 0.0;   // 0: not yet stamped
    bool smellDetected = false;
    bool senseLatch = false;
    double lastSenseTime = 0.0;
    double lastSenseEventTime = 0.0;
    std::string lastSenseName;
    bool missionDriven = false;   // hunts on sight
    bool alliedToHunters = false; // perceives only computer-controlled hunters
    bool fleeHold = false;
    bool playerGone = false;
    // What the creature heard, smelled and saw lit.
    std::vector<std::uint64_t> heardAlerts;   // sorted ids of alerts already reacted to
    float lightLevel = 0.0f;
    bool lit = false;
    float lightJitter = 0.0f;
    glm::vec3 lightLurePosition{0.0f};
    double lightLureUntil = 0.0;
    KRShotPanic shotPanic;
    // The current flight.
    glm::vec3 fleeDirection{0.0f};
    double fleeAimTime = 0.0;
    glm::vec2 fleeAimOrigin{0.0f};
    // Hits and death.
    std::uint8_t lastShooterId = 0;
    bool lastHitTranquilizer = false;
    bool mortalKill = false;
    bool notTrophyEligible = false;
    bool knockedOut = false;
    glm::vec3 ragdollHitPoint{0.0f}, ragdollHitDirection{0.0f}, ragdollVelocity{0.0f};
    double stunImmuneUntil = 0.0;
    std::uint32_t dazeRandomState = 0;
    std::uint8_t eatenPlayerId = 255;   // the player being fed on, 255: none
    std::int32_t sortieState = 0;       // 3: carrying a hunter
    std::uint8_t sortieHunterId = 255;
    bool packScripted = false;          // a pack script steers this creature
    bool hitDetailLogging = false;      // the "[AI Hit] " lines of the configuration's log section
    bool debugLabel = false;            // the debug overlay shows the state label over the creature
    // Events for the client scripts and the pack script, drained on the main thread.
    std::vector<scripting::AIScriptEvent> scriptEvents;
    std::vector<scripting::PackEvent> packEvents;
    bool scriptEventsOverflowSaid = false;
    bool packEventsOverflowSaid = false;
    // The body in the physics world.
    std::unique_ptr<KRAIHitZoneManager> hitZones;
    KRPhysicsWorld* physicsWorld = nullptr;
    std::uint32_t blockerId = 0;
    bool blockerActive = false;
    float blockerHalfHeight = 1.0f;
    const KRGeometry* blockerGeometry = nullptr;
    bool blockerWiderThanLong = false;
    float bodyCentreOffset = 0.0f;
    float bodyTopHeight = 0.0f;
    // Points on the posed body, each found once: the snout vertex (kSnoutUnsearched until searched,
    // -1 none) and the carry anchor's bone (kAnchorUnresolved until resolved, -1 none) with the
    // anchor in that bone's model space.
    static constexpr std::int32_t kSnoutUnsearched = 0x7fffffff;
    static constexpr std::int32_t kAnchorUnresolved = -2;
    mutable std::int32_t snoutVertex = kSnoutUnsearched;
    mutable std::int32_t anchorBone = kAnchorUnresolved;
    mutable glm::vec3 anchorLocal{0.0f};

    // ---- senses: players, sight and smell ----
    // Structures that hide hunters from the senses (null: none). Set while no creature runs.
    static const KRSenseOcclusion* s_senseOcclusion;
    void updatePlayerPosition(const glm::vec3& where, double now, bool unreachable, bool ignored, float moving,
                              float smellCover, float visibilityCover, bool stationaryHidden);
    bool noticesPlayer(const glm::vec3& where, bool& bySmell);
    float calculatePlayerVisibility(const glm::vec3& where, float moving, double now);
    float calculatePlayerSmellIntensity(const glm::vec3& where) const;
    bool hasScentPath(const glm::vec3& where) const;
    bool isInFieldOfView(const glm::vec3& where) const;
    bool hasLineOfSight(const glm::vec3& where) const;
    static int getDetectionUpdateInterval(float tiles);
    bool shouldRunFullDetection(float tiles) const;
    bool followerDefersToLeader(double now) const;
    void noteScriptSensed(const std::string& senseName, std::uint8_t playerId, const glm::vec3& where, double now);
    // The known player nearest the point within 3 tiles on the ground plane, 255 when none.
    std::uint8_t playerNearest(const glm::vec3& point) const;
    void updateStationaryExposure(double now, bool inSight, float moving);
    // Hears the audio alerts once a frame: each alert once, and after the first audible gunshot
    // nothing more until the next frame.
    void ThinkAudioAlerts(double now);
    // Flees the source as from a predator's call, unless dead or mission-driven.
    void triggerFearResponse(const glm::vec3& where, std::int32_t afraidMs);
    bool isBored(double now) const;
    // Queues an event for the client scripts (kind 0 sensed, 1 reaction); at most 32 wait.
    void noteScriptEvent(std::int32_t kind, const std::string& sense, const std::string& response,
                         std::uint8_t hunterId, const glm::vec3& where);
    // Queues an event for the pack script (shot or gunshot at a place); at most 32 wait.
    void notePackEvent(scripting::PackEvent::Kind kind, const glm::vec3& where, float damage, bool killed);
    float tileLength() const;

    // ---- flight ----
    void aimFlee(const glm::vec3& danger, float distance);
    void holdFlee(const glm::vec3& danger, float distance, double holdSeconds);
    bool fleeRouteBlockedAhead() const;
    KRFleeRoutePlanner::Ground fleeGround() const;
    KRFleeRoutePlanner::Params fleeRouteParams(float distance) const;
    // Whether the places to the left and right of the creature's facing are free to zigzag into.
    bool hasZigzagRoom();

    // ---- hits, damage and death ----
    void onProjectileHit(double now, float damage, bool isMortalHit, std::uint8_t shooterId, bool isTranquilizer);
    void onProjectileHit(double now, float damage, bool isMortalHit, bool isTranquilizer)
    {
        onProjectileHit(now, damage, isMortalHit, 0, isTranquilizer);
    }
    float bodyHitDamageScale() const;
    // The damage scale of the armour map at the face (1 without a map or for a face outside it).
    float armorScaleAt(int face) const;
    // One of the impact sounds of the face's sound class, "" when there is none.
    std::string pickImpactSound(int face);
    // Hands a wound to the creature's geometry, when it has one.
    void recordBulletImpact(const glm::vec3& point, const glm::vec3& direction, float time, int triangle, float u,
                            float v, const glm::vec3& bloodColor, WoundKind kind, float burnRadius, int burnCell);
    // Moves a living, uncarried creature once by the offset (x, z) through the movement step.
    void nudge(const glm::vec2& offset, double now);
    void applyShove(const glm::vec2& push, float strength, float maxSpeed);
    double stun(double now, double duration, double cooldown);
    bool knockOut(double now, std::uint8_t attackerId, const glm::vec3& hitPoint, const glm::vec3& hitDirection,
                  const glm::vec3& impulse);
    glm::vec3 motionVelocity() const;
    void killByEnvironment();
    bool deathClipEnded(double now) const;
    std::string stunAnimation() const;
    std::optional<std::string> trophyPose();
    float nextDazeRandom();
    void turnOnWounder();
    glm::vec3 shooterPosition(std::uint8_t shooterId) const;
    // A dead flyer's fall onto its rest height, and a dead swimmer's sink to the bottom.
    void AnimateFlyingDead(double now, double dt, float dtMs);
    void AnimateSinkingDead(double now, double dt, float dtMs);

    // ---- body volume and collision body ----
    void getWorldAABB(glm::vec3& lo, glm::vec3& hi) const;
    void getContactBoxLocal(glm::vec3& lo, glm::vec3& hi) const;
    float getBodyTopY() const;
    glm::vec2 getBodyCentreXZ() const;
    bool isBodyInsideAABB(const glm::vec3& point, float margin) const;
    bool isBodyInStrikingHalf(const glm::vec3& point, float margin) const;
    bool isPointInsideAABB(const glm::vec3& point) const;
    // Where the head reaches while eating: the body box's farthest reach along the look direction.
    glm::vec3 getEatAnimHeadPosition() const;
    // The snout in the world: the foremost visible vertex of the model, in the current pose; false
    // without a model, a legacy body (geometry, no glTF back end) or such a vertex.
    bool posedSnoutPosition(glm::vec3& out) const;
    // The glow's place: the "glow" offset plus the mean of its vertices in the current pose, in the
    // world; the position without geometry.
    glm::vec3 getGlowWorldPosition() const;
    // Where the creature holds a carried victim: the victim-body anchor on its bone (or at the model
    // origin) in the current pose, else the snout, else a point of the head's reach.
    glm::vec3 getAnchorPosition() const;
    void cleanupCollision(KRPhysicsWorld* world);

    // ---- needs (levels 0..1, rates a second) ----
    struct Needs {
        float hunger = 0.0f, thirst = 0.0f, energy = 1.0f;
        float hungerRate = 0.002f, thirstRate = 0.003f, energyRecovery = 0.01f;
        float slopeFatigue = 0.05f, swimFatigue = 0.04f, drinkRate = 0.1f;
        float preyDriveThreshold = 0.5f, waterDriveThreshold = 0.6f, slopeLimit = 30.0f;
        float grazingHunger = 0.0f, grazingHungerRate = 0.0015f, grazingRate = 0.02f, grazingThreshold = 0.4f;
    } needs;

    // ---- the other creatures around, refreshed at most twice a second (distances squared) ----
    struct ProximitySnapshot {
        std::int32_t predatorCount = 0;
        glm::vec3 predatorCentroid{0.0f};
        float nearestPredatorSq = 3.402823466e38f;
        std::int32_t preyCount = 0;
        glm::vec3 nearestPreyPosition{0.0f};
        float nearestPreySq = 3.402823466e38f;
        bool hasPrey = false;
        bool threatNearby = false;
        glm::vec3 threatPosition{0.0f};
        float threatSq = 3.402823466e38f;
        glm::vec3 rememberedThreat{0.0f};
        float rememberedThreatSq = 3.402823466e38f;
        double rememberUntil = 0.0;
        std::int32_t kinCount = 0;
        glm::vec3 kinCentroid{0.0f};
        float nearestKinSq = 3.402823466e38f;
        bool hasHerdLeader = false;
        glm::vec3 herdLeaderPosition{0.0f};
        float herdLeaderSq = 3.402823466e38f;
        bool knowsWater = false;
        glm::vec3 waterPoint{0.0f};
        float waterSq = 3.402823466e38f;
        bool valid = false;
        double lastRefresh = 0.0;
    } proximity;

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
    glm::vec3 formationTarget{0.0f};
    bool formationTargetActive = false;

    // ---- contacts and kills: written by the AI, carried out by the contact resolver ----
    KRCreatureContact contact;
    std::vector<KRCreatureCrush> crushes;
    KRCreatureKill kill;
    KRCreatureDive dive;
    // Whether the creature is in a kill that is still to be carried out.
    bool killOutstanding() const { return (kill.eating || kill.pending) && !dead && !kill.handled; }
    void markKillHandled()
    {
        kill.handled = true;
        kill.pending = false;
        waterKillLatch = false;
    }
    // Settles at the victim's body to feed on it.
    void startFeeding(double now, const glm::vec3& where, std::uint8_t victim);

    // ---- contact attacks and kills: strikes, kills, the attack run and the panic run ----
    double lastKillTime = 0.0;     // the last kill, or strike, by contact or pounce
    bool waterKillLatch = false;   // a kill without a meal waits for the resolver: no further contact kills
    KRAttackRun attackRun;
    KRAttackRun::Step attackStep;  // this frame's run: the movement step runs faster by its factor
    // The hunter touching the body: inside the box for a water creature, else in the front half
    // and within "killFaceAngle" of the facing. The tracked hunter wins, else the nearest. The
    // position is the victim's feet, the angle his bearing off the facing (0..π).
    bool findContactVictim(std::uint8_t& victim, glm::vec3& where, float& angle) const;
    // For a creature that does contact damage: 1 when the contact became a strike (left in
    // contact for the resolver), 2 while the strike cooldown runs (no kill either), 0 when the
    // contact is the caller's to turn into a kill.
    std::int32_t contactOutcome(std::uint8_t victim, double now);
    // Leaves the kill for the resolver; a trample has no kill type, any other draws one.
    void registerKill(std::uint8_t victim, bool trample);
    // Keeps the pose the creature killed in, for the victim's body.
    void recordKillPose();
    // Whether a panic run is on and at most 6 s old; an older one is ended.
    bool panicRunLasts(double now);
    // Keeps a panicked creature running roughly straight, re-aimed within 40 degrees when its
    // flight gets old, short or blocked.
    void holdPanicRun();
    // How high above its feet the creature reaches: a hop's height with a jump, a step's without.
    float hopHeight() const;

    // ---- herbivore (and what the defensive charger shares with it) ----
    static constexpr float kNearThreatTiles = 40.0f;     // a threat this near keeps the fear fresh
    static constexpr float kCorneredTiles = 8.0f;        // a cornered creature turns on a hunter this near
    static constexpr double kFlightHoldSeconds = 2.0;    // a flight is held at least this long
    double lastFleeAimTime = 0.0;   // when a water creature last aimed its flight
    // Asks the herbivore wander behaviour for a new target place; false when it gives none.
    bool evaluateHerbivoreWander(float dt, double now);

    // ---- pursuit: when a creature turns on the hunter, and its escape kept toward him ----
    // The distance within which an alarmed creature charges the hunter: "chargeThresholdDist"
    // scaled by the aggression and the difficulty, larger at night unless the night's aggression
    // is authored.
    float effectiveChargeThreshold() const;
    // Keeps the stuck escape of a chasing creature within "chaseEscapeCone" of the hunter.
    void biasEscapeTowardPlayer();
    // The tracked hunter is not known to be dead.
    bool trackedHunterAlive() const;

    // ---- ambient scenery and spacing (player-relative spawner, creature spacing) ----
    bool scenery = false;   // harmless ambient life: vision capped at 4, no smell
    // Marks the creature as scenery and dulls its senses, also across later time-of-day changes.
    void markAsScenery();
    // Whether spacing must leave the creature where it stands: feeding, in a kill still to be
    // carried out, unable to move, or lifted by a pickup ship.
    bool pinnedForSpacing() const;

    // ---- leader bond (a player-controlled creature this one follows) ----
    bool bonded = false;
    bool leaderKnown = false;          // the leader's position is valid: the bond anchors wandering
    glm::vec3 leaderPosition{0.0f};
    double bondRetargetTime = 0.0;     // when the last target near the leader was chosen

    // ---- surface routes and hops: chasing onto raised surfaces, or the long way round ----
    // Held by all creatures: at most one vision steering runs per half second (compare-and-exchange).
    static std::atomic<double> s_lastVisionSteeringTime;
    std::shared_ptr<const KRWalkableSurfaceSnapshot> surfaceSnapshot;
    std::shared_ptr<const KRDetourField> chaseDetour;
    bool followingSurfaceRoute = false;
    std::int32_t routeCell = -1;          // the routed cell headed for where no route starts
    double routeCellUntil = 0.0;
    glm::vec2 lastRouteDirection{0.0f};
    double lastRouteDirectionTime = 0.0;
    KRLongWayRound longWayRound;
    bool hopActive = false;
    glm::vec3 hopStart{0.0f}, hopEnd{0.0f};
    float hopProgress = 0.0f;
    float hopDuration = 0.0f;
    float hopArcHeight = 0.0f;
    bool hopLandsOnSurface = false;
    std::int32_t hopLandingLayer = 0;
    bool beyondReach = false;             // the hunter stands where no route of this creature leads
    double routeLogTime = 0.0;
    // Chasing, dangerous, alive, a land creature and not a flyer.
    bool mayPursueOnSurfaces() const;
    std::int32_t currentLayer() const;
    std::int32_t routeMode() const;       // 2 climbs, 1 hops, 0 walks
    std::int32_t clearanceClass() const;  // the body's width class in snapshot cells
    bool steppingOntoSurface() const;
    // May set tgalpha (and followingSurfaceRoute) from the route, or start a hop.
    void steerAlongSurfaceRoute();
    void considerHop(const KRWalkableSurfaceSnapshot::RouteStep& step);
    void advanceHop(double dt);
    // Widens the view of an escaping creature: turns toward the clearest of the cones around it.
    void applyVisionSteering(float dt);
    // Whether the route leaves the creature's layer, hops or bends by more than an octant within n steps.
    bool routeChangesLayerWithin(int n) const;
    // Whether KR_WALKABLE_DEBUG is set; looked up once per process.
    static bool walkableDebug();
    // ---- channel navigation and building traversal: ways past what local steering cannot solve ----
    // One queued channel-route search. It holds the navigation data it searches, so a request
    // outliving its session searches data that is still alive.
    struct ChannelNavRequest {
        std::uint64_t creatureId = 0;
        std::uint16_t from = 0, to = 0;   // channel node ids, 0 none
        std::uint8_t width = 1;           // smallest channel width in tiles
        std::shared_ptr<const KRNavData> navData;
    };
    // A creature keeps at most one request queued: a second one replaces the first in its place.
    static void submitChannelNavRequest(ChannelNavRequest request);
    // Serves up to count queued requests (main thread, once a frame with 1).
    static void processChannelNavQueue(int count);
    static bool consumeChannelNavResult(std::uint64_t creatureId, std::vector<std::uint16_t>& path);
    // Drops every queued request and unclaimed result; called as a session ends.
    static void clearChannelNavQueue();
    static std::vector<ChannelNavRequest> queuedChannelNavRequests();
    static std::size_t storedChannelNavResults();
    // The navigation data the channel routes search (the path service's by default).
    void setNavData(std::shared_ptr<KRNavData> data) { navData = std::move(data); }
    bool tryActivateChannelNav(double now);
    void updateChannelNav(double now);
    void deactivateChannelNav();
    void steerThroughBuilding();
    bool channelNavActive = false;
    std::vector<std::uint16_t> channelWaypoints;
    std::int32_t channelWaypointIndex = 0;
    glm::vec3 channelWaypoint{0.0f};
    double channelNavDeadline = 0.0;
    bool followingBuildingRoute = false;
    glm::vec2 buildingGoal{0.0f};
    bool buildingGoalKnown = false;
    std::int32_t buildingGoalMoves = 0;
    glm::vec2 buildingPoint{0.0f};
    bool buildingPointValid = false;
    bool buildingPointIsGoal = false;
    glm::vec2 previousBuildingPoint{0.0f};
    double previousBuildingPointTime = 0.0;
    double buildingRouteTime = -1.0;
    // The walking turn circle within which a building waypoint counts as reached.
    float buildingReach() const;

    // Takes the process-wide vision steering turn at now: false within 0.5 s of the last taker.
    static bool claimVisionSteering(double now);
    // What the chase-route maps ask of the creatures about one hunter.
    static KRChaseRouteMaps::Pursuit pursuitOf(const std::vector<KRClassicAIController*>& creatures, std::int32_t hunter);
    // The vision steering's choice from heading alpha, wanting tgalpha, with cone(h) the cone at h:
    // the new tgalpha, none to keep it.
    using VisionCone = KRPathfindingService::VisionConeResult;
    static std::optional<float> visionSteeredHeading(float alpha, float wanted, float tile,
                                                     const std::function<VisionCone(float)>& cone);

    // ---- animal calls, bond offers, feeding and scavenging: entry points other systems call ----
    // Why the creature would not answer a call of that range (tiles) and species (negative: any
    // huntable); null when it would.
    const char* whyNotRespondToCall(const glm::vec3& source, float rangeTiles, std::int32_t species) const;
    bool shouldRespondToCall(const glm::vec3& source, float rangeTiles, std::int32_t species) const;
    // Heads for the call; the third call within 5 s of each other spooks the creature instead.
    bool processAnimalCall(const glm::vec3& source, float rangeTiles, std::int32_t species, double now);
    // The player's creature called and this one answered: a bond is offered for 45 s.
    void onLeaderCallResponse(double now, std::int32_t caller);
    // Each frame from the entry point: keeps, makes or breaks the bond with the calling leader.
    void updateLeaderBond(bool leaderPresent, const glm::vec3& leader, double now, bool leaderCalling);
    void breakLeaderBond(const std::string& reason);
    void onPlayerDeath(bool killedByThisCreature);
    void onPlayerRespawn();
    void onPlayerBecomeVisible();
    // Why the creature may not scavenge a carcass; null when it may.
    const char* whyNotScavenge() const;
    bool scavenge(const glm::vec3& carcass);
    void callOffScavenge();
    bool shouldEmitBloodSpurt(double now);
    glm::vec3 getBloodSpurtPosition() const;
    static constexpr double kCallCountWindow = 5.0;    // seconds between calls that count on
    static constexpr double kSpookSeconds = 15.0;
    static constexpr double kBondOfferSeconds = 45.0;
    bool answeringCall = false;
    glm::vec3 callSource{0.0f};
    double lastCallTime = -1.0e9;
    std::int32_t callCount = 0;
    bool spooked = false;
    double spookedUntil = 0.0;
    bool bondPending = false;
    double bondOfferUntil = 0.0;
    std::int32_t leaderId = -1;
    double feedStartTime = 0.0;
    glm::vec3 killPosition{0.0f};
    std::uint8_t lastEatenPlayerId = 255;
    bool scavenging = false;           // heading for or eating a carcass
    glm::vec3 carcassPosition{0.0f};
    float feedDistance = 0.0f;
    bool feedingAtCarcass = false;     // feeding at the carcass it was sent to
    double lastBloodSpurt = -1.0e9;

    // ---- a flyer's flight, perching and dive sorties ----
    // Sends a perched or landing flyer up; in flight only its fear of perching grows.
    void flushPerch(std::int32_t fearMs);
    // Starts a dive run at a hunter of the players list; false when refused (nothing is logged).
    bool orderDive(const KRFlyerSortie::Order& order, double now);
    // The run's hunter while he is alive and perceivable, or being carried.
    std::optional<PlayerInfo> sortieTarget() const;
    glm::vec2 flyHome{0.0f};
    bool flyHomeSet = false;
    float smoothedGround = -1.0f;        // negative: unset
    float flyPhase = 0.0f;
    bool gliding = false;
    bool climbLimited = false;           // the climb is held to the perch tuning's rate after a takeoff
    std::int32_t perchFearMs = 0;
    std::int32_t perchCycles = 0;
    bool perchShaking = false;
    locomotion::IdlePlayback perchIdle;
    bool perchApproach = false;
    bool perchedOnWater = false;
    KRFlyerSortie sortie;

    // ---- retreat from the landings where hunters arrive ----
    bool landingRetreatActive = false;
    glm::vec3 retreatPoint{0.0f};
    double retreatStart = 0.0;
    double nextRetreatCheck = 0.0;
    std::int32_t retreatAttempt = 0;

    // ---- the clip cycle every archetype reads: the phase is chosen afresh when a clip completes ----
    bool reevaluatePhase = false;   // also set on detection
    // Clears the flag, grows the clip cycle timer and sets the flag once the clip completes a cycle.
    void advanceClipCycle(float dtMs);

    // ---- predator and apex predator: the pounce, the idles and the detection look ----
    double lastPounceTime = 0.0;
    double lastContactCheckTime = 0.0;   // of a creature that can neither walk nor run
    double lastIdleEndTime = 0.0;
    glm::vec3 jumpOrigin{0.0f};          // where the current pounce began
    bool detectingLook = false;          // the apex's own detection look is playing
    static constexpr float kKillSlowDown = 0.125f;      // the share of its speed a killer keeps
    static constexpr float kSteepIdleDegrees = 32.0f;   // an idle ends on ground this steep
    static constexpr float kIdleSlopeDegrees = 25.0f;   // no idle begins on ground this steep
    static constexpr float kUnknownEyeHeight = 14.5f;   // a hunter's body size when none is known
    // The heading from the creature to the place, in [0, 2π).
    float headingToward(const glm::vec3& place) const;
    float breachSide = 0.0f;             // 0 none, +1 or -1: the way a water predator circles the hunter
    bool atWaterSurface() const;
    // Whether a dangerous predator charges the hunter at this distance ("chargeDistance" tiles).
    bool withinChargeDistance(float distance, double now) const;
    bool closingOnHunter() const;
    bool isPursuingPlayer() const;
    // A new wander target from the predator wander behaviour; false when it gives none.
    bool evaluatePredatorWander(float dt, double now);
    // Circles a water predator around the hunter at its breach distance.
    void steerBreachApproach(float toHunter);

    // ---- engagement: the attack request, and the hold pattern while the attack is refused ----
    std::optional<KREngagementRequest> engagementRequest;   // the request published this frame
    KRHoldPattern holdPattern;
    // Publishes or withdraws the request to attack the tracked hunter.
    void updateEngagementRequest();
    // Walks the hold pattern around the hunter while the director refuses the attack; true then.
    bool holdForEngagement(double now, float tile);
    // How much the creature counts toward a hunter's attackers: "threat", else by its kind.
    float engagementThreat() const;
    // The hunter's feet stand higher than the creature can reach.
    bool hunterAboveReach() const;
    // The tracked hunter when the players list holds it living and perceivable; else null.
    const PlayerInfo* trackedHunter() const;

    // ---- pack orders and leader bonds: what a pack script ordered and how the creature keeps up ----
    scripting::PackOrder packOrder;
    bool orderArrived = false;           // arrival state of the current move order
    bool orderSettled = false;
    std::uint8_t packHoldGait = 0;       // 0 run while travelling to the slot, 1 walk while holding it
    bool packHolding = false;            // at the slot, milling about it
    glm::vec3 packHoldPoint{0.0f};       // where the holding creature walks next
    void setPackScripted(bool on);
    void setPackOrder(const scripting::PackOrder& order);
    bool holdsPackPosition() const { return packOrder.mode == scripting::PackOrder::Move; }
    // Steers toward the ordered slot around the hunter, or mills about it; true while it does.
    bool followPackOrder();
    bool bondWantsRetarget() const;
    bool bondKeepsWalking() const;
    bool bondCatchUp() const;
    bool followingLeader() const;
    bool packKeepsWalking() const;
    bool packCatchUp() const;
    float callArrivalDistance() const;
    float leaderDistTiles() const;
    // Tiles from a passive follower to its formation slot; -1 for any other creature.
    float packSlotDistTiles() const;

    // ---- script events: the queues the client and pack script directors drain ----
    std::string spawnId;    // "__spawnId" of the spawn record
    std::string spawnMod;   // "__spawnMod" of the spawn record
    std::vector<scripting::AIScriptEvent> takeScriptEvents();
    std::vector<scripting::PackEvent> takePackEvents();

    // ---- mortal fog: panic out of it, and the stagger of a weak creature in it ----
    std::uint32_t staggerRandomState = 0;   // 0: unseeded
    double nextStaggerTime = 0.0;
    // True when the fog acted on the creature this frame.
    bool applyMortalFogPanic(double now, double dt);
    void applyPoisonImpairment(double now);

    // ---- mission options ----
    // Relentless: engaged from the first frame and never flees. Allied: no human is its target.
    void setRelentless(bool on) { missionDriven = on; }
    void setAllied(bool on) { alliedToHunters = on; }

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

    // Movement steps.
    float phaseSpeed(bool& eatWalk) const;
    float bearingErrorToHunter() const;
    // Alive, charging, unwarned and within the charge distance of the hunter.
    bool mayRushHunter() const;
    float gaitLimitedSpeed(float target) const;
    float fogLimitedSpeed(float target) const;
    // Slower on a sharp turn of a surface or building route.
    float routeTurnLimit(float target, float headingError) const;
    float turningSlowDown(float headingError) const;
    float turningCircleLimit(float target, bool& limited) const;
    void accelerate(float target, float dtMs, bool turnLimited, bool eatWalk);
    void skid(float headingError, float dtMs, double dt);
    void applyShove(float dtMs, double dt);
    bool refreshesSlopeThisFrame() const;
    float groundFactor(bool slopeFrame);
    float aheadFactor() const;
    void checkStalls(float groundFactor);
    void checkProgress(double now);
    void checkChaseProgress(double now);
    void measureBody();
    void raiseWaterlineToSwimHead(float modelScale, float modelHeight);
    // The box of the current clip's pose (min x, y, z, max x, y, z in model units).
    bool getAnimationAABB(std::array<float, 6>& box) const;
    void settleSwimHeight(double dt);
    float deepestSwimHeight(float surface, float ground, float floatHeight) const;
    float swimmerDepth(float surface, float ground, float floatHeight);
    void steerSwimDepth(float depth, float lowest, float surface, float ground, float floatHeight, float seconds);
    void ThinkY_Beta_Gamma(double dt);

    // Ground steps.
    bool inTheAirOrFlying() const;
    glm::vec2 slopeDeflectionPush(const glm::vec3& downhill);
    glm::vec2 terrainSlidePush(const glm::vec3& downhill) const;
    float slideBaseSpeed(float strength) const;
    glm::vec2 waterHazardPush() const;
    bool bodyInsideBox(const glm::vec3& eyes, float eyeHeight) const;
    bool suitableWater(int column, int row) const;

    // Placement steps.
    bool blockedByWater(int tileX, int tileZ, bool strict) const;
    bool blockedByStep(const glm::vec3& place, float slope, bool escapingTest) const;
    const KRLandingClearance* activeLandingClearance() const;
    template <typename Test>
    bool anyTileAround(int tileX, int tileZ, int radius, Test&& test) const;
    float wadeThreshold() const;

    // Position steps.
    std::int32_t tryStep(glm::vec3& candidate, float dx, float dz, double dt);
    bool footprintAllows(glm::vec3& candidate, float dx, float dz) const;
    std::int32_t slideAlongObject(const WorldObjectHit& hit, glm::vec3& candidate, float radius, float dx, float dz);
    // The step slid along the object it hit, share of it turned along the contact; none when the
    // step runs straight into it.
    std::optional<glm::vec3> slideAlongPoint(const WorldObjectHit& hit, float share, float dx, float dz) const;
    void noteMoved();
    // Walk debugging, on with the KR_WALKABLE_DEBUG environment variable.
    static bool tracksWalking();
    std::string feetPlace() const;
    void trackWalking(float dx, float dz, double dt);
    void reportWallBreach() const;
    void reportWallBlock(const WorldObjectHit& hit, double dt);
    void noteBlocked(std::int32_t reason);
    void settleHeight(const glm::vec3& before, float stepLength, double dt);

    // Escape steps.
    void setEscapeLevel(std::int32_t level);
    void afterFreeStep(double now);
    void easeZigzagSuppression(double now);
    void countZigzagBlock(double now);
    bool isDirectCharge() const;
    void afterBlockedStep(double now);
    void escalate(double now, bool directCharge);
    void breakAway();
    void startEscape(double now);
    void backOff();
    void startDetour(const WorldObjectHit& hit, const glm::vec3& candidate, float radius);
    void placeDetour(const glm::vec2& centre, float obstacleRadius, double now);
    void turnToward(float heading);
    bool askPathService(float distance);
    bool takeVisionEscape();
    float directionScore(float heading, float distance);
    float hazardAt(const glm::vec3& point, float waterWeight, float costWeight, double now) const;
    float slopePenalty(const glm::vec3& direction) const;

    // Contact steps.
    void buildProbesFrom(const std::vector<Vertex>& vertices, const glm::vec3& low, const glm::vec3& high);
    void logProbes(std::size_t bottomVertices, std::size_t vertices, float threshold, float modelHeight) const;
    // The frame pair and blend of the current clip; false when the body has no such clip.
    bool currentClipPose(int& frameA, int& frameB, float& blend) const;
    bool hasGltfBody() const;

    // Target steps.
    bool anchoredToLeader() const { return bonded && leaderKnown; }
    // A pack follower walking to its slot of the pack's formation.
    bool followsFormation() const { return formationTargetActive && packId >= 0 && packSlot != 0; }
    float randomSpread(float range);
    bool targetBlocked(const glm::vec3& place);
    void drawSwimDepthPreference();
    void takeTarget(const glm::vec3& place);
    glm::vec2 tiltSampleDistances() const;
    // Stamps the feet (or the dragged belly) into the trail map as the creature walks.
    void leaveFootprints(double dt);
    TrailStampType footprintType(bool dragsBelly) const;
    void stampProbes(double dt, bool dragsBelly, float strength);
    void stampAnimatedContacts(bool dragsBelly, float strength);
    void sampleTiltForDebugging(float pitchTarget, float rollTarget);
    void reportTilt() const;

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

    // Sense steps.
    glm::vec3 eyePosition() const;
    void reactToNotice(bool noticed, bool bySmell, bool packAlerted);
    void raiseAfraidTimerForThreat();
    void followLightLure(double now);
    void forgetExpiredAlerts(double now);
    void hearMovement(const AudioAlert& alert, float tiles, double now);
    void hearGunshot(const AudioAlert& alert, float tiles, double now);
    std::string reactToGunshotAsPredator(const AudioAlert& alert, float tiles, float fleeMs, double now);
    bool attacksTowardGunshot(float tiles, double now);
    void fleeFromGunshot(const AudioAlert& alert, double now);
    // Flight steps.
    glm::vec3 threatBlendedFleeDirection(const glm::vec3& danger, const glm::vec3& wanted) const;
    float routeLandFlight(glm::vec3& direction, float distance);
    float routeWaterFlight(glm::vec3& direction, float distance);
    bool fleeHoldStillLeadsAway(const glm::vec3& danger) const;
    // Hit steps.
    void respondToHit(bool damaged);
    void ignoreHitWhileFeeding(std::uint8_t shooterId);
    void interruptFeeding(std::uint8_t shooterId);
    void die(double now, bool isMortalHit, bool fullHealth, bool isTranquilizer);
    void startDeathForm(bool logged);
    void stopFeeding();
    // Out of its pack: at once on the main thread, else at the pack manager's next flush.
    void leavePack(bool deferred);
    void settleDeadBody(float height);
    void voiceDeathClip(const std::string& clip);
    float deepWaterDepth() const;
    // Collision steps.
    void createBodyBlocker(KRPhysicsWorld* world);
    void moveBodyBlocker();
    // The body's model-space box at rest: the glTF back end's static bounds, else the geometry's
    // rest pose; false without either.
    bool restBounds(glm::vec3& lo, glm::vec3& hi) const;
    // A glTF body's current box under its placement, as a box along the world axes.
    bool gltfWorldBox(glm::vec3& lo, glm::vec3& hi) const;
    void updateGltfHitZones(const glm::vec3& lo, const glm::vec3& hi);
    glm::vec3 bodyBlockerCentre(float& yaw) const;
    // The farthest reach of a body box (model units) along the look direction, in world units.
    float forwardReach(const std::array<float, 6>& box) const;
    // Body point steps.
    // Vertex v of the model's current clip in the current pose (model units), unbent; false
    // without a legacy body, the clip or the vertex.
    bool posedModelVertex(int vertex, glm::vec3& out) const;
    void findSnoutVertex() const;
    void resolveAnchorBone() const;
    bool boneAnchorPosition(glm::vec3& out) const;
    // A model-space point of the pose bent with the body and placed in the world.
    glm::vec3 placeModelPoint(const glm::vec3& point) const;

    // Steps of the behaviours and senses, filled as each concern is completed; they do nothing yet.
    void updateNeeds(double dt);
    void updateProximitySnapshot(double now);
    bool nearWater() const;
    void scanNeighbours(bool threatWasNear);
    void findNearestWater();
    void followPack();
    void holdFeeding(double now, double dt);
    void holdStunned(double dt, float dtMs);
    void checkSlopeEscapeAndStall(double now);
    void updatePathRouting(double now);
    void reactToProximity(double now);
    void suppressZigzagAndNavigateChannels(double now);
    void holdLandingRetreat(double now);
    // Retreat steps.
    bool seekRetreat(const KRLandingClearance& clearance, double now, std::int32_t attempt);
    void endRetreat(const KRLandingClearance& clearance, const std::string& reason);
    float tilesToLanding(const KRLandingClearance& clearance) const;
    void AnimateScavenger(double now, double dt, float dtMs);
    void leaveCarcass();
    void AnimatePredator(double now, double dt, float dtMs);
    void AnimateApexPredator(double now, double dt, float dtMs);
    void AnimateDefensiveCharger(double now, double dt, float dtMs);
    void AnimateHerbivore(double now, double dt, float dtMs);
    void AnimateFlying(double now, double dt, float dtMs);
    // Flyer steps: the wave of the flight, perching, sorties and turning.
    // The flight clip up or down, the walk clip when it is not set.
    const std::string& flightClip(bool up) const;
    std::uint32_t flyerHash() const;
    void seedFlightWave(float ground);
    float flightWave(float& cosine);
    void voicePhaseClip();
    bool AnimateFlyerPerch(double now, float dtMs);
    bool AnimateFlyerSortie(double now, float dtMs, float ground, float home);
    void steerFlyer(float dtMs, float& turn);
    void moveFlyer(float speedTarget, float dtMs, bool perched);
    struct PerchSpot {
        float surface = 0.0f;   // the water surface, or the ground
        float rest = 0.0f;      // where the body rests there
        bool water = false;
        bool usable = false;
    };
    PerchSpot perchSpotAt(float x, float z) const;
    std::int32_t drawPerchFear();
    void resumeFlight();
    void startClimbOut();
    bool findPerchSpot();
    void pickWanderSpot();
    void perchedStep(const PerchSpot& under, bool& idleStart, float& speedTarget, std::string& clip);
    void landingStep(const PerchSpot& under, float dtMs, float& speedTarget, std::string& clip);
    void resetPerchIdle();
    KRFlyerSortie::Input sortieInput(double now, float dtMs, float ground, float home) const;
    // Takes the contact resolver's switch to carrying and a hit's letting go into the run.
    void followSortieOutcomes();
    // Copies the run's state into the sortie fields and the dive record others read.
    void mirrorSortie();
    void strikeFromSortie(const PlayerInfo& target);
    void reportPackLeadership(double now);

    // Surface route steps.
    bool holdsOnSurface() const;
    bool escapeKeepsControl() const;
    bool hunterBeyondReach(std::int32_t mode, std::int32_t width);
    bool runsStraightForGoal(const glm::vec2& direction, std::int32_t mode, std::int32_t width) const;
    std::optional<glm::vec2> directionWithoutRoute(double now, std::int32_t layer, std::int32_t mode, std::int32_t width);
    std::optional<glm::vec2> headForRouteCell(double now);
    void steerAlong(const glm::vec2& direction);
    float hopLandingHeight(const KRWalkableSurfaceSnapshot::RouteStep& step) const;
    void voiceHop(const std::string& clip);
    bool feetBelowHunterReach() const;
    void traceSurfaceRoute(double now);
    std::string describeRoute() const;

    // Channel navigation and building steps.
    static std::deque<ChannelNavRequest> s_channelNavQueue;
    static std::unordered_map<std::uint64_t, std::vector<std::uint16_t>> s_channelNavResults;
    static std::mutex s_channelNavQueueMutex;
    std::uint8_t channelWidth() const;
    glm::vec3 channelNodePosition(std::uint16_t id, bool& known) const;
    void activateChannelNav(std::vector<std::uint16_t> path, double now);
    glm::vec2 buildingGoalNow() const;
    void rememberBuildingGoal(const glm::vec2& goal);
    bool buildingPlanDue(double now, float clearance, bool close) const;
    bool buildingWaySpoiled(float clearance) const;
    void planBuildingRoute(double now, float reach, float clearance, bool close);
    void traceBuildingRoute(float reach) const;

    // Steps of the herbivore that the charger shares.
    float panicDurationSeconds();
    void refreshAfraidTimer(bool threatClose, float dtMs);
    void leaveCorneredEscape();
    void aimWaterFlight(double now, bool threat);
    void wanderWhilePassive(const glm::vec3& targetAtStart, double now, float dt);
    void headForTarget();
    void applyZigzag(double now, float leastShare);
    void chooseIdleOrWalk();
    void normalisePhase(bool keepsEat);
    void playArchetypeClip();
    // Steps of the defensive charger.
    void fightOrFlee(double now, float hunterDistance, float chargeThreshold, bool relentless);
    void trampleOnContact(double now);

    // Predator steps.
    void takePredatorDetection();
    void countPredatorAfraidTimer(float toHunter, float tile, float dtMs);
    void decidePredatorCourse(double now, double dt, float toHunter, float tile);
    void wanderAsPredator(double now, double dt);
    void chaseHunter(double now, float tile);
    void fleeAsPrey(double now, float toHunter);
    void followDetour(double now);
    void zigzagPredator(double now, float toHunter);
    void choosePredatorIdle(double now);
    void choosePredatorGait();
    bool mayCommitTo(std::uint8_t hunter) const;
    void tryPounce(double now, float toHunter);
    void reportPounce(float toHunter, bool breaches) const;
    double contactKillCooldown() const;
    void tryContactKill(double now);
    void killInWater(double now, std::uint8_t victim, const std::string& debugLine);
    void faceVictim(const glm::vec3& where);
    // Ends a pounce or a meal that has lasted; true when the pounce landed on a hunter instead.
    bool endAttackPhase(double now);
    double attackPhaseSeconds() const;
    bool pounceLands(double now);
    std::optional<std::uint8_t> pounceVictim() const;
    bool chooseBreachSide(const glm::vec3& plus, const glm::vec3& minus, float ring, float toHunter);
    // Plays the clip's voice once unless it is already playing.
    void voiceClipOnce(const std::string& clip, CreatureVoice kind, float reach);
    std::int32_t clipDurationMs(const std::string& clip) const;
    // Apex steps.
    glm::vec3 apexHeadPoint() const;
    void huntAsApex(double now);
    void reactToDetection(double now);
    void killOnApexContact(double now);
    void zigzagApex(double now);
    void endApexIdle(double now);
    void holdApexIdle(double now, const std::vector<std::string>& idles);
    void lookOutAsApex(double now, const std::vector<std::string>& idles);
    void endApexLook();
    void roar();
    void chooseApexGait();
    void settleApexPhase(double now);
    void animateApex();

    // Pack order steps.
    glm::vec3 nextHoldPoint(const glm::vec3& slot, float arrival, float wander);
    // The place passes the placement test and, for a body with a radius, the object test.
    bool passesPlacementTests(const glm::vec3& place);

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
};
