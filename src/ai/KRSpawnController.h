// Puts a hunt's creatures on the map and keeps them there. The controller owns every spawner of
// the session and every live classic-AI creature, whoever made it: a fixed spawner, a direct spawn
// of the spawn list, an on-demand spawn of a mission or an attendant. Set-up (this file's source)
// turns the spawn list into spawners and creatures within the 512 limit; the per-frame update
// (KRSpawnControllerUpdate.cpp) recounts the density meter, shares the huntable capacity in fair
// batches, drives the player-relative spawners, spaces crowded creatures, lets far creatures
// sleep and indexes the awake ones; restaging (KRSpawnControllerRestage
// .cpp) rebuilds the hunt for a spawn group, the wildlife settings, a mission or a map swap;
// KRSpawnControllerPlace.cpp places creatures and players on demand; KRSpawnControllerPrewarm.cpp
// readies models and bodies and seeds the ambient anchors.
//
// Spawn entries come from mods: a bad entry is refused with a message naming it, and no exception
// leaves set-up or the update. Main thread only, outside the parallel AI stage.
#pragma once
#include "ai/KRAIPlayerRelativeSpawner.h"
#include "ai/KRAIProximityGrid.h"
#include "ai/KRAISpatialGrid.h"
#include "ai/KRAISpawner.h"
#include "ai/KRCreatureSpacing.h"
#include "ai/KRDensityMeter.h"
#include "ai/KREngagementRequest.h"
#include "ai/KRSpawnAttendants.h"
#include "config/ConfigSpawn.h"
#include "render/core/KRTimeOfDay.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

class AudioAlertManager;
class KRAIEntityPool;
class KREngagementDirector;
class KREngagementSnapshot;
class KRClassicAIController;
class KRFoliageSpreadService;
class KRGameConfiguration;
class KRNavData;
class KRPhysicsWorld;
class LocalAudioManager;
class V2CarFilePreloader;
class V2MapFile;
class V2MapRscFile;

class KRSpawnController {
public:
    using Category = KRDensityMeter::Category;
    using CreatureList = KRAISpawner::CreatureList;

    struct Dependencies {
        std::shared_ptr<V2MapFile> map;
        std::shared_ptr<V2MapRscFile> mapResources;
        V2CarFilePreloader* carPreloader = nullptr;
        std::shared_ptr<LocalAudioManager> audio;
        std::shared_ptr<AudioAlertManager> alerts;
        bool multiplayer = false;
        std::function<KRNavData*()> navData;
        std::function<KRFoliageSpreadService*()> foliageSpread;
        // 64 random bits for the hunt seed when KR_HUNT_SEED gives none; empty reads /dev/urandom.
        std::function<std::uint64_t()> deviceSeed;
    };

    // One row of the wildlife menu: a species, or a heading with an empty key.
    struct WildlifeSpeciesOption {
        std::string key;
        std::string label;
        bool heading = false;
        bool operator==(const WildlifeSpeciesOption&) const = default;
    };

    static constexpr std::int32_t kMaxSpawnsPerLoad = 512;
    static constexpr std::int32_t kNormalDensity = 2048;
    static constexpr double kDensityResyncMs = 1000.0;
    static constexpr double kFairBatchMs = 5000.0;
    static constexpr std::int32_t kMostFairPasses = 200;
    static constexpr float kDormancyRadiusTiles = 150.0f;
    static constexpr std::int32_t kPlacementDraws = 100;
    static constexpr std::int32_t kFallbackMarginTiles = 12;
    static constexpr float kLandingExclusionTiles = 20.0f;
    static constexpr std::uint64_t kAnchorSeedStep = 0x9E3779B97F4A7C15ull;
    static constexpr std::int32_t kAnchorBudget = 6;

    explicit KRSpawnController(Dependencies deps);
    ~KRSpawnController();
    KRSpawnController(const KRSpawnController&) = delete;
    KRSpawnController& operator=(const KRSpawnController&) = delete;

