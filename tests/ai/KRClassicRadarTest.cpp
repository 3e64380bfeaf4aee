// The classic radar's roster: read at once when switched on, every 5 s while on, emptied when off,
// its age capped at 5 s; creatures that must not show are left out, from the local creatures and
// from a guest's replica table alike.
#include "ai/KRClassicRadar.h"
#include "network/KRNetworkAIReplica.h"
#include "network/KRRemotePlayerController.h"
#include "support/CreatureMapRig.h"

#include <gtest/gtest.h>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

class ReplicaTable final : public KRNetworkAIReplica {
public:
    const Table& entities() const override { return table; }
    void add(std::uint64_t id, const glm::vec3& place, std::int16_t kind, bool dead, bool shown)
    {
        auto body = std::make_shared<KRRemotePlayerController>(nullptr, nullptr, nullptr, nullptr, "", "");
        body->setPosition(place);
        table[id] = {body, kind, dead, shown};
    }
    Table table;
};

class ClassicRadar : public testing::Test {
protected:
    ClassicRadar()
    {
        rig.load(CreatureTestWorld::Map::Flat);
        for (int index = 0; index < 4; ++index) {
            creatures.push_back(rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 10.0f + index, 20));
            creatures.back()->setKindIndex(0);
        }
    }

    KRClassicRadar radar(const KRNetworkAIReplica* replicas = nullptr)
    {
        return KRClassicRadar({[this] { return active; }, &creatures, replicas, [this] { return guest; }});
    }

    CreatureMapRig rig;
    KRClassicRadar::CreatureList creatures;
    bool active = true;
    bool guest = false;
};

TEST_F(ClassicRadar, ReadsOnceEveryFiveSecondsWhileOnAndEmptiesWhenOff)
{
    KRClassicRadar shown = radar();
    shown.update(100.0);   // switched on: read at once
    ASSERT_EQ(shown.roster().size(), 4u);
    EXPECT_FLOAT_EQ(shown.roster()[0].x, 168.0f);
    EXPECT_EQ(shown.readingAge(100.0), 0.0);
    creatures[0]->position.x = 500.0f;
    const struct {
        double at;
        float firstX;   // the first creature's place in the roster
    } frames[] = {{104.9, 168.0f}, {105.0, 500.0f}};   // 4.9 s on: the same reading; 5.0 s: a new one
    for (const auto& frame : frames) {
        shown.update(frame.at);
        EXPECT_FLOAT_EQ(shown.roster()[0].x, frame.firstX) << frame.at;
    }
    EXPECT_NEAR(shown.readingAge(109.9), 4.9, 1e-9);
    EXPECT_DOUBLE_EQ(shown.readingAge(112.0), 5.0) << "7 s after the reading, capped";
    active = false;
    shown.update(106.0);
    EXPECT_TRUE(shown.roster().empty());
    EXPECT_EQ(shown.readingAge(106.0), 0.0);
    active = true;
    shown.update(106.5);
    EXPECT_EQ(shown.roster().size(), 4u) << "switched on again: no wait";
}

TEST_F(ClassicRadar, TheDeadTheKindlessAndTheUnlistedNeverShow)
{
    creatures[1]->dead = true;
    creatures[2]->setKindIndex(-1);
    creatures[3]->config.radar = false;
    creatures.push_back(nullptr);
    KRClassicRadar shown = radar();
    shown.update(1.0);
    ASSERT_EQ(shown.roster().size(), 1u);
    EXPECT_EQ(shown.roster()[0], creatures[0]->position);
}

TEST_F(ClassicRadar, AGuestReadsTheReplicasAndWithoutATableSeesNothing)
{
    guest = true;
    KRClassicRadar none = radar();
    none.update(1.0);
    EXPECT_TRUE(none.roster().empty());
    ReplicaTable replicas;
    replicas.add(1, {10, 0, 20}, 0, false, true);
    replicas.add(2, {30, 0, 40}, 0, true, true);     // dead
    replicas.add(3, {50, 0, 60}, -1, false, true);   // no kind
    replicas.add(4, {70, 0, 80}, 2, false, false);   // not shown on the radar
    replicas.table[5] = {nullptr, 1, false, true};   // no body
    KRClassicRadar shown = radar(&replicas);
    shown.update(1.0);
    ASSERT_EQ(shown.roster().size(), 1u);
    EXPECT_EQ(shown.roster()[0], glm::vec3(10, 0, 20));
}

} // namespace
