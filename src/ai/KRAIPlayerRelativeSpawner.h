// Keeps one species present around the players without simulating it over the whole map. Herd
// sites are seeded over the map from the hunt seed (KRAmbientAnchors); a herd stands up as
// classic-AI creatures when a player comes within the neighbourhood radius, and stands down when
// no player has been near for the sleep delay. Which members are alive is kept while the herd
// sleeps, so a killed animal stays dead until its region is forgotten.
//
// Made and driven by the spawn controller, on the host or in a solo game. The spawn entry comes
// from a mod: herd sizes are capped and the counts are bounded by the anchors. Main thread only.
#pragma once
#include "ai/KRAmbientAnchors.h"
#include "ai/KRDensityMeter.h"
#include "ai/KRSpawnerPlacement.h"
#include "ai/PackConfig.h"
#include "platform/KRPathUtilities.h"
#include "world/KRAIRenderBackendGLB.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

class AudioAlertManager;
class KRClassicAIController;
class KRFoliageSpreadService;
class KRPhysicsWorld;
class LocalAudioManager;
class V2CarFilePreloader;
class V2MapFile;
class V2MapRscFile;

class KRAIPlayerRelativeSpawner {
public:
    using CreatureList = std::vector<std::unique_ptr<KRClassicAIController>>;
    using CreatureIndex = std::unordered_map<std::uint64_t, KRClassicAIController*>;
    using FoliageGetter = std::function<KRFoliageSpreadService*()>;

    static constexpr float kRegionSizeTiles = 128.0f;
    static constexpr double kSleepDelaySeconds = 3.0;
    static constexpr double kForgetDelaySeconds = 600.0;
    static constexpr double kPlanIntervalSeconds = 0.25;
    static constexpr float kStandingDrop = 0.75f;   // creatures stand this far below the ground
    // The most members a herd of a mod's record may have: every member is a creature standing
    // up in one frame.
    static constexpr std::int32_t kMostHerdMembers = 64;

    KRAIPlayerRelativeSpawner(const nlohmann::json& config, std::shared_ptr<V2MapFile> map,
                              std::shared_ptr<V2MapRscFile> rsc, V2CarFilePreloader* preloader,
                              std::shared_ptr<LocalAudioManager> audio, std::shared_ptr<AudioAlertManager> alerts,
                              KRPhysicsWorld* physics, std::string name, CreatureList* creatures,
                              std::int32_t huntableConfigId);
    ~KRAIPlayerRelativeSpawner();
    KRAIPlayerRelativeSpawner(const KRAIPlayerRelativeSpawner&) = delete;
    KRAIPlayerRelativeSpawner& operator=(const KRAIPlayerRelativeSpawner&) = delete;

    // Lays the anchors out for that many creatures per neighbourhood; drops earlier anchors and herds.
    void configureAnchors(double countPerNeighbourhood, std::uint64_t seed, FoliageGetter foliage);
    // One frame at a game time in milliseconds; every creature stood up takes one from the budget
    // (a herd stands whole, so the budget may end below 0) and enters the id map.
    void update(double nowMs, const std::vector<glm::vec3>& players, CreatureIndex& ids, std::int32_t& budget);
    void wake(std::int32_t anchor, CreatureIndex& ids, std::int32_t& budget);
    void sleep(std::int32_t anchor, CreatureIndex& ids, std::vector<std::uint64_t>& stoodDown);
    // The new creature's id, or 0 when none stood up.
    std::uint64_t standUp(const glm::vec3& position, std::uint32_t packId, std::int32_t role);

    std::size_t awakeCreatures() const;
    float heightOffset() const;
    bool isHarmlessScenery(const KRClassicAIController& creature) const;
    const KRAmbientAnchors* ambientAnchors() const { return anchors.get(); }
    // Cover share and neighbourhood as configured.
    float neighbourhoodRadius() const { return std::max(maxRadius, 1.0f); }
    float hysteresisMargin() const { return std::max(0.2f * maxRadius, 4.0f); }

    // ---- from the spawn entry ----
    std::string modelFile;
    std::vector<ConfigGLBAnimation> glbAnimations;   // set by the spawn controller
    KRPathUtilities::SidecarOverrides materialOverrides;
    nlohmann::json attachAI;
    bool classicAI = false;
    std::int32_t targetCount = 10;
    float maxRadius = 20.0f;   // tiles
    bool swarm = false;
    bool flyingAmbient = false;
    KRSpawnerPlacement placement;
    PackConfig herd;
    bool isHerd = false;
    float coverShare = 0.0f;
    bool coverExplicit = false;
    std::function<bool(const glm::vec2&)> inCover;   // set by configureAnchors; counts sites in cover
    std::size_t loggedAnchorCount = 0;

    // ---- the session ----
    std::shared_ptr<V2MapFile> map;
    std::shared_ptr<V2MapRscFile> rsc;
    V2CarFilePreloader* preloader = nullptr;
    std::shared_ptr<LocalAudioManager> audio;
    std::shared_ptr<AudioAlertManager> alerts;
    KRPhysicsWorld* physics = nullptr;
    CreatureList* creatures = nullptr;
    std::string name;
    std::int32_t huntableConfigId = -1;

    // ---- set by the spawn controller ----
    std::function<void(std::uint32_t id, std::int32_t reason)> onCreatureStoodDown;
    bool night = false;
    bool dawn = false;
    std::array<float, 2> difficultyModifiers{1.0f, 1.0f};   // sensitivity, aggression
    KRDensityMeter::Category densityCategory = KRDensityMeter::Category::None;
    // The process-wide rand() by default; tests install their own sequence.
    std::function<int()> randomInt;

    // ---- herds ----
    std::int32_t standUpCount = 0;
    std::unique_ptr<KRAmbientAnchors> anchors;
    std::unordered_map<std::int32_t, std::vector<std::uint64_t>> awakeHerds;   // one id per member, 0: none
    std::vector<std::int32_t> pendingWake;
    double nextPlanTime = 0.0;

private:
    void readEntry(const nlohmann::json& config);
    void readHerd(const nlohmann::json& args);
    static bool debugLines();
    KRAmbientAnchors::Params anchorParams(double count, std::uint64_t seed) const;
    std::function<std::optional<glm::vec2>(const glm::vec2&)> makeCoverFinder(FoliageGetter foliage) const;
    void plan(double now, const std::vector<glm::vec3>& players, CreatureIndex& ids);
    void logAnchorCount();
    std::optional<glm::vec2> herdPosition(std::int32_t anchor, const CreatureIndex& ids) const;
    bool herdEngaged(std::int32_t anchor, const CreatureIndex& ids) const;
    float standingHeight(const glm::vec2& tile, float offset) const;
    void removeStoodDown(const std::vector<std::uint64_t>& stoodDown);
    std::uint64_t createCreature(const glm::vec3& position, std::uint32_t packId, std::int32_t role);
    const nlohmann::json& creatureArgs() const;
};