    // ---- set-up ----
    void loadFromConfig(const KRGameConfiguration& configuration);
    void loadFromSpawns(const KRGameConfiguration& configuration, const std::vector<ConfigSpawn>& spawns);
    std::vector<ConfigSpawn> filterSpawnsByGroup(const std::string& group) const;
    Category classifySpawnCategory(const ConfigSpawn& spawn) const;
    static Category meterCategoryForFixedSpawner(Category category);
    float computeDensityMultiplier() const;
    float ambientScaleFor(Category category) const;
    void createSpawnersFromConfig(const std::vector<ConfigSpawn>& spawns);
    // A spawn's key: its spawn id, or its name without one.
    static const std::string& spawnKey(const ConfigSpawn& spawn);

    // ---- per frame ----
    void update(double nowMs, const glm::vec3& player);
    void updateMultiplayer(double nowMs, const std::vector<glm::vec3>& players);
    void resyncDensityMeter();
    void runFairSpawnBatch();
    // Pushes overlapping creatures apart, with the seconds since the previous call.
    void runSpacing(double nowMs);
    std::uint32_t processDespawns();
    bool removeEntity(std::uint32_t id, std::int32_t cause);
    std::set<std::int32_t> getLiveHuntableConfigIDs() const;

    // ---- restaging ----
    void setActiveSpawnGroup(const std::string& group);
    void applyWildlife(std::int32_t density, const std::set<std::string>& switchedOff);
    std::vector<WildlifeSpeciesOption> wildlifeSpeciesOptions(
        const std::function<std::string(const ConfigSpawn&)>& labelOf,
        const std::function<std::string(const ConfigSpawn&)>& groupOf) const;
    static std::string groupName(const ConfigSpawn& spawn, const std::map<std::string, std::string>& modNames);
    void suspendSpawning();
    void suspendSpawning(const std::function<bool(const ConfigSpawn&)>& keep);
    void resumeSpawning();
    void repopulate();
    void forceReset();
    void clearAll();
    void setTimeOfDay(TimeOfDay time);
    void setPhysicsWorld(KRPhysicsWorld* world);
    void cleanupEntityCollision(KRClassicAIController* creature);

    // ---- on demand ----
    std::uint64_t spawnCreatureNear(const ConfigSpawn& spawn, const glm::vec3& near, float minRadius, float maxRadius,
                                    const std::string& namePrefix, const nlohmann::json* argsOverride,
                                    const glm::vec3* exactPosition);
    std::optional<glm::vec3> findStandingSpotNear(const glm::vec3& near, float minRadius, float maxRadius);
    glm::vec3 pickSafeLanding(const std::function<glm::vec3()>& pick, float tileLength, float clearanceTiles,
                              std::int32_t attempts);
    static void stampSpawnIdentity(nlohmann::json& args, const ConfigSpawn& spawn);
    std::uint64_t spawnAttendant(const KRSpawnAttendants::Rule& rule, const KRSpawnAttendants::Creature& host);

    // ---- prewarm and anchors ----
    void prewarmEntityPool(const std::vector<ConfigSpawn>& spawns);
    // The bodies a pooled spawn prewarms and the most its pool keeps.
    static std::pair<std::int32_t, std::int32_t> poolCounts(const nlohmann::json& source);
    void configureAnchors();
    // Seeds every spawner's anchors on the first call, then stands herds up and down around the
    // players within one budget of kAnchorBudget creatures a frame, and prunes empty packs.
    void updateAnchors(double nowMs, const std::vector<glm::vec3>& players);
    float playerRelativeCullRadiusTiles() const;
    // The hunt seed: KR_HUNT_SEED when set and not 0, else the device's 64 bits (two draws of the
    // system's random device when none is given) with the lowest bit flipped.
    static std::uint64_t chooseHuntSeed(const std::function<std::uint64_t()>& device = {});
    // KR_HUNT_SEED read as a decimal number; 0 when it is unset or does not read.
    static std::uint64_t environmentHuntSeed();
    // The block a spawn's placement rule is read from: "spawner", else "playerRelativeSpawner",
    // else "spawnWith"; null when it has none.
    static const nlohmann::json& placementBlockOf(const nlohmann::json& source);
    static std::uint64_t anchorSeed(std::uint64_t huntSeed, std::size_t spawnerIndex);
    // Replaces the random engine's seed so that a run repeats exactly.
    void reseed(std::uint32_t seed) { random.seed(seed); }

