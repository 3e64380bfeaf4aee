// The tuning record of one creature: built-in values, filled from the creature's JSON record by
// KRCreatureRecordLoader and read by every behaviour. Angles are radians unless marked degrees,
// distances world units, times seconds unless marked ms.
#pragma once
#include "ai/BehaviorType.h"
#include "ai/KRHoldFountainSpec.h"
#include "ai/KRKillType.h"
#include "ai/KRMotionTrailStyle.h"
#include "ai/PerchTuning.h"
#include "combat/core/KRImpactSoundMap.h"

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

struct ClassicAIConfig {
    // ---- identity and mode ----
    std::string name = "unnamed";
    std::string displayName;
    bool DEBUG = false;
    BehaviorType behaviorType = BehaviorType::AGGRESSIVE_PREDATOR;

    // ---- clips ----
    std::string walkAnim, runAnim, dieAnim, eatAnim, jumpAnim, travelJumpAnim, carryAnim, swimAnim, slideAnim,
        chargeAnim, sleepAnim, stunAnim, spawnAnim, flyUpAnim, flyDownAnim, flyLevelAnim, fallAnim, roarAnim,
        takedownAnim;
    bool eatAnimOnce = false;
    float takedownCooldown = 5.0f;
    std::vector<std::string> idleAnims, dayIdleAnims, nightIdleAnims, dawnIdleAnims, agitatedIdleAnims,
        sightDetectAnims, smellDetectAnims, trophyAnims;
    std::vector<KRKillType> killTypes;

    // ---- idle and alert tuning ----
    float idleOdds = 0.0f;
    float idleStayChance = 0.5f;
    float idleCooldown = 8.0f;
    float agitationRadius = 0.0f;
    float agitationIdleBoost = 0.3f;
    float agitationIdleOddsBoost = 0.15f;
    float agitatedAnimChance = 0.6f;
    float detectFaceAngle = 0.4f;
    float passiveLookoutOdds = 0.14f;
    float runFaceAngle = 1.0f;
    float headOffset = 108.0f;
    float apexKillDist = 380.0f;
    float apexZigzagMinDist = 5648.0f;

    // ---- body and gait ----
    float walkSpeed = 1.6f;
    float runSpeed = 5.0f;
    float jumpSpeed = 3.0f;
    float swimSpeed = 1.5f;
    float swimHeightOffset = 0.0f;
    float swiftness = 1.0f;
    float accelTime = 1.25f;
    float scale = 1.0f;
    float nominalScale = 1.0f;
    float heightOffset = 0.0f;
    float stepHeight = 0.0f;
    float weight = 1.0f;
    float facing = 0.0f;   // degrees
    bool facingSet = false;
    bool bendEnabled = true;
    float bendDivisor = 3.0f;
    float bendMax = 0.628f;
    float bendSmoothingMs = 700.0f;

    // ---- kills and contact ----
    float killDist = 16.0f;
    float killHeightDiff = 16.0f;
    float killFaceAngle = 1.57f;
    float pounceKillFaceAngle = 0.4f;
    float contactDamage = 0.0f;
    float contactCooldown = 1.5f;
    float contactKnockdown = 0.0f;
    float threat = -1.0f;   // negative: not given
    bool dangerous = true;

    // ---- health and armour ----
    float maxHealth = 100.0f;
    bool mortalHitOnly = false;
    float armor = 100.0f;
    float mortalArmor = 100.0f;
    std::string armorMap;
    float armorMapMax = 2.0f;
    std::string impactSoundMap;
    KRImpactSoundMap::Table impactSounds;

    // ---- hit and collision volumes ----
    float hitRadius = 412.0f;
    float hitHeight = 312.0f;
    float hitCenterY = 156.0f;
    float collisionRadius = 0.0f;
    float objectCollisionPower = 1.0f;
    float chaseObjectPushThrough = 0.0f;
    bool chaseObjectAvoidanceNav = true;
    float chaseEscapeCone = 0.0f;
    std::int32_t chaseStuckFrames = 30;
    float objectImpactSpeedLoss = 0.0f;
    float staticObjectTileIgnoreRadius = 8.0f;
    float pushThroughTrunkRadius = -1.0f;

    // ---- behaviour ----
    float vision = 60.0f;
    float afraidDuration = 10.0f;
    bool fearless = false;
    float aggression = 0.5f;
    float aggressionClamped = 0.5f;
    float chaseMaxDist = 320.0f;
    float minAttackChance = 0.0f;
    bool approachOnDistantShot = false;
    float zigFreq = 824.0f;
    float zigAmp = 0.5f;
    std::int32_t zigBlockThreshold = 5;
    float zigBlockWindow = 3.0f;
    float zigSuppressCooldown = 2.0f;
    float zigSuppressCooldownGrowth = 1.3f;
    float jumpMinDist = 24.0f;
    float jumpMaxDist = 48.0f;
    bool avoidsWater = true;
    bool radar = true;
    float waterMinDepth = 0.0f;
    float waterMaxDepth = FLT_MAX;
    bool useSmellDetection = true;
    float smellBaseRange = 40.0f;
    float smellWindMultiplier = 2.5f;
    float smellMinRange = 10.0f;
    float smellDetectionThreshold = 0.2f;
    bool useLightDetection = true;
    float lightDetectionThreshold = 0.2f;
    float hearingRange = 40.0f;
    float chargeThresholdDist = 256.0f;
    float chargeDistance = -1.0f;   // negative: not given
    float trampleKillDist = 18.75f;
    float panicTriggerDist = 64.0f;
    float panicDurationMin = 6.0f;
    float panicDurationMax = 14.0f;
    float afraidRefreshDist = 375.0f;
    float afraidRefreshTime = 8.0f;

