// Carries out what the creature AI decided against hunters, once a frame for every creature after
// the AI step: strikes that hurt or knock a hunter down (or that he ducks under), a flyer taking
// a hunter off, crushes under a heavy body, and kills: the mission is told, computer hunters die
// into ragdolls, the death of a remote hunter is announced with his death body, and the creature
// settles down to feed. It owns nothing: the creature carries the decisions and every
// collaborator is a getter or callback of its Dependencies. Main thread only.
#pragma once
#include "ai/KRAIHunterController.h"
#include "ai/KRCreatureContact.h"
#include "ai/KRVictimSequence.h"
#include "network/PlayerDamageCause.h"
#include "network/RemotePlayer.h"
#include "physics/KRHunterRagdoll.h"
#include "physics/KRHunterRagdollBody.h"
#include "player/core/NetworkAvatarAnimations.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

class KRBasePlayerController;
class KRClassicAIController;
class KRHunterCorpseModel;
class KRMissionDirector;
class KRRemotePlayerController;
class PathResolver;
class V2CarFilePreloader;
namespace Network {
class NetworkManager;
}

class KRCreatureContactResolver {
public:
    static constexpr double kKnockDownGuardSeconds = 8.0;
    static constexpr float kDuckedGrabDamage = 10.0f;

    // The optional members (network, missionDirector, player, localPlayer, duckDodge, carryOff,
    // noteStrike, capturePose) are skipped when empty; calling another empty one stops the program.
    struct Dependencies {
        std::function<Network::NetworkManager*()> network;
        std::function<KRMissionDirector*()> missionDirector;
        // The local player, for whether he is alive at a time.
        std::function<KRBasePlayerController*()> player;
        // The local hunter who takes damage; null when there is none.
        std::function<KRBasePlayerController*()> localPlayer;
        const std::map<std::uint8_t, Network::RemotePlayer>* remotePlayers = nullptr;
        V2CarFilePreloader* modelPreloader = nullptr;
        const KRHunterCorpseModel* corpseModel = nullptr;
        const PathResolver* paths = nullptr;
        std::string resourceScope;
        // Throws the hunter into a knock-down ragdoll, refused within his guard; true when he went down.
        std::function<bool(std::uint8_t player, const KRHunterRagdoll::Hit& hit, const glm::vec3& source, double now,
                           double guardSeconds)>
            knockDown;
        // Host: hurts a remote hunter.
        std::function<float(std::uint8_t victim, std::uint8_t attacker, float amount, bool flag,
                            Network::PlayerDamageCause cause, std::optional<glm::vec3> point)>
            damagePlayer;
        std::function<KRAIHunterController*(std::uint8_t player)> computerHunter;
        std::function<bool(std::uint8_t player, double now)> duckDodge;
        std::function<unsigned(const KRClassicAIController& creature)> trampleSeed;
        std::function<KRAIHunterController::Killer(const KRClassicAIController& creature)> killerOf;
        std::function<std::uint64_t(std::uint8_t player)> hunterBodyId;
        std::function<std::uint64_t(std::uint8_t player)> playerBodyId;
        // The animated pose a body shows now, to start its ragdoll from.
        std::function<std::optional<KRHunterRagdollBody::Pose>(const KRRemotePlayerController& body)> capturePose;
        std::function<bool(std::uint64_t body, const std::shared_ptr<KRRemotePlayerController>& controller,
                           const KRHunterRagdoll::Hit& hit, const KRHunterRagdollBody::Pose* pose,
                           const KRHunterRagdoll::Tuning* tuning, std::function<void()> onSettled)>
            startBodyRagdoll;
        std::function<void(std::uint64_t body, KRClassicAIController& creature)> takeBody;
        std::function<bool(std::uint8_t player, KRClassicAIController& creature)> carryOff;
        std::function<void(const glm::vec3& at, bool first, bool second)> deathVoice;
        std::function<void(std::uint8_t player, const KRHunterRagdoll::Hit& hit)> biteImpact;
        std::function<NetworkAvatarAnimations(std::uint8_t player)> avatarAnimations;
        std::function<void(std::uint8_t player, std::uint64_t creature, float damage, bool downed, double now)> noteStrike;
    };

    explicit KRCreatureContactResolver(Dependencies dependencies);

    // Carries out the creature's pending contact, crushes and kill; hold is set while a cinematic
    // holds the game (contacts and crushes are then dropped and no kill is made). Returns the
    // creature when it has just killed the local hunter.
    KRClassicAIController* resolve(KRClassicAIController& creature, double now, bool hold);

private:
    struct Session;
    Session session() const;
    bool localAlive(const Session& s, double now) const;
    bool mayHurtLocal(const Session& s, double now) const;
    bool mayHurtRemote(const Session& s, std::uint8_t player) const;
    void strike(KRClassicAIController& creature, const KRCreatureContact& contact, double now, const Session& s);
    bool knockDown(KRClassicAIController& creature, const KRCreatureContact& contact, double now);
    void crush(KRClassicAIController& creature, double now, const Session& s);
    KRClassicAIController* killOutstanding(KRClassicAIController& creature, double now, const Session& s);
    void killComputerHunter(KRClassicAIController& creature, KRAIHunterController& hunter, double now);
    KRClassicAIController* killLocal(KRClassicAIController& creature, double now, const Session& s);
    void killRemote(KRClassicAIController& creature, double now, const Session& s);
    bool ragdollRemoteBody(KRClassicAIController& creature, std::uint8_t victim,
                           const std::shared_ptr<KRRemotePlayerController>& body);
    void spawnDeathBody(KRClassicAIController& creature, std::uint8_t victim, const glm::vec3& victimPosition,
                        const KRVictimSequence& sequence, const std::string& modelPath, const Session& s);
    KRHunterRagdoll::Hit biteHit(const KRClassicAIController& creature, const glm::vec3& point,
                                 const glm::vec3& push) const;
    KRHunterRagdoll::Hit killHit(const KRClassicAIController& creature, const glm::vec3& point) const;

    Dependencies m_deps;
};
