#include "ai/KRCorpseHolds.h"
#include "network/KRRemotePlayerController.h"
#include "support/CreatureMapRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>

namespace {

using krtest::CreatureTestWorld;
using Part = KRCorpseHolds::Part;

// A ragdoll that records where it is held.
class HeldRagdoll : public KRHunterRagdoll {
public:
    HeldRagdoll() : KRHunterRagdoll(Tuning{}) {}
    bool refuses = false;
    std::vector<Part> anchoredBy;
    std::vector<glm::vec3> moves;
    int releases = 0;

    bool anchorTo(AnchorPart part, const glm::vec3& target, const KRVictimHoldSpec*) override
    {
        if (refuses) return false;
        anchoredBy.push_back(part);
        moves.push_back(target);
        return true;
    }
    void moveAnchor(const glm::vec3& target, float) override { moves.push_back(target); }
    void releaseAnchor() override { ++releases; }
};

// One machine's bodies, creatures and worn bodies, and what its holds send and spray.
struct HoldsMachine {
    std::map<std::uint64_t, std::unique_ptr<HeldRagdoll>> ragdolls;
    std::map<std::uint64_t, KRClassicAIController*> creatures;
    std::map<std::uint8_t, std::shared_ptr<KRRemotePlayerController>> worn;
    std::map<std::uint64_t, std::shared_ptr<KRRemotePlayerController>> hostCreatureBodies;
    std::vector<Network::KillHoldWire> sent;
    std::vector<std::int32_t> sprayed;
    std::function<void(const Network::KillHoldWire&)> forward;   // the host's link to a guest

    static std::uint64_t bodyOf(std::uint8_t player) { return (std::uint64_t{1} << 56) | player; }

    KRCorpseHolds::Dependencies dependencies(bool host)
    {
        KRCorpseHolds::Dependencies d;
        d.bodyFor = [this](std::uint64_t body) -> KRHunterRagdoll* {
            const auto found = ragdolls.find(body);
            return found == ragdolls.end() ? nullptr : found->second.get();
        };
        d.bodyIdOf = &bodyOf;
        d.creatureFor = [this](std::uint64_t id) -> KRClassicAIController* {
            const auto found = creatures.find(id);
            return found == creatures.end() ? nullptr : found->second;
        };
        d.playerBodyOf = [this](std::uint8_t player) -> KRRemotePlayerController* {
            const auto found = worn.find(player);
            return found == worn.end() ? nullptr : found->second.get();
        };
        d.hostCreatureBodyOf = [this](std::uint64_t id) -> KRRemotePlayerController* {
            const auto found = hostCreatureBodies.find(id);
            return found == hostCreatureBodies.end() ? nullptr : found->second.get();
        };
        d.anchorPointOnBody = [](const KRRemotePlayerController& body, std::int32_t bone,
                                 const glm::vec3& offset) -> std::optional<glm::vec3> {
            if (bone > 10) return std::nullopt;
            return body.getPosition() + offset;
        };
        if (host)
            d.tellHold = [this](const Network::KillHoldWire& wire) {
                sent.push_back(wire);
                if (forward) forward(wire);
            };
        d.sprayBlood = [this](const glm::vec3&, std::int32_t droplets, float) { sprayed.push_back(droplets); };
        return d;
    }

    HeldRagdoll& crumple(std::uint64_t body)
    {
        auto& slot = ragdolls[body];
        slot = std::make_unique<HeldRagdoll>();
        return *slot;
    }

