#include "ai/KRCreatureContactResolver.h"

#include "ai/DeathBodyPlacement.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRHunterCorpseModel.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "network/KRRemotePlayerController.h"
#include "network/NetworkManager.h"
#include "player/core/KRBasePlayerController.h"
#include "resources/KRResourceId.h"
#include "scripting/KRMissionDirector.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace {

constexpr std::uint8_t kCreatureAttacker = 255;

template <typename Fn>
const Fn& requiredDependency(const Fn& fn, const char* name)
{
    if (!fn) {
        std::cerr << "[Contacts] KRCreatureContactResolver needs its " << name << " dependency" << std::endl;
        std::abort();
    }
    return fn;
}

KRBlowSpec blowSpecOf(const ClassicAIConfig& c)
{
    KRBlowSpec blow;
    blow.impulsePerSpeed = c.trampleCarry;
    blow.maxImpulse = c.trampleMaxSpeed;
    blow.lift = c.trampleLift;
    blow.massExponent = c.trampleWeightExponent;
    blow.minFactor = c.trampleWeightMin;
    blow.maxFactor = c.trampleWeightMax;
    return blow;
}

float boundsHeight(const KRClassicAIController& creature)
{
    glm::vec3 lo, hi;
    creature.getWorldAABB(lo, hi);
    return hi.y - lo.y;
}

glm::vec3 turnedByDegrees(const glm::vec3& v, float degrees)
{
    const float d = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(d), s = std::sin(d);
    return {v.x * c - v.z * s, 0.0f, v.x * s + v.z * c};
}

} // namespace

// What the frame knows of the session, read once per call.
struct KRCreatureContactResolver::Session {
    Network::NetworkManager* network = nullptr;
    std::uint8_t localId = 0;
    bool host = false;
    KRBasePlayerController* local = nullptr;

    bool isLocal(std::uint8_t player) const { return player == localId; }
    bool creatureAvatar(std::uint8_t player) const { return network && network->hasCreatureAvatar(player); }
};

