// Keeps one species of creature on the map for one spawn entry of a hunt: reads the entry's record
// once, finds tiles that suit the species, spawns an initial population and tops it up at a fixed
// interval up to a ceiling. Herding species come as packs through the pack manager. A creature is
// a classic-AI creature appended to the session's creature list, or, for any other controller, an
// animated body from the entity pool appended to the session's remote bodies.
//
// The record comes from mods, so its numbers are distrusted: counts and search ranges are worked
// out in 64 bits, and a placement block with a key of the wrong type refuses the spawner (create
// returns null) while the session goes on. Main thread only; the random draws come from the pack
// manager's random source. The spawn procedure is in KRAISpawnerSpawn.cpp.
#pragma once
#include "ai/KRDensityMeter.h"
#include "ai/KRSpawnerPlacement.h"
#include "ai/PackConfig.h"
#include "platform/KRPathUtilities.h"
#include "world/KRAIRenderBackendGLB.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

class AudioAlertManager;
class KRAIEntityPool;
class KRClassicAIController;
class KRPhysicsWorld;
class KRRemotePlayerController;
class LocalAudioManager;
class V2CarFile;
class V2CarFilePreloader;
class V2MapFile;
class V2MapRscFile;

class KRAISpawner {
public:
    using Body = std::shared_ptr<KRRemotePlayerController>;
    using BodyList = std::vector<Body>;
    using CreatureList = std::vector<std::unique_ptr<KRClassicAIController>>;

    // The spawner of a spawn record, or null when its placement rules are refused (logged with
    // the spawn's name and the offending key).
    static std::unique_ptr<KRAISpawner> create(const nlohmann::json& record, std::shared_ptr<V2MapFile> mapFile,
                                               std::shared_ptr<V2MapRscFile> mapRsc, V2CarFilePreloader* preloader,
                                               std::shared_ptr<LocalAudioManager> audio,
                                               std::shared_ptr<AudioAlertManager> alerts, KRPhysicsWorld* physics,
                                               BodyList* remoteBodies, KRAIEntityPool* pool, std::string spawnName,
                                               CreatureList* creatures, std::int32_t huntableIndex);
    ~KRAISpawner();
    KRAISpawner(const KRAISpawner&) = delete;
    KRAISpawner& operator=(const KRAISpawner&) = delete;

    // ---- driving, by the spawn controller ----
    // One frame at a game time in milliseconds: periodic clean-up, then at most one spawn.
    void update(double nowMs);
    // The initial population; the number of attempts that made a creature.
    std::int64_t spawnInitial();
    // One attempt of the controller's fair-spawn batch; whether a creature was made.
    bool tryFairSpawn();
    bool canSpawn() const;
    // Live pooled bodies plus living (or begun-as-body) classic-AI creatures of this spawner.
    std::int64_t getActiveCount() const;
    void cleanupDeadEntities();

    // ---- tiles ----
    // The least distance to players in tiles: 60 for a dangerous species, else 0, or the
    // placement's minPlayerDistance when larger.
    float playerClearTiles() const;
    bool placementSafe(const glm::vec2& tile);
    std::optional<glm::vec2> findSafeSpawnTile();

    // ---- the spawn procedure (KRAISpawnerSpawn.cpp) ----
    // Makes at most one creature (or opens a pack with its first members); the pooled body made,
    // null otherwise: spawnedThisCall tells whether anything was made.
    Body spawnEntity();
    // A safe formation place beside the leader of the group's open pack, at height offset h.
    std::optional<glm::vec3> besideOpenPackLeader(float heightOffset);
    // Makes one classic-AI pack member at a given place; always null.
    Body spawnEntityAtPosition(const glm::vec3& place, std::uint32_t packId, std::int32_t slot);

    // ---- from the record ----
    std::string file;
    KRPathUtilities::SidecarOverrides sidecars;
    std::string animation;
    glm::vec2 position{0.0f};   // home tile
    nlohmann::json config;
    nlohmann::json attachAI;
    float frequency = 5000.0f;   // ms between spawns of update
    std::int32_t radius = 10;    // tiles; 0 pins the spawn to position, negative searches the whole map
    std::int32_t initial = 0;
    std::int32_t maxActive = -1;   // negative: no ceiling
    bool dangerous = true;
    KRSpawnerPlacement placement;
    float abundance = 1.0f;
    float densityInfluence = 1.0f;
    bool dormant = false;

