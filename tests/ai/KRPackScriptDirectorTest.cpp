#include "ai/KRPackScriptDirector.h"

#include "ai/KRPackManager.h"
#include "support/CreatureMapRig.h"
#include "support/ScriptedPackBrains.h"

#include <gtest/gtest.h>

namespace {

using krtest::CreatureTestWorld;
using Brains = krtest::ScriptedPackBrains;

// Packs of test predators under scripted brains, with the director over them.
class PackScriptRig {
public:
    PackScriptRig()
    {
        KRPackManager::instance().clear();
        KRPackScriptDirector::Dependencies deps;
        deps.creatures = [this] { return &list; };
        deps.packManager = &KRPackManager::instance();
        deps.makeHost = brains.hostMaker();
        deps.makeBrain = brains.maker();
        director = std::make_unique<KRPackScriptDirector>(std::move(deps));
    }
    ~PackScriptRig()
    {
        director.reset();
        KRPackManager::instance().clear();
    }

    // A pack of the script with that many members standing a tile apart; its id.
    std::uint32_t pack(const std::string& script, int members)
    {
        PackConfig config;
        config.script = script;
        if (!script.empty()) config.scriptConfig = {{"script", script}, {"maxSize", members}};
        const std::uint32_t id = KRPackManager::instance().createPack(config);
        for (int slot = 0; slot < members; ++slot) {
            owned.push_back(rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR),
                                         10.0f + static_cast<float>(id), 10.0f + static_cast<float>(slot)));
            list.push_back(owned.back().get());
            KRPackManager::instance().addMemberToPack(id, owned.back()->getUniqueId(), slot);
            membersOf[id].push_back(owned.back().get());
        }
        return id;
    }
    KRClassicAIController& member(std::uint32_t pack, int slot) { return *membersOf.at(pack).at(static_cast<std::size_t>(slot)); }
    std::string id(std::uint32_t pack, int slot) { return std::to_string(member(pack, slot).getUniqueId()); }
    void update(double now)
    {
        testing::internal::CaptureStdout();
        director->update(now, 1.0 / 60.0);
        testing::internal::GetCapturedStdout();
    }

    krtest::CreatureMapRig rig;
    Brains brains;
    std::vector<std::unique_ptr<KRClassicAIController>> owned;
    std::vector<KRClassicAIController*> list;
    std::map<std::uint32_t, std::vector<KRClassicAIController*>> membersOf;
    std::unique_ptr<KRPackScriptDirector> director;
};

std::vector<double> thinkTimes(const Brains::Record& record)
{
    std::vector<double> times;
    for (const auto& senses : record.thoughts) times.push_back(senses.now);
    return times;
}

} // namespace

TEST(KRPackScriptDirector, PacksTickFourTimesASecondStaggeredByTheirIds)
{
    PackScriptRig rig;
    for (int unscripted = 0; unscripted < 3; ++unscripted) rig.pack("", 1);
    ASSERT_EQ(rig.pack("wolves.lua", 2), 4u);
    ASSERT_EQ(rig.pack("wolves.lua", 2), 5u);
    for (double now = 10.0; now <= 10.5; now += 0.0625) rig.update(now);
    ASSERT_NE(rig.brains.brain("pack 4"), nullptr);
    ASSERT_NE(rig.brains.brain("pack 5"), nullptr);
    EXPECT_EQ(thinkTimes(*rig.brains.brain("pack 4")), (std::vector<double>{10.0, 10.25, 10.5}))
        << "pack 4 ticks in the update where it gets its brain";
    EXPECT_EQ(thinkTimes(*rig.brains.brain("pack 5")), (std::vector<double>{10.0625, 10.3125}))
        << "pack 5 a sixteenth of a second later";
    EXPECT_EQ(rig.brains.made.size(), 2u) << "packs without a script get no brain";
    EXPECT_EQ(rig.brains.hostsMade, 1) << "one host for every brain";
    EXPECT_TRUE(rig.brains.brain("pack 4")->hadHost);
    EXPECT_EQ(rig.brains.brain("pack 4")->arguments.value("maxSize", 0), 2);
}