    // ---- read by the session and the creature stage ----
    const CreatureList& creatures() const { return liveCreatures; }
    const std::vector<std::unique_ptr<KRAISpawner>>& spawners() const { return fixedSpawners; }
    const KRAISpawner::BodyList& bodies() const { return pooledEntities; }
    const KRAIProximityGrid& proximityIndex() const { return proximityGrid; }
    const KRAISpatialGrid& dormancyGrid() const { return spatialGrid; }
    const KRDensityMeter& meter() const { return densityMeter; }
    KRDensityMeter& meter() { return densityMeter; }
    const KRSpawnAttendants& attendantService() const { return attendants; }
    const std::vector<ConfigSpawn>& attendantEntries() const { return attendantSpawns; }
    const std::string& activeGroup() const { return activeSpawnGroup; }
    std::int32_t density() const { return maxDensity; }
    bool holdsForMission() const { return missionHold; }
    std::int32_t spawnsPlaced() const { return spawnCounter; }
    std::uint64_t seedOfHunt() const { return huntSeed; }
    TimeOfDay currentTimeOfDay() const { return timeOfDay; }
    // The spawn key a creature was made for; null when unknown.
    const std::string* spawnKeyOf(std::uint64_t creatureId) const;

    // ---- installed by the session ----
    std::function<void(std::vector<KRAIProximityGrid::ControlledBody>&)> proximityExtras;
    std::function<void(std::uint32_t id, std::int32_t cause)> onCreatureDespawned;
    std::function<void(KRClassicAIController*)> onCreatureRemoving;

    // A player-relative spawner with the creatures per neighbourhood and the anchor seed it was
    // last configured with.
    struct PlayerRelativeEntry {
        std::unique_ptr<KRAIPlayerRelativeSpawner> spawner;
        double target = 0.0;      // creatures around a player, set by configureAnchors
        std::uint64_t seed = 0;   // of its ambient anchors
    };
    const std::vector<PlayerRelativeEntry>& playerRelativeEntries() const { return playerRelativeSpawners; }

    // ---- engagement: the director granting creatures their attacks on the players ----
    // The players the creature stage saw this frame, for the next engagement step.
    void setEngagementPlayers(std::vector<KREngagementPlayer> players) { engagementPlayers = std::move(players); }
    // With the "engagement" section on: builds the director once, notes the dead creatures, steps
    // it with the living creatures' requests and hands every creature the snapshot.
    void runEngagement(double nowSeconds);
    // A creature's strike on a player, from the contact resolver.
    void noteStrike(std::uint8_t player, std::uint64_t creature, float damage, bool downed, double now);
    // Null until the director is built.
    const KREngagementSnapshot* engagementSnapshot() const;
    const KREngagementDirector* engagement() const { return engagementDirector.get(); }

private:

    // Set-up steps.
    void load(const KRGameConfiguration& configuration, bool fromMenu, std::size_t listed);
    void applyMapSettings(const KRGameConfiguration& configuration);
    void registerAttendants(const std::vector<ConfigSpawn>& spawns);
    // Whether the entry counts toward the limit.
    bool createFromEntry(const ConfigSpawn& spawn);
    bool createPlayerRelative(const ConfigSpawn& spawn, nlohmann::json& source);
    void setUpPlayerRelative(KRAIPlayerRelativeSpawner& spawner, const ConfigSpawn& spawn);
    void seedAllAnchors();
    void creatureStoodDown(std::uint32_t id, std::int32_t reason);
    void createFallbackSpawner(const ConfigSpawn& spawn, nlohmann::json& source, const std::string& type);
    void createFixedSpawner(const ConfigSpawn& spawn, nlohmann::json& source);
    KRAISpawner* setUpFixedSpawner(const ConfigSpawn& spawn, const nlohmann::json& source, float density,
                                   bool unmetered, bool exact, std::int32_t& placed);
    bool createDirectSpawn(const ConfigSpawn& spawn, const nlohmann::json& source);
    void sizeGrids();
    void setUpCreature(KRClassicAIController& creature, const ConfigSpawn& spawn);