KRCreatureContactResolver::KRCreatureContactResolver(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

KRCreatureContactResolver::Session KRCreatureContactResolver::session() const
{
    Session s;
    s.network = m_deps.network ? m_deps.network() : nullptr;
    if (s.network) {
        s.localId = s.network->localPlayerId();
        s.host = s.network->isHost();
    }
    s.local = m_deps.localPlayer ? m_deps.localPlayer() : nullptr;
    return s;
}

bool KRCreatureContactResolver::localAlive(const Session&, double now) const
{
    KRBasePlayerController* player = m_deps.player ? m_deps.player() : nullptr;
    return player && player->isAlive(now);
}

bool KRCreatureContactResolver::mayHurtLocal(const Session& s, double now) const
{
    return s.local && !s.local->playsCreature() && localAlive(s, now);
}

bool KRCreatureContactResolver::mayHurtRemote(const Session& s, std::uint8_t player) const
{
    return s.host && !s.creatureAvatar(player);
}

KRClassicAIController* KRCreatureContactResolver::resolve(KRClassicAIController& creature, double now, bool hold)
{
    const Session s = session();
    if (creature.contact.pending) {
        const KRCreatureContact contact = creature.contact;
        creature.contact.pending = false;
        if (!hold) strike(creature, contact, now, s);
    }
    if (!creature.crushes.empty()) {
        if (!hold) crush(creature, now, s);
        creature.crushes.clear();
    }
    if (hold || !creature.killOutstanding()) return nullptr;
    return killOutstanding(creature, now, s);
}

KRHunterRagdoll::Hit KRCreatureContactResolver::biteHit(const KRClassicAIController& creature, const glm::vec3& point,
                                                        const glm::vec3& push) const
{
    return KRHunterRagdoll::Hit::bite(creature.position, point, boundsHeight(creature), push,
                                      blowSpecOf(creature.config));
}

KRHunterRagdoll::Hit KRCreatureContactResolver::killHit(const KRClassicAIController& creature, const glm::vec3& point) const
{
    const glm::vec3 push = creature.kill.atRest ? glm::vec3(0.0f) : creature.getWorldVelocity();
    KRHunterRagdoll::Hit hit = biteHit(creature, point, push);
    hit.seed = requiredDependency(m_deps.trampleSeed, "trampleSeed")(creature);
    return hit;
}

void KRCreatureContactResolver::strike(KRClassicAIController& creature, const KRCreatureContact& contact, double now,
                                       const Session& s)
{
    float damage = contact.damage;
    bool dodged = false, downed = false;
    if (contact.grab && m_deps.duckDodge && m_deps.duckDodge(contact.player, now)) {
        std::cout << "[Sortie] hunter " << static_cast<int>(contact.player) << " ducks under the grab: hurt, not taken\n";
        damage = contact.damage > 0.0f ? contact.damage : kDuckedGrabDamage;
        dodged = true;
    } else if (contact.knocksDown) {
        downed = knockDown(creature, contact, now);
    }
    const bool hurts = damage > 0.0f && (downed || !contact.hurtOnlyIfDowned || dodged);
    if (hurts) {
        if (s.isLocal(contact.player)) {
            if (mayHurtLocal(s, now)) s.local->applyDamage(damage, now, "bitten");
        } else if (mayHurtRemote(s, contact.player)) {
            requiredDependency(m_deps.damagePlayer, "damagePlayer")(contact.player, kCreatureAttacker, damage, false,
                                                          Network::PlayerDamageCause::Bite, std::nullopt);
        }
    }
    if (m_deps.noteStrike && (dodged || downed || !contact.hurtOnlyIfDowned))
        m_deps.noteStrike(contact.player, creature.getUniqueId(), damage, downed, now);
}

bool KRCreatureContactResolver::knockDown(KRClassicAIController& creature, const KRCreatureContact& contact, double now)
{
    const glm::vec3 push = contact.grab ? glm::vec3(0.0f) : creature.getWorldVelocity();
    const KRHunterRagdoll::Hit hit = biteHit(creature, contact.point, push);
    if (!requiredDependency(m_deps.knockDown, "knockDown")(contact.player, hit, creature.position, now, kKnockDownGuardSeconds))
        return false;
    if (contact.grab && m_deps.carryOff && m_deps.carryOff(contact.player, creature) &&
        creature.dive.phase == KRCreatureDive::kGrab) {
        creature.dive.phase = KRCreatureDive::kCarry;
        creature.dive.carryStart = now;
        creature.dive.carryHeight = creature.position.y + creature.dive.lift;
    }
    return true;
}

void KRCreatureContactResolver::crush(KRClassicAIController& creature, double now, const Session& s)
{
    for (const KRCreatureCrush& entry : creature.crushes) {
        const bool local = s.isLocal(entry.player);
        if (local && !mayHurtLocal(s, now)) continue;
        if (!local && (!mayHurtRemote(s, entry.player) ||
                       requiredDependency(m_deps.computerHunter, "computerHunter")(entry.player) != nullptr))
            continue;
        requiredDependency(m_deps.knockDown, "knockDown")(entry.player, biteHit(creature, entry.point, creature.getWorldVelocity()),
                                                creature.position, now, 0.0);
        const float damage = entry.fraction * 100.0f;
        if (local)
            s.local->applyDamage(damage, now, "crushed");
        else
            requiredDependency(m_deps.damagePlayer, "damagePlayer")(entry.player, kCreatureAttacker, damage, false,
                                                          Network::PlayerDamageCause::Crush, std::nullopt);
    }
}

KRClassicAIController* KRCreatureContactResolver::killOutstanding(KRClassicAIController& creature, double now,
                                                                  const Session& s)
{
    const std::uint8_t victim = creature.kill.victim;
    if (KRAIHunterController* hunter = requiredDependency(m_deps.computerHunter, "computerHunter")(victim)) {
        if (hunter->isDead())
            creature.markKillHandled();
        else
            killComputerHunter(creature, *hunter, now);
        return nullptr;
    }
    if (s.isLocal(victim)) return killLocal(creature, now, s);
    if (s.host) killRemote(creature, now, s);
    return nullptr;
}

void KRCreatureContactResolver::killComputerHunter(KRClassicAIController& creature, KRAIHunterController& hunter,
                                                   double now)
{
    const std::uint8_t victim = creature.kill.victim;
    const std::shared_ptr<KRRemotePlayerController> body = hunter.getBody();
    std::optional<KRHunterRagdollBody::Pose> pose;
    if (body && m_deps.capturePose) pose = m_deps.capturePose(*body);
    const glm::vec3 where = hunter.getPosition();
    const KRHunterRagdoll::Hit hit = killHit(creature, where);
    hunter.kill(now, kCreatureAttacker, requiredDependency(m_deps.killerOf, "killerOf")(creature));
    const std::uint64_t bodyId = requiredDependency(m_deps.hunterBodyId, "hunterBodyId")(victim);
    auto takeBody = m_deps.takeBody;
    KRClassicAIController* holder = &creature;
    requiredDependency(m_deps.startBodyRagdoll, "startBodyRagdoll")(bodyId, body, hit, pose ? &*pose : nullptr, nullptr,
                                                          [takeBody, bodyId, holder] { requiredDependency(takeBody, "takeBody")(bodyId, *holder); });
    requiredDependency(m_deps.deathVoice, "deathVoice")(hit.point, false, true);
    requiredDependency(m_deps.biteImpact, "biteImpact")(victim, hit);
    creature.startFeeding(now, where, victim);
    creature.markKillHandled();
}

KRClassicAIController* KRCreatureContactResolver::killLocal(KRClassicAIController& creature, double now, const Session& s)
{
    if (s.local && s.local->playsCreature()) {
        creature.markKillHandled();
        return nullptr;
    }
    if (!localAlive(s, now)) return nullptr;
    if (KRMissionDirector* mission = m_deps.missionDirector ? m_deps.missionDirector() : nullptr)
        mission->creatureKilledPlayer(creature.getUniqueId(), s.localId);
    creature.markKillHandled();
    std::cout << "CLASSIC AI KILL! AI is in EAT phase - LOCAL PLAYER KILLED!\n";
    return &creature;
}

void KRCreatureContactResolver::killRemote(KRClassicAIController& creature, double now, const Session& s)
{
    const std::uint8_t victim = creature.kill.victim;
    if (s.creatureAvatar(victim)) {
        creature.markKillHandled();
        return;
    }
    if (!m_deps.remotePlayers || !s.network) return;
    const auto known = m_deps.remotePlayers->find(victim);
    const auto& table = s.network->remotePlayers();
    const auto record = table.find(victim);
    if (known == m_deps.remotePlayers->end() || record == table.end()) return;
    // A protected hunter cannot be killed; the kill is dropped rather than kept for the moment the
    // protection ends, when he may stand anywhere.
    if (record->second.protectedAt(now)) {
        std::cout << "[Contacts] " << creature.config.name << " cannot kill protected player "
                  << static_cast<int>(victim) << "; the kill is dropped\n";
        creature.markKillHandled();
        return;
    }
    const std::shared_ptr<KRRemotePlayerController>& body = known->second.controller;
    const glm::vec3 victimPosition = body ? body->getPosition() : creature.position;

    std::cout << "CLASSIC AI KILL! AI killed REMOTE PLAYER " << static_cast<int>(victim) << "\n";
    if (KRMissionDirector* mission = m_deps.missionDirector ? m_deps.missionDirector() : nullptr)
        mission->creatureKilledPlayer(creature.getUniqueId(), victim);
    s.network->sendPlayerDeath(victim, 0, victimPosition, creature.position, creature.getUniqueId(),
                               creature.config.name, "");

    const ClassicAIConfig& config = creature.config;
    const KRKillType* killType = creature.killTypeIndex >= 0 &&
                                         creature.killTypeIndex < static_cast<std::int32_t>(config.killTypes.size())
                                     ? &config.killTypes[static_cast<std::size_t>(creature.killTypeIndex)]
                                     : nullptr;
    const KRVictimSequence announced = KRVictimSequence::resolve(config, killType, nullptr);
    const std::string modelPath =
        m_deps.corpseModel ? m_deps.corpseModel->choose(creature.modelFile, victim, announced.clip, announced.finalClip) : "";
    std::shared_ptr<V2CarFile> model;
    if (!modelPath.empty() && m_deps.modelPreloader) model = m_deps.modelPreloader->fetch(modelPath, false);
    const KRVictimSequence sequence = KRVictimSequence::resolve(config, killType, model.get());

    const bool ragdolled = sequence.then == 0 && body && ragdollRemoteBody(creature, victim, body);
    if (body) {
        const NetworkAvatarAnimations clips = requiredDependency(m_deps.avatarAnimations, "avatarAnimations")(victim);
        body->setNextAnimation(clips.die, false, 1, -1.0);
    }
    if (!ragdolled) spawnDeathBody(creature, victim, victimPosition, sequence, modelPath, s);
    creature.startFeeding(now, victimPosition, victim);
    creature.markKillHandled();
}

bool KRCreatureContactResolver::ragdollRemoteBody(KRClassicAIController& creature, std::uint8_t victim,
                                                  const std::shared_ptr<KRRemotePlayerController>& body)
{
    std::optional<KRHunterRagdollBody::Pose> pose;
    if (m_deps.capturePose) pose = m_deps.capturePose(*body);
    const KRHunterRagdoll::Hit hit = killHit(creature, body->getPosition());
    const std::uint64_t bodyId = requiredDependency(m_deps.playerBodyId, "playerBodyId")(victim);
    if (!requiredDependency(m_deps.startBodyRagdoll, "startBodyRagdoll")(bodyId, body, hit, pose ? &*pose : nullptr, nullptr, {}))
        return false;
    requiredDependency(m_deps.deathVoice, "deathVoice")(hit.point, false, false);
    requiredDependency(m_deps.biteImpact, "biteImpact")(victim, hit);
    requiredDependency(m_deps.takeBody, "takeBody")(bodyId, creature);
    return true;
}

void KRCreatureContactResolver::spawnDeathBody(KRClassicAIController& creature, std::uint8_t victim,
                                               const glm::vec3& victimPosition, const KRVictimSequence& sequence,
                                               const std::string& modelPath, const Session& s)
{
    const ClassicAIConfig& config = creature.config;
    Network::NetworkCallbacks::DeathBodySpawn spawn;
    spawn.victim = victim;
    spawn.deathOffset = config.deathOffset;
    spawn.finalOffset = config.finalOffset;
    spawn.stages = sequence.stages();
    spawn.scale = config.scale;
    spawn.bodyFlags = static_cast<std::uint8_t>(sequence.bodyFlags());
    const glm::vec3 head = creature.getEatAnimHeadPosition();
    if (sequence.then != 0) {
        const KillerFrame frame{creature.kill.position, head};
        DeathBodyRule rule;
        rule.ahead = config.deathOffset.x;
        rule.up = config.deathOffset.y;
        rule.side = config.deathOffset.z;
        rule.headPull = config.forwardFactor;
        rule.turnAround = config.faceKiller;
        rule.yawOffsetDegrees = config.rotation;
        rule.useHead = true;
        const DeathBodyPlacement placement = computeDeathBodyPlacement(frame, rule, creature.kill.yaw);
        spawn.position = creature.kill.position + placement.base;
        spawn.facing = placement.facing;
        spawn.pitch = creature.kill.pitch;
        spawn.roll = creature.kill.roll;
    } else {
        glm::vec3 facing = creature.getLookDirection();
        facing.y = 0.0f;
        facing = glm::length(facing) > 0.0f ? glm::normalize(facing) : glm::vec3(0.0f, 0.0f, 1.0f);
        if (config.faceKiller) facing = -facing;
        if (config.rotation != 0.0f) facing = turnedByDegrees(facing, config.rotation);
        spawn.facing = facing;
        spawn.position = victimPosition;
        if (!config.eatAnim.empty() && !creature.kill.trample && config.forwardFactor > 0.0f)
            spawn.position += glm::vec3(head.x - creature.position.x, 0.0f, head.z - creature.position.z) *
                              config.forwardFactor;
        spawn.pitch = creature.beta;
        spawn.roll = creature.gamma;
    }
    if (!modelPath.empty() && m_deps.paths)
        spawn.model = KRResourceId::fromAbsolutePath(modelPath, *m_deps.paths, m_deps.resourceScope).serialize();
    s.network->sendPlayerDeathBodySpawn(spawn);
    if (const auto& shown = s.network->callbacks().onPlayerDeathBodySpawn) shown(spawn);
}