TEST(KRPackScriptDirector, AScriptThatFailsToLoadIsNeverTriedAgain)
{
    PackScriptRig rig;
    rig.brains.plans["broken.lua"].loads = false;
    const std::uint32_t first = rig.pack("broken.lua", 2);
    const std::uint32_t second = rig.pack("broken.lua", 2);
    const std::uint32_t working = rig.pack("fine.lua", 1);
    for (double now = 0.0; now < 1.0; now += 0.25) rig.update(now);
    EXPECT_EQ(rig.brains.made.size(), 2u) << "one attempt for broken.lua, one for fine.lua";
    EXPECT_EQ(rig.director->scriptsThatFailed(), (std::set<std::string>{"broken.lua"}));
    EXPECT_FALSE(rig.director->hasBrain(first));
    EXPECT_FALSE(rig.director->hasBrain(second));
    EXPECT_TRUE(rig.director->hasBrain(working));
    EXPECT_FALSE(rig.member(first, 0).packScripted) << "its creatures keep their own AI";
}

TEST(KRPackScriptDirector, ABrainThatFaultsHandsItsPackBackAndIsNotTickedAgain)
{
    PackScriptRig rig;
    rig.brains.plans["faulty.lua"].faultsOnThink = true;
    const std::uint32_t pack = rig.pack("faulty.lua", 2);
    rig.member(pack, 0).setPackScripted(true);
    rig.member(pack, 1).setPackScripted(true);
    for (double now = 0.0; now < 1.0; now += 0.25) rig.update(now);
    EXPECT_FALSE(rig.member(pack, 0).packScripted);
    EXPECT_FALSE(rig.member(pack, 1).packScripted);
    EXPECT_EQ(rig.brains.brain("pack 1")->calls, (std::vector<std::string>{"think"}));
    EXPECT_TRUE(rig.director->hasBrain(pack)) << "a retired brain keeps its entry";
}

TEST(KRPackScriptDirector, ABrainThatDeclinesLeavesThePackToItsOwnAIForThatTick)
{
    PackScriptRig rig;
    rig.brains.plans["shy.lua"].answers = false;
    const std::uint32_t pack = rig.pack("shy.lua", 1);
    rig.member(pack, 0).setPackScripted(true);
    for (double now = 0.0; now <= 0.3125; now += 0.0625) rig.update(now);   // pack 1 ticks at 1/16 s and 5/16 s
    EXPECT_FALSE(rig.member(pack, 0).packScripted);
    EXPECT_EQ(rig.brains.brain("pack 1")->calls.size(), 2u) << "it keeps thinking";
}

TEST(KRPackScriptDirector, MembersWithoutAnOrderGetTheClassicOrder)
{
    PackScriptRig rig;
    const std::uint32_t pack = rig.pack("hunt.lua", 3);
    scripting::PackOrder attack;
    attack.mode = scripting::PackOrder::Attack;
    scripting::PackOrder flank;
    flank.mode = scripting::PackOrder::Move;
    flank.bearing = 90.0f;
    flank.distance = 5.0f;
    flank.run = false;
    flank.stopAt = 2.0f;
    rig.brains.plans["hunt.lua"].orders = {{rig.member(pack, 0).getUniqueId(), attack},
                                           {rig.member(pack, 2).getUniqueId(), flank}};
    rig.update(1.0);
    rig.update(1.0625);   // pack 1's first tick
    for (int slot = 0; slot < 3; ++slot) EXPECT_TRUE(rig.member(pack, slot).packScripted) << slot;
    EXPECT_EQ(rig.member(pack, 0).packOrder.mode, scripting::PackOrder::Attack);
    const scripting::PackOrder& flanking = rig.member(pack, 2).packOrder;
    EXPECT_EQ(flanking.mode, scripting::PackOrder::Move);
    EXPECT_FLOAT_EQ(flanking.bearing, 90.0f);
    EXPECT_FLOAT_EQ(flanking.distance, 5.0f);
    EXPECT_FALSE(flanking.run);
    EXPECT_FLOAT_EQ(flanking.stopAt, 2.0f);
    const scripting::PackOrder& unnamed = rig.member(pack, 1).packOrder;
    EXPECT_EQ(unnamed.mode, scripting::PackOrder::Classic);
    EXPECT_FLOAT_EQ(unnamed.bearing, 0.0f);
    EXPECT_FLOAT_EQ(unnamed.distance, 0.0f);
    EXPECT_TRUE(unnamed.run);
    EXPECT_FLOAT_EQ(unnamed.stopAt, 1.0f);
}