    static std::shared_ptr<KRRemotePlayerController> bodyAt(const glm::vec3& place)
    {
        auto body = std::make_shared<KRRemotePlayerController>(nullptr, nullptr, nullptr, nullptr, "Hr_idle", "X.CAR");
        body->setPosition(place);
        return body;
    }
};

std::string whileHolding(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(KRCorpseHolds, PartsAndTheirNames)
{
    for (const auto& [name, part] : std::vector<std::pair<std::string, Part>>{
             {"head", Part::Head}, {"torso", Part::Torso}, {"neck", Part::Neck}, {"feet", Part::Feet}, {"tail", Part::Feet}})
        EXPECT_EQ(KRCorpseHolds::partNamed(name), part) << name;
    EXPECT_STREQ(KRCorpseHolds::nameOf(Part::Neck), "neck");
    EXPECT_STREQ(KRCorpseHolds::nameOf(Part::Feet), "feet");
    EXPECT_EQ(KRCorpseHolds::partFor("torso", false, false), "torso");
    EXPECT_EQ(KRCorpseHolds::partFor("none", true, true), "");
    EXPECT_EQ(KRCorpseHolds::partFor("", true, true), "neck");
    EXPECT_EQ(KRCorpseHolds::partFor("", false, true), "");
    EXPECT_EQ(KRCorpseHolds::partFor("", true, false), "");
}

TEST(KRCorpseHolds, ACreatureFeedsOnItsKillUntilItStops)
{
    krtest::CreatureMapRig rig;
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 10, 10);
    creature->config.holdFountain = {2.0f, 4.0f, 300.0f};
    HoldsMachine host;
    host.creatures[creature->getUniqueId()] = creature.get();
    KRCorpseHolds holds(host.dependencies(true));
    const std::uint64_t body = HoldsMachine::bodyOf(3);

    std::string log = whileHolding([&] { EXPECT_FALSE(holds.takeForAnimal(body, *creature, Part::Neck, KRCorpseHolds::entryHold)); });
    EXPECT_NE(log.find("wants the body by the neck but nothing crumpled under key " + std::to_string(body)), std::string::npos);

    HeldRagdoll& ragdoll = host.crumple(body);
    ragdoll.refuses = true;
    log = whileHolding([&] { EXPECT_FALSE(holds.takeForAnimal(body, *creature, Part::Neck, KRCorpseHolds::entryHold)); });
    EXPECT_NE(log.find("could not take the body by the neck"), std::string::npos);
    ragdoll.refuses = false;

    creature->feeding = true;
    log = whileHolding([&] { EXPECT_TRUE(holds.takeForAnimal(body, *creature, Part::Neck, KRCorpseHolds::entryHold)); });
    EXPECT_NE(log.find(" takes the body by the neck, and the blood goes up"), std::string::npos);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].flags, 1);
    EXPECT_EQ(host.sent[0].victim, 3);
    EXPECT_EQ(host.sent[0].holder, creature->getUniqueId());
    EXPECT_EQ(host.sent[0].part, 3);
    EXPECT_EQ(host.sent[0].fountain, (std::array<float, 3>{2.0f, 4.0f, 300.0f}));

    // A feed hold is no carry: letting go of a carry leaves it alone.
    holds.letGo(body, "dropped");
    EXPECT_EQ(holds.entries().size(), 1u);
    EXPECT_TRUE(holds.carried().empty());

    whileHolding([&] { holds.update(1.0, 0.1); });
    EXPECT_EQ(ragdoll.moves.size(), 2u) << "the anchor follows the jaws";
    creature->feeding = false;
    log = whileHolding([&] { holds.update(1.1, 0.1); });
    EXPECT_NE(log.find("ends: the killer stopped feeding"), std::string::npos);
    EXPECT_TRUE(holds.entries().empty());
    EXPECT_EQ(ragdoll.releases, 1);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1], Network::KillHoldWire::release(3));
}

TEST(KRCorpseHolds, HoldsEndForTheirReasons)
{
    krtest::CreatureMapRig rig;
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 10, 10);
    struct Case {
        const char* reason;
        std::function<void(HoldsMachine&, KRClassicAIController&)> change;
        bool carry;
    };
    const Case cases[] = {
        {"the killer is gone", [](HoldsMachine& m, KRClassicAIController&) { m.creatures.clear(); }, false},
        {"the killer is dead", [](HoldsMachine&, KRClassicAIController& c) { c.dead = true; }, false},
        {"the body is gone", [](HoldsMachine& m, KRClassicAIController&) { m.ragdolls.clear(); }, false},
        {"the carrier let go", [](HoldsMachine&, KRClassicAIController& c) { c.dive.phase = 0; }, true},
    };
    for (const Case& c : cases) {
        creature->dead = false;
        creature->feeding = !c.carry;
        creature->dive.phase = c.carry ? KRCreatureDive::kCarry : 0;
        HoldsMachine host;
        host.creatures[creature->getUniqueId()] = creature.get();
        host.crumple(HoldsMachine::bodyOf(4));
        KRCorpseHolds holds(host.dependencies(true));
        whileHolding([&] {
            EXPECT_TRUE(c.carry ? holds.takeForCarry(HoldsMachine::bodyOf(4), *creature)
                                : holds.takeForAnimal(HoldsMachine::bodyOf(4), *creature, Part::Head, KRCorpseHolds::entryHold));
        });
        if (c.carry) {
            EXPECT_EQ(host.sent.back().flags, 3) << c.reason;
            EXPECT_EQ(host.sent.back().fountain, (std::array<float, 3>{})) << "a carry never sprays";
            EXPECT_EQ(holds.carried(), (std::vector<std::uint64_t>{HoldsMachine::bodyOf(4)}));
        }
        c.change(host, *creature);
        const std::string log = whileHolding([&] { holds.update(2.0, 0.1); });
        EXPECT_NE(log.find(std::string("ends: ") + c.reason), std::string::npos) << c.reason << "\n" << log;
        EXPECT_TRUE(holds.entries().empty()) << c.reason;
        EXPECT_TRUE(host.sprayed.empty()) << c.reason;
    }
}

