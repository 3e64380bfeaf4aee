#include "support/ContactTestHunter.h"
#include "ai/KRAIHunterController.h"
#include "ai/KRCreatureContactResolver.h"
#include "network/KRRemotePlayerController.h"
#include "scripting/KRMissionDirector.h"
#include "support/CreatureMapRig.h"
#include "support/RecordingNetworkManager.h"

#include <gtest/gtest.h>

namespace {

using krtest::CreatureTestWorld;

struct RecordingMission : KRMissionDirector {
    std::vector<std::pair<std::uint64_t, std::uint8_t>> kills;
    void creatureKilledPlayer(std::uint64_t creature, std::uint8_t victim) override { kills.push_back({creature, victim}); }
};

struct TestComputerHunter : KRAIHunterController {
    glm::vec3 place{40.0f, 0.0f, 40.0f};
    bool deadFlag = false;
    std::vector<std::uint8_t> killedBy;
    glm::vec3 getPosition() const override { return place; }
    bool isDead() const override { return deadFlag; }
    void kill(double, std::uint8_t killerId, const Killer&) override
    {
        deadFlag = true;
        killedBy.push_back(killerId);
    }
};

// Every collaborator of the resolver, recording what it is asked.
struct ContactRig {
    struct Damage {
        std::uint8_t victim;
        float amount;
        Network::PlayerDamageCause cause;
    };
    struct Ragdoll {
        std::uint64_t body;
        std::function<void()> onSettled;
    };

    krtest::CreatureMapRig creatures;   // no map: the creatures stand on flat nothing
    krtest::RecordingNetworkManager network;
    RecordingMission mission;
    krtest::ContactTestHunter local;
    std::map<std::uint8_t, Network::RemotePlayer> remotes;
    std::map<std::uint8_t, TestComputerHunter*> computerHunters;
    bool knocksDown = true;
    bool ducks = false;
    bool ragdollStarts = true;
    std::vector<std::uint8_t> knockDowns, carryOffs, bites;
    std::vector<double> guards;
    std::vector<Damage> damages;
    std::vector<std::tuple<std::uint8_t, float, bool>> strikes;
    std::vector<Ragdoll> ragdolls;
    std::vector<std::uint64_t> takenBodies;
    int deathCries = 0;

    KRCreatureContactResolver::Dependencies dependencies()
    {
        KRCreatureContactResolver::Dependencies d;
        d.network = [this] { return &network; };
        d.missionDirector = [this] { return &mission; };
        d.player = [this] { return &local; };
        d.localPlayer = [this] { return &local; };
        d.remotePlayers = &remotes;
        d.knockDown = [this](std::uint8_t player, const KRHunterRagdoll::Hit&, const glm::vec3&, double, double guard) {
            knockDowns.push_back(player);
            guards.push_back(guard);
            return knocksDown;
        };
        d.damagePlayer = [this](std::uint8_t victim, std::uint8_t, float amount, bool, Network::PlayerDamageCause cause,
                                std::optional<glm::vec3>) {
            damages.push_back({victim, amount, cause});
            return amount;
        };
        d.computerHunter = [this](std::uint8_t player) -> KRAIHunterController* {
            const auto found = computerHunters.find(player);
            return found == computerHunters.end() ? nullptr : found->second;
        };
        d.duckDodge = [this](std::uint8_t, double) { return ducks; };
        d.trampleSeed = [](const KRClassicAIController&) { return 0u; };
        d.killerOf = [](const KRClassicAIController&) { return KRAIHunterController::Killer{}; };
        d.hunterBodyId = [](std::uint8_t player) { return (std::uint64_t{2} << 56) | player; };
        d.playerBodyId = [](std::uint8_t player) { return (std::uint64_t{1} << 56) | player; };
        d.startBodyRagdoll = [this](std::uint64_t body, const std::shared_ptr<KRRemotePlayerController>&,
                                    const KRHunterRagdoll::Hit&, const KRHunterRagdollBody::Pose*,
                                    const KRHunterRagdoll::Tuning*, std::function<void()> onSettled) {
            ragdolls.push_back({body, std::move(onSettled)});
            return ragdollStarts;
        };
        d.takeBody = [this](std::uint64_t body, KRClassicAIController&) { takenBodies.push_back(body); };
        d.carryOff = [this](std::uint8_t player, KRClassicAIController&) {
            carryOffs.push_back(player);
            return true;
        };
        d.deathVoice = [this](const glm::vec3&, bool, bool) { ++deathCries; };
        d.biteImpact = [this](std::uint8_t player, const KRHunterRagdoll::Hit&) { bites.push_back(player); };
        d.avatarAnimations = [](std::uint8_t) { return NetworkAvatarAnimations{}; };
        d.noteStrike = [this](std::uint8_t player, std::uint64_t, float damage, bool downed, double) {
            strikes.emplace_back(player, damage, downed);
        };
        return d;
    }