TEST(KRPackScriptDirector, AMemberKilledBetweenTicksIsHeardShotThenLost)
{
    PackScriptRig rig;
    const std::uint32_t pack = rig.pack("hunt.lua", 3);
    rig.update(0.0);
    rig.update(0.0625);   // pack 1's first tick
    KRClassicAIController& leader = rig.member(pack, 0);
    KRClassicAIController& victim = rig.member(pack, 1);
    victim.notePackEvent(scripting::PackEvent::Kind::Shot, victim.position + glm::vec3(0.0f, 0.0f, -160.0f), 100.0f,
                         true);
    victim.dead = true;
    leader.notePackEvent(scripting::PackEvent::Kind::Gunshot, leader.position + glm::vec3(160.0f, 0.0f, 0.0f), 0.0f,
                         false);
    rig.update(0.3125);
    const auto& brain = *rig.brains.brain("pack 1");
    EXPECT_EQ(brain.calls, (std::vector<std::string>{"think", "shot " + rig.id(pack, 1), "lost " + rig.id(pack, 1),
                                                     "gunshot " + rig.id(pack, 0), "think"}));
    EXPECT_FALSE(victim.packScripted) << "handed back";
    EXPECT_TRUE(victim.packEvents.empty()) << "its events were taken";
    ASSERT_EQ(brain.thoughts.back().members.size(), 2u) << "left out of the senses";
    EXPECT_EQ(brain.thoughts.back().members[1].id, rig.member(pack, 2).getUniqueId());
}

TEST(KRPackScriptDirector, AClearedPackLosesEveryMemberAndItsBrain)
{
    PackScriptRig rig;
    const std::uint32_t pack = rig.pack("hunt.lua", 2);
    rig.update(0.0);
    rig.update(0.0625);
    ASSERT_TRUE(rig.member(pack, 0).packScripted);
    KRPackManager::instance().clear();
    rig.update(0.1);
    const auto& brain = *rig.brains.brain("pack 1");
    EXPECT_EQ(brain.calls, (std::vector<std::string>{"think", "lost " + rig.id(pack, 0), "lost " + rig.id(pack, 1)}));
    EXPECT_TRUE(brain.destroyed);
    EXPECT_FALSE(rig.director->hasBrain(pack));
    EXPECT_FALSE(rig.member(pack, 0).packScripted);
    EXPECT_FALSE(rig.member(pack, 1).packScripted);
}

TEST(KRPackScriptDirector, TheSensesAreThePackAsItsLeaderSeesIt)
{
    PackScriptRig rig;
    const std::uint32_t pack = rig.pack("hunt.lua", 2);
    KRClassicAIController& leader = rig.member(pack, 0);   // tile (11, 10)
    leader.state = AIState::ACTIVE;
    leader.targetPlayerId = 3;
    KRClassicAIController::PlayerInfo prey;
    prey.id = 3;
    prey.position = krtest::CreatureMapRig::tileCentre(14.0f, 10.0f);
    prey.speed = 32.0f;
    prey.crouched = true;
    leader.players = {prey};
    const scripting::PackSenses senses = rig.director->senses(rig.membersOf.at(pack), 5.0, 0.02);
    EXPECT_DOUBLE_EQ(senses.now, 5.0);
    EXPECT_TRUE(senses.engaged);
    ASSERT_TRUE(senses.hasPrey);
    EXPECT_FLOAT_EQ(senses.preyDistance, 3.0f);
    EXPECT_FLOAT_EQ(senses.preyBearing, 90.0f) << "toward +x";
    EXPECT_FLOAT_EQ(senses.preySpeed, 2.0f);
    EXPECT_TRUE(senses.preyCrouched);
    ASSERT_EQ(senses.members.size(), 2u);
    const scripting::PackMemberSense& first = senses.members[0];
    EXPECT_TRUE(first.leader);
    EXPECT_FLOAT_EQ(first.health, 1.0f);
    EXPECT_FLOAT_EQ(first.preyBearing, 270.0f) << "the leader seen from the prey lies toward -x";
    EXPECT_FLOAT_EQ(first.leaderDistance, 0.0f);
    EXPECT_EQ(first.order, "classic");
    const scripting::PackMemberSense& second = senses.members[1];   // tile (11, 11)
    EXPECT_FALSE(second.leader);
    EXPECT_FALSE(second.engaged);
    EXPECT_FLOAT_EQ(second.leaderBearing, 180.0f) << "toward +z";
    EXPECT_FLOAT_EQ(second.leaderDistance, 1.0f);
    EXPECT_NEAR(second.preyDistance, std::hypot(3.0f, 1.0f), 1e-5f);

    leader.players.front().ignored = true;
    const scripting::PackSenses hidden = rig.director->senses(rig.membersOf.at(pack), 5.0, 0.02);
    EXPECT_TRUE(hidden.engaged);
    EXPECT_FALSE(hidden.hasPrey) << "a hunter it does not perceive is no prey";
    EXPECT_FLOAT_EQ(hidden.members[1].preyDistance, 0.0f);
    EXPECT_TRUE(rig.director->senses({}, 5.0, 0.02).members.empty());
}
