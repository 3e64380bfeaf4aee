#include "main/KRSessionContacts.h"

#include "ai/KRClassicAIController.h"
#include "main/KRProcessRecord.h"
#include "network/NetworkManager.h"

KRCreatureContactResolver::Dependencies KRSessionContacts::dependencies(KRProcessRecord& process)
{
    KRCreatureContactResolver::Dependencies deps;
    deps.network = [&process] { return process.network.get(); };
    deps.knockDown = [](std::uint8_t, const KRHunterRagdoll::Hit&, const glm::vec3&, double, double) { return false; };
    deps.damagePlayer = [](std::uint8_t, std::uint8_t, float, bool, Network::PlayerDamageCause, std::optional<glm::vec3>) {
        return 0.0f;
    };
    deps.computerHunter = [](std::uint8_t) -> KRAIHunterController* { return nullptr; };
    deps.trampleSeed = [](const KRClassicAIController& creature) { return static_cast<unsigned>(creature.getUniqueId()); };
    deps.killerOf = [](const KRClassicAIController& creature) {
        return KRAIHunterController::Killer{creature.getUniqueId(), creature.getConfig().name, creature.position};
    };
    deps.hunterBodyId = [](std::uint8_t) -> std::uint64_t { return 0; };
    deps.playerBodyId = [](std::uint8_t) -> std::uint64_t { return 0; };
    deps.startBodyRagdoll = [](std::uint64_t, const std::shared_ptr<KRRemotePlayerController>&, const KRHunterRagdoll::Hit&,
                               const KRHunterRagdollBody::Pose*, const KRHunterRagdoll::Tuning*,
                               std::function<void()>) { return false; };
    deps.takeBody = [](std::uint64_t, KRClassicAIController&) {};
    deps.deathVoice = [](const glm::vec3&, bool, bool) {};
    deps.biteImpact = [](std::uint8_t, const KRHunterRagdoll::Hit&) {};
    deps.avatarAnimations = [](std::uint8_t) { return NetworkAvatarAnimations{}; };
    return deps;
}

std::unique_ptr<KRCreatureContactResolver> KRSessionContacts::makeResolver(KRProcessRecord& process)
{
    return std::make_unique<KRCreatureContactResolver>(dependencies(process));
}
