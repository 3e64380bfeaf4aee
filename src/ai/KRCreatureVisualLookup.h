// How the body a projectile hit looks: which model a wound goes on, what colour the body's blood
// is and how hurt it is. It answers for a creature of this machine, a creature or computer hunter
// replicated from the host, another player, or the local player wearing a creature.
#pragma once
#include "world/core/BulletImpactSlot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

class KRClassicAIController;
class KRGeometry;
class KRRemotePlayerController;
struct KRProjectileImpact;

struct KRCreatureVisual {
    glm::vec3 bloodColor{0.0f};   // (0, 0, 0): no colour of its own
    float healthFraction = 1.0f;
    // The body's model now, null once it is gone.
    std::function<KRGeometry*()> geometry;
    // Records a wound on the model while it lives: position, direction, time, face, u, v, colour, kind.
    std::function<void(const glm::vec3&, const glm::vec3&, float, int, float, float, const glm::vec3&, WoundKind)>
        recordWound;
};

class KRCreatureVisualLookup {
public:
    using CreatureList = std::vector<std::unique_ptr<KRClassicAIController>>;
    struct ReplicaBody {
        std::shared_ptr<KRRemotePlayerController> body;
        glm::vec3 bloodColor{0.0f};
    };
    // The local player while he wears a creature.
    struct LocalCreature {
        std::weak_ptr<KRGeometry> body;
        std::optional<glm::vec3> bloodColor;
        float health = 0.0f;
        float maxHealth = 0.0f;
    };
    using ReplicaMap = std::unordered_map<std::uint64_t, ReplicaBody>;
    using PlayerMap = std::unordered_map<std::uint8_t, std::shared_ptr<KRRemotePlayerController>>;
    using BloodMap = std::unordered_map<std::uint8_t, glm::vec3>;
    using HunterBody = std::function<KRRemotePlayerController*(std::uint8_t playerId)>;

    // A replicated computer hunter's body key: the player id with 0xB07 in bits 32 to 43.
    static std::uint64_t hunterReplicaKey(std::uint8_t playerId);

    std::optional<KRCreatureVisual> operator()(const KRProjectileImpact& impact) const;

    const CreatureList* creatures = nullptr;      // null counts as empty, like the maps
    const ReplicaMap* replicaBodies = nullptr;
    const PlayerMap* remotePlayers = nullptr;
    const BloodMap* avatarBlood = nullptr;        // players' avatar blood colours
    std::function<std::uint8_t()> localPlayerId;  // the session's local player id
    std::function<std::optional<LocalCreature>()> localCreature;
    const HunterBody* hunterBody = nullptr;

private:
    std::optional<KRCreatureVisual> creatureVisual(const KRProjectileImpact& impact) const;
    KRCreatureVisual playerVisual(const KRProjectileImpact& impact) const;
    KRClassicAIController* localCreatureById(std::uint64_t id) const;
    std::weak_ptr<KRGeometry> hunterModel(std::uint8_t playerId) const;
};
