// Lets dead creatures fall under physics: once a creature's death clip has ended (at once for one
// knocked out by a blow) its body becomes a ragdoll on its own model, sized and weighted from the
// creature, stepped every frame with scuff dust, frozen for a pickup ship once it rests, and dropped
// when the creature goes away or lives again. A body that cannot ragdoll keeps its death pose and
// is not tried again while the creature stays dead. Main thread, in the ragdoll phase.
#pragma once
#include "physics/KRHunterRagdoll.h"
#include "physics/KRHunterRagdollBody.h"
#include "physics/KRRagdollObstacle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

class KRClassicAIController;
class KRRagdollScuffDust;
class KRRagdollWorld;

class KRCreatureRagdolls {
public:
    using CreatureList = std::vector<std::unique_ptr<KRClassicAIController>>;

    struct Dependencies {
        KRRagdollWorld* world = nullptr;
        CreatureList* creatures = nullptr;
        KRHunterRagdoll::GroundHeight groundHeight;   // the map's height at (x, z)
        std::function<std::vector<KRRagdollObstacle>(const glm::vec3& position, float radius)> obstaclesNear;
        KRRagdollScuffDust* scuffDust = nullptr;
        std::function<glm::vec3()> viewerPosition;
        bool enabled = true;
    };

    // A creature body's scuff-dust key: the creature id with 3 in its top byte.
    static std::uint64_t scuffKey(std::uint64_t creatureId);

    explicit KRCreatureRagdolls(Dependencies dependencies);
    ~KRCreatureRagdolls();

    // Starts ragdolls for dead creatures that are ready and tidies the bodies; true while a
    // tracked body is not frozen.
    bool prepare(double now);
    // Starts one creature's ragdoll.
    bool start(KRClassicAIController& creature, double now);
    // Steps the bodies.
    void update(double now);

    bool tracks(std::uint64_t creatureId) const { return bodies.count(creatureId) != 0; }
    bool refuses(std::uint64_t creatureId) const { return refused.count(creatureId) != 0; }

private:
    struct Body {
        KRClassicAIController* creature = nullptr;   // not owned
        std::unique_ptr<KRHunterRagdollBody> body;
    };

    bool ready() const;
    void keepTrackedBody(std::uint64_t id, KRClassicAIController& creature);
    bool waitsOrStays(const KRClassicAIController& creature, double now) const;
    void dropBody(std::uint64_t id);
    void forgetUnseen(const std::unordered_set<std::uint64_t>& seen);
    KRHunterRagdoll::Tuning tuningFor(const KRClassicAIController& creature, float height) const;
    KRHunterRagdoll::Hit hitFor(const KRClassicAIController& creature, KRHunterRagdoll::Tuning& tuning, float height) const;
    KRHunterRagdollBody::Pose deathPose(const KRClassicAIController& creature) const;
    void clearRagdolled(std::uint64_t id) const;

    Dependencies deps;
    std::unordered_map<std::uint64_t, Body> bodies;
    std::unordered_set<std::uint64_t> refused;
};