    // ---- bookkeeping ----
    double lastSpawnTime = 0.0;   // ms
    std::int64_t totalSpawned = 0;
    std::vector<std::weak_ptr<KRRemotePlayerController>> spawnedBodies;
    std::unordered_set<std::uint64_t> spawnedIds;

    // ---- the session ----
    std::shared_ptr<V2MapFile> mapFile;
    std::shared_ptr<V2MapRscFile> mapRsc;
    V2CarFilePreloader* preloader = nullptr;
    std::shared_ptr<LocalAudioManager> audio;
    std::shared_ptr<AudioAlertManager> alerts;
    KRPhysicsWorld* physics = nullptr;
    BodyList* remoteBodies = nullptr;
    CreatureList* creatures = nullptr;   // null: no classic-AI spawning
    std::string spawnName;
    std::int32_t huntableIndex = -1;
    KRAIEntityPool* pool = nullptr;

    // ---- set by the spawn controller ----
    bool night = false;
    bool dawn = false;
    std::array<float, 2> difficultyModifiers{1.0f, 1.0f};   // sensitivity, aggression

    // ---- herd ----
    PackConfig herd;
    bool herdEnabled = false;
    std::string groupKey;
    PackKind packKind;
    enum Role : std::int32_t { NoRole = 0, Leader = 1, Member = 2 };
    std::int32_t role = NoRole;

    // ---- set by the spawn controller ----
    std::vector<ConfigGLBAnimation> glbAnimations;
    const std::vector<glm::vec3>* playerPositions = nullptr;   // world positions
    bool refusedNearPlayer = false;   // the last tile test failed only for a player too close
    std::int32_t configuredInitial = 0;
    std::int32_t configuredMaxActive = -1;
    KRDensityMeter* densityMeter = nullptr;
    KRDensityMeter::Category category = KRDensityMeter::Category::None;
    bool fairSpawnOnly = false;
    bool spawnedThisCall = false;

    // The sidecar overrides of a spawn record's "hdMaterials" object.
    static KRPathUtilities::SidecarOverrides sidecarsOf(const nlohmann::json& record);

    // A swimmer placed by a "water" rule keeps within the rule's depth band unless its record
    // names its own band.
    static void applyWaterBand(const KRSpawnerPlacement& rule, KRClassicAIController& creature);

    // The most spawn attempts one spawnInitial makes, however large the record's counts.
    static constexpr std::int64_t kMostInitialAttempts = 10000;

private:
    KRAISpawner(const nlohmann::json& record, KRSpawnerPlacement placementRule);
    // Whether the informational lines are printed ("aiSpawnerDebug"); failures always are.
    static bool debugLines();
    void readSpawnerBlock(const nlohmann::json& block);
    void readAttachAI(const nlohmann::json& record);
    void readHerd(const nlohmann::json& herdObject);
    void logCreated() const;
    std::optional<PackKind> givenKind() const;
    bool livesOn(const KRClassicAIController& creature) const;
    static std::int64_t drawBelow(std::int64_t bound);

    // Spawn procedure steps (KRAISpawnerSpawn.cpp).
    // Whether "attachAI"."controller" is "ClassicAI".
    bool controlledByClassicAI() const;
    // "attachAI"."args", the creature's configuration (null when absent).
    const nlohmann::json& creatureArgs() const;
    Body trySpawn();
    bool joinsOpenPack();
    Body takeBody();
    float drawHeightOffset() const;
    float groundAt(float x, float z) const;
    Body finishBody(Body body, const glm::vec2& tile);
    std::unique_ptr<KRClassicAIController> makeCreature(const std::shared_ptr<V2CarFile>& model,
                                                        const glm::vec3& place);
    void spawnClassicAI(const glm::vec3& place, const glm::vec2& tile, float heightOffset);
    struct PackJoin {
        std::uint32_t packId = 0;
        std::int32_t slot = 0;
        bool fillPack = false;
    };
    PackJoin joinPack(KRClassicAIController& creature);
    void fillNewPack(const PackJoin& join, const glm::vec3& place, float heightOffset);
    void addPackMember(const glm::vec3& place, std::uint32_t packId, std::int32_t slot);

    double lastCleanupTime = 0.0;   // ms
};