TEST(KRCorpseHolds, DropletsGatherAcrossFrames)
{
    krtest::CreatureMapRig rig;
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 10, 10);
    creature->feeding = true;
    creature->config.holdFountain = {10.0f, 4.0f, 300.0f};
    HoldsMachine host;
    host.creatures[creature->getUniqueId()] = creature.get();
    host.crumple(HoldsMachine::bodyOf(5));
    KRCorpseHolds holds(host.dependencies(true));
    whileHolding([&] { holds.takeForAnimal(HoldsMachine::bodyOf(5), *creature, Part::Neck, KRCorpseHolds::entryHold); });
    // At the fountain's start it gives dropletsPerSecond(0) a second; choose dt for 0.4 a frame.
    const float rate = creature->config.holdFountain.dropletsPerSecond(0.0f);
    const double dt = 0.4 / rate;
    for (int frame = 0; frame < 2; ++frame) holds.update(5.0, dt);
    EXPECT_TRUE(host.sprayed.empty());
    holds.update(5.0, dt);
    EXPECT_EQ(host.sprayed, (std::vector<std::int32_t>{1}));
    EXPECT_NEAR(holds.entries()[0].dropletCarry, 0.2f, 1e-4f);
}

TEST(KRCorpseHolds, ACreaturePlayersHoldsEndWithTheirTime)
{
    HoldsMachine host;
    host.worn[9] = HoldsMachine::bodyAt({5, 0, 5});
    host.crumple(HoldsMachine::bodyOf(2));
    host.crumple(HoldsMachine::bodyOf(3));
    KRCorpseHolds holds(host.dependencies(true));
    std::string log = whileHolding([&] {
        EXPECT_FALSE(holds.takeForCreaturePlayer(HoldsMachine::bodyOf(2), 8, "Raptor", 1, {}, Part::Neck,
                                                 KRCorpseHolds::entryHold, 10.0));
    });
    EXPECT_NE(log.find("Raptor wants the body by the neck but wears no body here"), std::string::npos);
    log = whileHolding([&] {
        EXPECT_FALSE(holds.takeForCreaturePlayer(HoldsMachine::bodyOf(2), 9, "Raptor", 40, {}, Part::Neck,
                                                 KRCorpseHolds::entryHold, 10.0));
    });
    EXPECT_NE(log.find("has no jaws to hold it with (anchorBone 40)"), std::string::npos);
    log = whileHolding([&] {
        EXPECT_TRUE(holds.takeForCreaturePlayer(HoldsMachine::bodyOf(2), 9, "Raptor", 1, {0, 1, 0}, Part::Neck,
                                                KRCorpseHolds::entryHold, 10.0));
        EXPECT_TRUE(holds.takeForPlayerCarry(HoldsMachine::bodyOf(3), 9, "Raptor"));
    });
    EXPECT_NE(log.find("Raptor (player 9) takes the body by the neck"), std::string::npos);
    ASSERT_EQ(host.sent.size(), 1u) << "only the carry is told";
    EXPECT_EQ(host.sent[0].flags, 7);
    EXPECT_EQ(host.sent[0].holder, 9u);
    EXPECT_TRUE(holds.playerCarries(9));
    EXPECT_FALSE(holds.playerCarries(8));

    log = whileHolding([&] { holds.update(10.0, 0.1); });
    EXPECT_NE(log.find("ends: the kill hold ran out"), std::string::npos);
    EXPECT_EQ(holds.entries().size(), 1u) << "the carry has no end time";
    whileHolding([&] { holds.letGo(HoldsMachine::bodyOf(3), "put down"); });
    EXPECT_TRUE(holds.entries().empty());
    EXPECT_EQ(host.sent.back(), Network::KillHoldWire::release(3));
}