    // Update steps.
    void syncDifficulty();
    void runDormancy();
    void buildProximityIndex();
    void runAttendants(double nowMs, const std::vector<glm::vec3>& players);
    CreatureList::iterator destroyCreature(CreatureList::iterator at);
    void sendDespawnNotice();
    std::string stagingSummary(const char* last) const;
    void restage(const std::string& group);

    // Placement steps.
    bool tileAccepted(const glm::ivec2& tile, const KRSpawnerPlacement& rule, const KRNavData* nav) const;
    glm::ivec2 drawRingTile(const glm::ivec2& centre, float inner, float outer);
    std::optional<glm::ivec2> scanNearest(const glm::ivec2& centre, float outer, const KRSpawnerPlacement& rule,
                                          const KRNavData* nav, float& distance) const;
    std::string centreReason(const glm::ivec2& centre, const KRSpawnerPlacement& rule, const KRNavData* nav) const;
    float capRadius(float radius) const;
    std::optional<glm::ivec2> chooseTile(const ConfigSpawn& spawn, const KRSpawnerPlacement& rule,
                                         const glm::ivec2& centre, float inner, float outer);
    double unitDraw();

    // ---- the session ----
    std::shared_ptr<V2MapFile> map;
    std::shared_ptr<V2MapRscFile> mapResources;
    V2CarFilePreloader* carPreloader = nullptr;
    std::shared_ptr<LocalAudioManager> audio;
    std::shared_ptr<AudioAlertManager> alerts;
    bool multiplayer = false;
    std::function<KRNavData*()> navData;
    std::function<KRFoliageSpreadService*()> foliageSpread;
    std::function<std::uint64_t()> deviceSeed;

    KRPhysicsWorld* physicsWorld = nullptr;
    std::unique_ptr<KRAIEntityPool> entityPool;
    KRAISpawner::BodyList pooledEntities;
    CreatureList liveCreatures;
    std::vector<std::unique_ptr<KRAISpawner>> fixedSpawners;
    std::vector<std::string> fixedSpawnerKeys;   // the spawn key of each fixed spawner
    std::vector<PlayerRelativeEntry> playerRelativeSpawners;
    const KRGameConfiguration* configuration = nullptr;
    std::vector<ConfigSpawn> configSpawns;
    std::string activeSpawnGroup;
    TimeOfDay timeOfDay = TimeOfDay::Day;
    bool trophyMode = false;
    bool editorMode = false;
    std::int32_t maxDensity = kNormalDensity;
    float ambientDensity = 1.0f;
    bool missionHold = false;
    std::function<bool(const ConfigSpawn&)> keepDuringSuspension;
    std::set<std::string> disabledSpecies;
    KRDensityMeter densityMeter;
    double lastDensityResyncMs = 0.0;
    double lastFairBatchMs = 0.0;
    std::mt19937 random;
    float appliedAggression = 1.0f;
    float appliedSensitivity = 1.0f;
    std::int32_t spawnCounter = 0;
    KRSpawnAttendants attendants;
    std::vector<ConfigSpawn> attendantSpawns;
    std::uint64_t huntSeed = 0;
    bool anchorsSeeded = false;
    KRCreatureSpacing spacing;
    double lastSpacingSec = -1.0;
    KRAISpatialGrid spatialGrid;
    KRAIProximityGrid proximityGrid;
    bool proximityEnabled = false;
    std::vector<KRAIProximityGrid::ControlledBody> proximityExtraEntries;
    std::vector<KRClassicAIController*> proximityCreatures;   // reused by each index build
    std::vector<glm::vec3> playerPositions;
    mutable std::unordered_map<std::uint64_t, std::string> creatureSpawnKeys;
    std::unique_ptr<KREngagementDirector> engagementDirector;
    std::vector<KREngagementPlayer> engagementPlayers;
    double lastEngagementStep = -1.0;
};