    std::unique_ptr<KRClassicAIController> predator()
    {
        return creatures.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 64, 64);
    }

    std::shared_ptr<KRRemotePlayerController> remoteBody(std::uint8_t id, const glm::vec3& place)
    {
        auto body = std::make_shared<KRRemotePlayerController>(nullptr, nullptr, nullptr, nullptr, "Hr_idle", "HUNTER.CAR");
        body->setPosition(place);
        remotes[id].id = id;
        remotes[id].controller = body;
        network.players[id].id = id;
        return body;
    }
};

KRCreatureContact contactOn(std::uint8_t player, float damage)
{
    KRCreatureContact contact;
    contact.player = player;
    contact.damage = damage;
    contact.pending = true;
    return contact;
}

std::string whileResolving(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(KRCreatureContactResolver, StrikesHurtKnockDownAndAreDucked)
{
    struct Case {
        const char* what;
        KRCreatureContact contact;
        bool grab, knocks, hurtOnlyIfDowned, ducks, downs, host;
        // The local hunter's blows, the remote damages, the strikes noted and the carry-offs.
        std::vector<float> localBlows, remoteDamage;
        std::size_t strikes, carryOffs;
    };
    const Case cases[] = {
        {"duck under a grab without damage", contactOn(0, 0.0f), true, true, true, true, true, true, {10.0f}, {}, 1, 0},
        {"duck under a grab of 15", contactOn(0, 15.0f), true, true, true, true, true, true, {15.0f}, {}, 1, 0},
        {"a grab that downs is carried off", contactOn(0, 20.0f), true, true, true, false, true, true, {20.0f}, {}, 1, 1},
        {"failed knock-down that only hurts the downed", contactOn(0, 30.0f), false, true, true, false, false, true, {}, {}, 0, 0},
        {"a plain bite hurts", contactOn(0, 12.0f), false, false, false, false, false, true, {12.0f}, {}, 1, 0},
        {"host: a remote hunter is damaged", contactOn(7, 12.0f), false, false, false, false, false, true, {}, {12.0f}, 1, 0},
        {"guest: a remote hunter is not", contactOn(7, 12.0f), false, false, false, false, false, false, {}, {}, 1, 0},
        {"guest: the local hunter still is", contactOn(0, 12.0f), false, false, false, false, false, false, {12.0f}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        ContactRig rig;
        rig.ducks = c.ducks;
        rig.knocksDown = c.downs;
        rig.network.host = c.host;
        KRCreatureContactResolver resolver(rig.dependencies());
        auto creature = rig.predator();
        creature->contact = c.contact;
        creature->contact.grab = c.grab;
        creature->contact.knocksDown = c.knocks;
        creature->contact.hurtOnlyIfDowned = c.hurtOnlyIfDowned;
        creature->dive.phase = KRCreatureDive::kGrab;
        whileResolving([&] { EXPECT_EQ(resolver.resolve(*creature, 5.0, false), nullptr) << c.what; });
        EXPECT_FALSE(creature->contact.pending) << c.what;
        std::vector<float> blows, remote;
        for (const auto& blow : rig.local.blows) {
            blows.push_back(blow.amount);
            EXPECT_EQ(blow.cause, "bitten") << c.what;
        }
        for (const auto& damage : rig.damages) {
            remote.push_back(damage.amount);
            EXPECT_EQ(damage.cause, Network::PlayerDamageCause::Bite) << c.what;
        }
        EXPECT_EQ(blows, c.localBlows) << c.what;
        EXPECT_EQ(remote, c.remoteDamage) << c.what;
        EXPECT_EQ(rig.strikes.size(), c.strikes) << c.what;
        EXPECT_EQ(rig.carryOffs.size(), c.carryOffs) << c.what;
        EXPECT_EQ(creature->dive.phase, c.carryOffs ? KRCreatureDive::kCarry : KRCreatureDive::kGrab) << c.what;
        if (c.knocks && !c.ducks) {
            ASSERT_EQ(rig.guards.size(), 1u) << c.what;
            EXPECT_EQ(rig.guards[0], 8.0) << c.what;
        }
    }
}

TEST(KRCreatureContactResolver, CrushesTakeAShareOfHealthAndHoldDiscardsEverything)
{
    ContactRig rig;
    TestComputerHunter bot;
    rig.computerHunters[140] = &bot;
    rig.network.creaturePlayers = {9};
    KRCreatureContactResolver resolver(rig.dependencies());
    auto creature = rig.predator();
    creature->crushes = {{0, 0.25f, {}}, {7, 0.5f, {}}, {140, 0.5f, {}}, {9, 0.5f, {}}};
    whileResolving([&] { resolver.resolve(*creature, 3.0, false); });
    ASSERT_EQ(rig.local.blows.size(), 1u);
    EXPECT_FLOAT_EQ(rig.local.blows[0].amount, 25.0f);
    EXPECT_EQ(rig.local.blows[0].cause, "crushed");
    ASSERT_EQ(rig.damages.size(), 1u) << "the computer hunter and the creature player are left alone";
    EXPECT_EQ(rig.damages[0].victim, 7);
    EXPECT_FLOAT_EQ(rig.damages[0].amount, 50.0f);
    EXPECT_EQ(rig.damages[0].cause, Network::PlayerDamageCause::Crush);
    EXPECT_EQ(rig.guards, (std::vector<double>{0.0, 0.0}));
    EXPECT_TRUE(creature->crushes.empty());

    // With the hold on, the contact and crushes go unused and the kill waits.
    ContactRig held;
    KRCreatureContactResolver holding(held.dependencies());
    auto other = held.predator();
    other->contact = contactOn(0, 40.0f);
    other->crushes = {{0, 0.5f, {}}};
    other->kill.pending = true;
    EXPECT_EQ(holding.resolve(*other, 3.0, true), nullptr);
    EXPECT_FALSE(other->contact.pending);
    EXPECT_TRUE(other->crushes.empty());
    EXPECT_TRUE(held.local.blows.empty());
    EXPECT_TRUE(held.knockDowns.empty());
    EXPECT_TRUE(other->kill.pending);
    EXPECT_FALSE(other->kill.handled);

    // A local hunter who plays a creature is neither struck nor crushed.
    ContactRig playing;
    playing.local.creature = true;
    KRCreatureContactResolver resolverOfPlaying(playing.dependencies());
    auto third = playing.predator();
    third->contact = contactOn(0, 40.0f);
    third->crushes = {{0, 0.5f, {}}};
    whileResolving([&] { resolverOfPlaying.resolve(*third, 3.0, false); });
    EXPECT_TRUE(playing.local.blows.empty());
}

TEST(KRCreatureContactResolver, TheLocalHuntersKillIsReturnedOnce)
{
    ContactRig rig;
    KRCreatureContactResolver resolver(rig.dependencies());
    auto creature = rig.predator();
    creature->kill.pending = true;
    creature->kill.victim = 0;
    rig.local.alive = false;
    EXPECT_EQ(resolver.resolve(*creature, 1.0, false), nullptr) << "not alive: the kill waits";
    EXPECT_TRUE(creature->kill.pending);
    rig.local.alive = true;
    const std::string log = whileResolving([&] { EXPECT_EQ(resolver.resolve(*creature, 1.1, false), creature.get()); });
    EXPECT_NE(log.find("CLASSIC AI KILL! AI is in EAT phase - LOCAL PLAYER KILLED!"), std::string::npos);
    EXPECT_EQ(resolver.resolve(*creature, 1.2, false), nullptr);
    ASSERT_EQ(rig.mission.kills.size(), 1u);
    EXPECT_EQ(rig.mission.kills[0], std::make_pair(creature->getUniqueId(), std::uint8_t{0}));

    ContactRig playing;
    playing.local.creature = true;
    KRCreatureContactResolver other(playing.dependencies());
    auto second = playing.predator();
    second->kill.pending = true;
    EXPECT_EQ(other.resolve(*second, 1.0, false), nullptr);
    EXPECT_TRUE(second->kill.handled) << "a creature player is let go";
    EXPECT_TRUE(playing.mission.kills.empty());
}

TEST(KRCreatureContactResolver, AComputerHunterIsKilledAndRagdolled)
{
    ContactRig rig;
    TestComputerHunter bot;
    rig.computerHunters[140] = &bot;
    KRCreatureContactResolver resolver(rig.dependencies());
    auto creature = rig.predator();
    creature->kill.pending = true;
    creature->kill.victim = 140;
    whileResolving([&] { EXPECT_EQ(resolver.resolve(*creature, 2.0, false), nullptr); });
    EXPECT_EQ(bot.killedBy, (std::vector<std::uint8_t>{255}));
    ASSERT_EQ(rig.ragdolls.size(), 1u);
    EXPECT_EQ(rig.ragdolls[0].body, (std::uint64_t{2} << 56) | 140);
    EXPECT_TRUE(rig.takenBodies.empty()) << "taken once the ragdoll settles";
    rig.ragdolls[0].onSettled();
    EXPECT_EQ(rig.takenBodies, rig.ragdolls[0].body ? std::vector<std::uint64_t>{rig.ragdolls[0].body} : std::vector<std::uint64_t>{});
    EXPECT_EQ(rig.bites, (std::vector<std::uint8_t>{140}));
    EXPECT_EQ(rig.deathCries, 1);
    EXPECT_TRUE(creature->kill.handled);
    EXPECT_TRUE(creature->feeding);
    EXPECT_EQ(creature->eatenPlayerId, 140);
    EXPECT_TRUE(rig.network.deaths.empty());

    // A second creature on the same dead hunter just lets the kill go.
    auto late = rig.predator();
    late->kill.pending = true;
    late->kill.victim = 140;
    EXPECT_EQ(resolver.resolve(*late, 2.5, false), nullptr);
    EXPECT_TRUE(late->kill.handled);
    EXPECT_EQ(rig.ragdolls.size(), 1u);
}

TEST(KRCreatureContactResolver, ARemoteHuntersDeathIsAnnouncedWithItsBody)
{
    ContactRig rig;
    KRCreatureContactResolver resolver(rig.dependencies());
    std::vector<Network::NetworkCallbacks::DeathBodySpawn> shown;
    rig.network.hooks.onPlayerDeathBodySpawn = [&](const auto& body) { shown.push_back(body); };
    auto creature = rig.predator();
    creature->config.faceKiller = true;
    creature->config.deathOffset = {1.0f, 0.5f, 2.0f};
    const auto body = rig.remoteBody(7, creature->position + glm::vec3(10.0f, 0.0f, 0.0f));
    creature->kill.pending = true;
    creature->kill.victim = 7;

    // Unknown to the session, the kill waits.
    rig.network.players.erase(7);
    EXPECT_EQ(resolver.resolve(*creature, 4.0, false), nullptr);
    EXPECT_TRUE(creature->kill.pending);
    EXPECT_TRUE(rig.network.deaths.empty());
    rig.network.players[7].id = 7;

    // Without a body model the sequence feeds, and without a ragdoll the death body is broadcast.
    rig.ragdollStarts = false;
    const std::string log = whileResolving([&] { EXPECT_EQ(resolver.resolve(*creature, 4.1, false), nullptr); });
    EXPECT_NE(log.find("CLASSIC AI KILL! AI killed REMOTE PLAYER 7"), std::string::npos);
    ASSERT_EQ(rig.network.deaths.size(), 1u);
    const auto& death = rig.network.deaths[0];
    EXPECT_EQ(death.victim, 7);
    EXPECT_EQ(death.killer, 0);
    EXPECT_EQ(death.creatureId, creature->getUniqueId());
    EXPECT_EQ(death.creatureName, creature->config.name);
    EXPECT_EQ(death.cause, "");
    ASSERT_EQ(rig.network.bodies.size(), 1u);
    ASSERT_EQ(shown.size(), 1u) << "the host shows the body as its guests do";
    const auto& spawn = rig.network.bodies[0];
    EXPECT_EQ(spawn.victim, 7);
    EXPECT_EQ(spawn.position, body->getPosition());
    const glm::vec3 look = glm::normalize(creature->getLookDirection());
    EXPECT_NEAR(spawn.facing.x, -look.x, 1e-5f) << "turned to face the killer";
    EXPECT_NEAR(spawn.facing.z, -look.z, 1e-5f);
    EXPECT_EQ(spawn.deathOffset, creature->config.deathOffset);
    EXPECT_EQ(spawn.killerKind, 255);
    EXPECT_EQ(spawn.bodyFlags, 0);
    EXPECT_EQ(spawn.stages.size(), 2u);
    EXPECT_EQ(body->getCurrentAnimation(), NetworkAvatarAnimations{}.die);
    EXPECT_TRUE(creature->kill.handled);
    EXPECT_EQ(rig.mission.kills.size(), 1u);

    // When the ragdoll starts, the body is taken in the jaws and not broadcast.
    ContactRig second;
    KRCreatureContactResolver other(second.dependencies());
    auto killer = second.predator();
    second.remoteBody(8, killer->position);
    killer->kill.pending = true;
    killer->kill.victim = 8;
    whileResolving([&] { other.resolve(*killer, 1.0, false); });
    EXPECT_EQ(second.takenBodies, (std::vector<std::uint64_t>{(std::uint64_t{1} << 56) | 8}));
    EXPECT_TRUE(second.network.bodies.empty());
    EXPECT_EQ(second.network.deaths.size(), 1u);
}

TEST(KRCreatureContactResolver, ProtectedOrCreatureVictimsAreNotKilled)
{
    struct Case {
        const char* what;
        bool spawnProtected, hold, creatureAvatar, host;
        double start;
        float seconds;
        bool handled;
    };
    const Case cases[] = {
        {"protected for 5 s, 1 s in", true, false, false, true, 9.0, 5.0f, true},
        {"protection held", true, true, false, true, 0.0, 0.0f, true},
        {"protection ran out", true, false, false, true, 0.0, 5.0f, true},
        {"a creature player", false, false, true, true, 0.0, 0.0f, true},
        {"a guest leaves remote kills to the host", false, false, false, false, 0.0, 0.0f, false},
    };
    for (const Case& c : cases) {
        ContactRig rig;
        rig.network.host = c.host;
        rig.ragdollStarts = false;
        KRCreatureContactResolver resolver(rig.dependencies());
        auto creature = rig.predator();
        rig.remoteBody(7, creature->position);
        auto& record = rig.network.players[7];
        record.spawnProtected = c.spawnProtected;
        record.protectionHold = c.hold;
        record.protectionStart = c.start;
        record.protectionSeconds = c.seconds;
        if (c.creatureAvatar) rig.network.creaturePlayers = {7};
        creature->kill.pending = true;
        creature->kill.victim = 7;
        whileResolving([&] { EXPECT_EQ(resolver.resolve(*creature, 10.0, false), nullptr) << c.what; });
        const bool killed = !rig.network.deaths.empty();
        EXPECT_EQ(killed, std::string(c.what) == "protection ran out") << c.what;
        EXPECT_EQ(creature->kill.handled, c.handled) << c.what;
        if (!killed) {
            EXPECT_TRUE(rig.network.bodies.empty()) << c.what;
            EXPECT_TRUE(rig.mission.kills.empty()) << c.what;
        }
    }
}
