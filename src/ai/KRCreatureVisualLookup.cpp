#include "ai/KRCreatureVisualLookup.h"

#include "ai/KRClassicAIController.h"
#include "combat/KRProjectileImpact.h"
#include "network/KRRemotePlayerController.h"
#include "world/core/KRGeometry.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kFirstHunterId = 130;
constexpr std::uint8_t kLastHunterId = 193;

// Finds the model again on each call; null once it is gone.
std::function<KRGeometry*()> modelGetter(std::weak_ptr<KRGeometry> model)
{
    return [model] { return model.lock().get(); };
}

// Records on the model while it lives.
auto woundRecorder(std::weak_ptr<KRGeometry> model)
{
    return [model](const glm::vec3& position, const glm::vec3& direction, float time, int face, float u, float v,
                   const glm::vec3& colour, WoundKind kind) {
        if (const std::shared_ptr<KRGeometry> live = model.lock()) {
            live->recordBulletImpact(position, direction, time, face, u, v, colour, 0, kind, 0.0f, 0);
        }
    };
}

std::weak_ptr<KRGeometry> modelOf(const KRRemotePlayerController* body)
{
    return body ? std::weak_ptr<KRGeometry>(body->geometry) : std::weak_ptr<KRGeometry>();
}

} // namespace

std::uint64_t KRCreatureVisualLookup::hunterReplicaKey(std::uint8_t playerId)
{
    return std::uint64_t{playerId} | (std::uint64_t{0xB07} << 32);
}

std::optional<KRCreatureVisual> KRCreatureVisualLookup::operator()(const KRProjectileImpact& impact) const
{
    if (impact.targetPlayerId == KRProjectileImpact::kCreatureTarget) return creatureVisual(impact);
    return playerVisual(impact);
}

KRClassicAIController* KRCreatureVisualLookup::localCreatureById(std::uint64_t id) const
{
    if (!creatures) return nullptr;
    const auto found = std::find_if(creatures->begin(), creatures->end(),
                                    [id](const auto& creature) { return creature && creature->getUniqueId() == id; });
    return found == creatures->end() ? nullptr : found->get();
}

std::optional<KRCreatureVisual> KRCreatureVisualLookup::creatureVisual(const KRProjectileImpact& impact) const
{
    const std::uint64_t id = impact.creature ? impact.creature->getUniqueId() : impact.creatureId;
    const KRClassicAIController* creature = impact.creature ? impact.creature : localCreatureById(id);
    if (creature) {
        KRCreatureVisual visual;
        if (creature->config.bloodColorSet) visual.bloodColor = creature->config.bloodColor;
        visual.healthFraction = creature->maxHealth > 0.0f ? creature->health / creature->maxHealth : 1.0f;
        visual.geometry = [this, id]() -> KRGeometry* {
            const KRClassicAIController* found = localCreatureById(id);
            return found ? found->getGeometry().get() : nullptr;
        };
        return visual;
    }
    if (!replicaBodies) return std::nullopt;
    const auto replica = replicaBodies->find(impact.creatureId);
    if (replica == replicaBodies->end()) return std::nullopt;
    KRCreatureVisual visual;
    visual.bloodColor = replica->second.bloodColor;
    visual.geometry = [this, id = impact.creatureId]() -> KRGeometry* {
        const auto again = replicaBodies->find(id);
        return again == replicaBodies->end() || !again->second.body ? nullptr : again->second.body->geometry.get();
    };
    visual.recordWound = woundRecorder(modelOf(replica->second.body.get()));
    return visual;
}

std::weak_ptr<KRGeometry> KRCreatureVisualLookup::hunterModel(std::uint8_t playerId) const
{
    std::weak_ptr<KRGeometry> model = hunterBody && *hunterBody ? modelOf((*hunterBody)(playerId)) : std::weak_ptr<KRGeometry>();
    if (!model.expired() || !replicaBodies) return model;
    const auto replica = replicaBodies->find(hunterReplicaKey(playerId));
    return replica == replicaBodies->end() ? model : modelOf(replica->second.body.get());
}

KRCreatureVisual KRCreatureVisualLookup::playerVisual(const KRProjectileImpact& impact) const
{
    const std::uint8_t player = impact.targetPlayerId;
    KRCreatureVisual visual;
    std::weak_ptr<KRGeometry> model;
    const auto remote = remotePlayers ? remotePlayers->find(player) : PlayerMap::const_iterator{};
    const std::optional<LocalCreature> local =
        localPlayerId && localCreature && localPlayerId() == player ? localCreature() : std::nullopt;
    if (remotePlayers && remote != remotePlayers->end()) {
        model = modelOf(remote->second.get());
        if (avatarBlood && avatarBlood->count(player)) visual.bloodColor = avatarBlood->at(player);
    } else if (local) {
        model = local->body;
        if (local->bloodColor) visual.bloodColor = *local->bloodColor;
        visual.healthFraction = local->maxHealth > 0.0f ? std::clamp(local->health / (100.0f * local->maxHealth), 0.0f, 1.0f)
                                                        : 1.0f;
    } else if (player >= kFirstHunterId && player <= kLastHunterId) {
        model = hunterModel(player);
    }
    if (model.expired()) return visual;
    visual.geometry = modelGetter(model);
    if (!impact.handlesWound) visual.recordWound = woundRecorder(model);
    return visual;
}