TEST(KRCorpseHolds, AGuestMirrorsTheHostsHolds)
{
    krtest::CreatureMapRig rig;
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::FLYING_AMBIENT), 10, 10);
    HoldsMachine host, guest;
    host.creatures[creature->getUniqueId()] = creature.get();
    guest.hostCreatureBodies[creature->getUniqueId()] = HoldsMachine::bodyAt(creature->position);
    KRCorpseHolds hostHolds(host.dependencies(true));
    KRCorpseHolds guestHolds(guest.dependencies(false));
    double now = 1.0;
    std::string guestLog;
    host.forward = [&](const Network::KillHoldWire& wire) { guestHolds.onHostHold(wire, now); };

    // The flyer takes hunter 6 for carrying; his body crumples on the guest a moment later.
    host.crumple(HoldsMachine::bodyOf(6));
    creature->dive.phase = KRCreatureDive::kCarry;
    whileHolding([&] { EXPECT_TRUE(hostHolds.takeForCarry(HoldsMachine::bodyOf(6), *creature)); });
    ASSERT_EQ(guestHolds.entries().size(), 1u);
    EXPECT_EQ(guestHolds.entries()[0].kind, KRCorpseHolds::HostCreature);
    EXPECT_TRUE(guestHolds.entries()[0].carry);
    EXPECT_FALSE(guestHolds.entries()[0].attached);
    whileHolding([&] { guestHolds.update(now, 0.1); });
    EXPECT_FALSE(guestHolds.entries()[0].attached) << "waits for the body";
    HeldRagdoll& mirrored = guest.crumple(HoldsMachine::bodyOf(6));
    const std::string attached = whileHolding([&] { guestHolds.update(now + 1.0, 0.1); });
    EXPECT_NE(attached.find("has body 6 by the feet"), std::string::npos);
    EXPECT_TRUE(guestHolds.entries()[0].attached);
    EXPECT_EQ(mirrored.anchoredBy, (std::vector<Part>{Part::Feet}));

    // The host's carrier lets go: the guest's body falls too.
    creature->dive.phase = 0;
    const std::string released = whileHolding([&] { hostHolds.update(now + 2.0, 0.1); });
    EXPECT_TRUE(hostHolds.entries().empty());
    EXPECT_TRUE(guestHolds.entries().empty());
    EXPECT_EQ(mirrored.releases, 1);
    EXPECT_NE(released.find("ends: the host's animal let go"), std::string::npos);

    // A second take of a body from the host replaces the first.
    now = 20.0;
    creature->feeding = true;
    host.crumple(HoldsMachine::bodyOf(7));
    whileHolding([&] { hostHolds.takeForAnimal(HoldsMachine::bodyOf(7), *creature, Part::Torso, KRCorpseHolds::entryHold); });
    const std::string again = whileHolding([&] { guestHolds.onHostHold(host.sent.back(), now); });
    EXPECT_NE(again.find("ends: the host's animal took it again"), std::string::npos);
    ASSERT_EQ(guestHolds.entries().size(), 1u);
    EXPECT_EQ(guestHolds.entries()[0].part, Part::Torso);

    // Its body never crumples here: the hold gives up after 15 s.
    whileHolding([&] { guestHolds.update(now + 14.9, 0.1); });
    EXPECT_EQ(guestHolds.entries().size(), 1u);
    const std::string gaveUp = whileHolding([&] { guestHolds.update(now + 15.0, 0.1); });
    EXPECT_NE(gaveUp.find("ends: the body never crumpled here"), std::string::npos);
    EXPECT_TRUE(guestHolds.entries().empty());
    EXPECT_EQ(guest.sent.size(), 0u) << "a guest tells nobody";
}

TEST(KRCorpseHolds, AGuestIgnoresAHostsHoldWithValuesThatAreNotNumbers)
{
    HoldsMachine guest;
    guest.hostCreatureBodies[5] = HoldsMachine::bodyAt({0.0f, 0.0f, 0.0f});
    KRCorpseHolds guestHolds(guest.dependencies(false));
    Network::KillHoldWire wire;
    wire.flags = Network::KillHoldWire::kTaken;
    wire.victim = 6;
    wire.holder = 5;
    wire.spec = {1, 1, 1, 1, 1, 1, 1};
    for (float* bad : {&wire.anchorPoint[1], &wire.spec[3], &wire.fountain[0]}) {
        const float kept = *bad;
        *bad = std::numeric_limits<float>::quiet_NaN();
        const std::string said = whileHolding([&] { guestHolds.onHostHold(wire, 1.0); });
        EXPECT_TRUE(guestHolds.entries().empty());
        EXPECT_NE(said.find("carries values that are not numbers; ignored"), std::string::npos);
        *bad = std::numeric_limits<float>::infinity();
        whileHolding([&] { guestHolds.onHostHold(wire, 1.0); });
        EXPECT_TRUE(guestHolds.entries().empty());
        *bad = kept;
    }
    whileHolding([&] { guestHolds.onHostHold(wire, 1.0); });
    EXPECT_EQ(guestHolds.entries().size(), 1u) << "the same hold with numbers is taken";
}