    // ---- cover scan ----
    bool coverScanEnabled = false;
    std::int32_t coverRayCount = 24;
    float coverFanAngleDeg = 90.0f;
    float coverRange = 200.0f;
    float coverSampleStep = 8.0f;
    std::int32_t coverRaysPerFrame = 4;
    float coverMinScore = 0.15f;
    float coverWaypointFraction = 0.6f;

    // ---- hazards ----
    float fogDamagePerSecond = 5.0f;
    float fogCriticalHealthRatio = 0.3f;

    // ---- flight ----
    float cruisingAltitude = 253.0f;
    float altitudeUpperThreshold = 175.0f;
    float altitudeLowerThreshold = 112.5f;
    float ascentRate = 6.0f;
    float descentRate = 16.0f;
    float minAltitude = 16.0f;
    float flySpeedMultiplier = 1.8f;
    float flyUpSpeed = 1.5f;     // stored already multiplied by flySpeedMultiplier
    float flyDownSpeed = 1.3f;   // likewise
    float flyOscillationPeriod = 8.0f;
    float flyLevelFraction = 0.0f;
    float homeRadius = 0.0f;
    glm::vec2 orbitCenter{0.0f, 0.0f};   // world x and z
    float orbitRadius = 0.0f;
    bool orbitClockwise = true;
    locomotion::PerchTuning perch;        // filled for FLYING_AMBIENT creatures only

    // ---- glow ----
    bool glowEnabled = false;
    glm::vec3 glowColor{1.0f, 0.85f, 0.3f};
    float glowSize = 2.0f;
    float glowIntensity = 1.0f;
    glm::vec3 glowOffset{0.0f, 0.0f, 0.0f};
    std::vector<float> glowVertices;
    float glowPulseHz = 0.0f;
    float glowPulseDepth = 0.0f;

    KRMotionTrailStyle trail;

    // ---- creature audio ----
    float audioCooldown = 0.0f;
    float movementAudioChance = 1.0f;
    float audioMaxDistance = 320.0f;
    bool audioMaxDistanceSet = false;

    // ---- carried victim ----
    std::string victimModel;
    std::string deathAnimation = "Hr_dead1";
    std::int32_t deathDurationMs = 3000;
    std::string finalAnimation = "Hr_dead1";
    std::string deathAudio;
    glm::vec3 deathOffset{0.0f, 0.0f, 0.0f};
    glm::vec3 finalOffset{0.0f, 0.0f, 0.0f};
    bool faceKiller = false;
    float forwardFactor = 0.0f;
    bool orientationSet = false;
    std::string anchor;
    std::int32_t anchorBone = -1;   // -2: the model origin
    glm::vec3 anchorOffset{0.0f, 0.0f, 0.0f};
    KRHoldFountainSpec holdFountain;
    float anchorHeight = 0.4f;
    float anchorFollowRate = 30.0f;
    float anchorMaxSpeed = 90.0f;
    float anchorSmoothing = 0.12f;
    float anchorPull = 0.8f;
    float heldLinearDamping = 0.35f;
    float heldAngularDamping = 0.88f;
    float releaseFling = 0.5f;
    float rotation = 0.0f;
    float trampleCarry = 0.7f;
    float trampleMaxSpeed = 55.0f;
    float trampleLift = 0.45f;
    float trampleWeightExponent = 0.5f;
    float trampleWeightMin = 0.5f;
    float trampleWeightMax = 3.0f;

    // ---- blood ----
    glm::vec3 bloodColor{0.35f, 0.02f, 0.01f};
    bool bloodColorSet = false;

    // ---- time of day (set by the spawning code, never by the loader) ----
    bool isNight = false;
    bool isDawn = false;

    // ---- fixed tuning: no key sets these ----
    float targetPlaceRadius = 500.0f;
    float targetReachDist = 28.0f;
    float zigMinDist = 103.0f;
    float turnRateBase = 0.6f;
    float turnRatePerRadian = 1.2f;
    float turnRateBoost = 2.5f;
    float slideStartAngle = 50.0f;   // degrees
    float slideFullAngle = 65.0f;    // degrees
    float slideSpeedMin = 12.0f;
    float slideSpeedMax = 40.0f;
    float slideTuning[2] = {40.0f, 0.5f};
    bool terrainSlideEnabled = true;
    bool slopeDeflectionEnabled = true;
    float slopeDeflectionMinAngle = 20.0f;   // degrees
    float slopeDeflectionTuning[2] = {0.6f, 0.3f};
    bool hazardDeflectionEnabled = true;
    float hazardDeflectionTuning[5] = {0.8f, 2.0f, 8.0f, 0.6f, 1.57f};
    float tiltProbeLength = 0.5f;
    float tiltProbeWidth = 0.25f;
    float maxPitch = 0.6f;
    float maxRoll = 0.4f;
    struct SightTuning {
        float curve[5] = {0.15f, 1.0f, 0.5f, 0.6f, 0.3f};
        bool flags[2] = {true, true};
    } sightTuning;
    float fieldOfViewDeg = 120.0f;
};
