#include "ai/KRAIProximityGrid.h"

#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

namespace {

using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

std::unique_ptr<KRClassicAIController> gridCreatureAt(krtest::CreatureMapRig& rig, BehaviorType type, float x, float z)
{
    auto made = rig.creature(CreatureTestWorld::record(type), 0.0f, 0.0f);
    made->position = {x, 0.0f, z};
    return made;
}

std::vector<std::int32_t> idsAround(const KRAIProximityGrid& grid, const glm::vec3& centre, float radius, std::int32_t own)
{
    std::vector<std::int32_t> ids;
    grid.forEachInRadius(centre, radius, own, [&](const AIProximityEntry& entry, float) { ids.push_back(entry.id); });
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST(KRAIProximityGrid, HoldsMovingLivingAwakeCreaturesAndBodiesAndClipsToThreeByThreeCells)
{
    krtest::CreatureMapRig rig;
    std::vector<std::unique_ptr<KRClassicAIController>> owned;
    const glm::vec3 centre{1000.0f, 0.0f, 1000.0f};   // cell (1, 1)
    const struct {
        float x, z;
        const char* what;
    } places[] = {
        {1000.0f, 1000.0f, "id 0: the centre itself"},   {1500.0f, 1000.0f, "id 1: same cell, 500 away"},
        {1700.0f, 1000.0f, "id 2: next cell, 700 away"}, {2500.0f, 1000.0f, "id 3: two cells on, 1500 away"},
        {1000.0f, 1100.0f, "id 4: dormant"},             {1000.0f, 1100.0f, "id 5: dead"},
        {1000.0f, 1100.0f, "id 6: cannot move"},
    };
    for (const auto& place : places) owned.push_back(gridCreatureAt(rig, BehaviorType::PURE_HERBIVORE, place.x, place.z));
    owned[4]->dormant = true;
    owned[5]->dead = true;
    owned[6]->config.walkSpeed = owned[6]->config.runSpeed = 0.0f;
    std::vector<KRClassicAIController*> list;
    for (auto& creature : owned) list.push_back(creature.get());
    KRAIProximityGrid grid;
    grid.build(list, {{{1100.0f, 0.0f, 1000.0f}, BehaviorType::AGGRESSIVE_PREDATOR, 1.0f}}, 4096.0f, 4096.0f);

    EXPECT_EQ(grid.width(), 6u);
    EXPECT_EQ(grid.entries().size(), 5u);
    const struct {
        float radius;
        std::int32_t own;
        std::vector<std::int32_t> seen;
    } cases[] = {
        {600.0f, 0, {-1, 1}},            // the own entry is skipped, 700 is out of reach
        {800.0f, 0, {-1, 1, 2}},         // within one cell everything is seen
        {5000.0f, 0, {-1, 1, 2}},        // a larger radius is clipped by the 3 x 3 cells
        {5000.0f, 9, {-1, 0, 1, 2}},     // an id not in the grid skips nothing
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.radius);
        EXPECT_EQ(idsAround(grid, centre, row.radius, row.own), row.seen);
    }
    const auto body = std::find_if(grid.entries().begin(), grid.entries().end(), [](const auto& e) { return e.id == -1; });
    ASSERT_NE(body, grid.entries().end());
    EXPECT_EQ(body->state, 1);
    EXPECT_EQ(body->type(), BehaviorType::AGGRESSIVE_PREDATOR);
}

TEST(KRAIProximityGrid, TheSnapshotHoldsThreatsLongerOnceNearAndRemembersThemAndFindsTheHerdLeader)
{
    krtest::CreatureMapRig rig;
    rig.load(Map::Flat);
    auto grazer = gridCreatureAt(rig, BehaviorType::PURE_HERBIVORE, 1000.0f, 1000.0f);
    auto follower = gridCreatureAt(rig, BehaviorType::PURE_HERBIVORE, 1100.0f, 1000.0f);
    auto hunter = gridCreatureAt(rig, BehaviorType::AGGRESSIVE_PREDATOR, 1450.0f, 1000.0f);
    grazer->setKindIndex(2);
    follower->setKindIndex(2);
    std::vector<KRClassicAIController*> list{grazer.get(), follower.get(), hunter.get()};
    KRAIProximityGrid grid;
    const auto rebuild = [&] { grid.build(list, {}, 4096.0f, 4096.0f); };
    rebuild();
    grazer->setProximityGrid(&grid, 0);
    follower->setProximityGrid(&grid, 1);
    krtest::FrameRunner runner(10.0);
    runner.each([&](const auto& frame) {
        grazer->Process(frame.now, frame.seconds);
        follower->Process(frame.now, frame.seconds);
    });

    runner.run(1);   // a predator 450 away: outside the grazer's 400 without a threat before
    EXPECT_TRUE(grazer->proximity.valid);
    EXPECT_FALSE(grazer->proximity.threatNearby);
    EXPECT_EQ(grazer->proximity.predatorCount, 1);
    EXPECT_TRUE(follower->proximity.hasHerdLeader) << "equal scale: the smaller grid id leads";
    EXPECT_FALSE(grazer->proximity.hasHerdLeader);
    EXPECT_EQ(grazer->proximity.kinCount, 1);

    hunter->position.x = 1390.0f;
    rebuild();
    runner.run(16);
    ASSERT_TRUE(grazer->proximity.threatNearby);
    hunter->position.x = 1450.0f;   // back to 450: held by the widened radius of 520
    rebuild();
    runner.run(16);
    EXPECT_TRUE(grazer->proximity.threatNearby);
    EXPECT_NEAR(std::sqrt(grazer->proximity.threatSq), 450.0f, 24.0f) << "about 450 off: the grazer runs from it";
    const double lastSeen = grazer->proximity.lastRefresh;

    hunter->position.x = 3000.0f;   // gone from the scan: remembered for 2.5 s
    rebuild();
    runner.run(60);
    EXPECT_LE(grazer->proximity.lastRefresh - lastSeen, 2.5);
    EXPECT_TRUE(grazer->proximity.threatNearby);
    runner.run(30);
    EXPECT_FALSE(grazer->proximity.threatNearby);
}

TEST(KRAIProximityGrid, APredatorInDeepWaterDrinksNetOfItsThirst)
{
    krtest::CreatureMapRig rig;
    rig.load(Map::Water);
    auto drinker = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 128, 128);
    drinker->needs.thirst = 0.5f;
    krtest::FrameRunner runner(5.0);
    runner.each([&](const auto& frame) { drinker->Process(frame.now, frame.seconds); });
    runner.run(1);   // the first frame finds out it stands in deep water
    const float before = drinker->needs.thirst;
    runner.run(30);
    EXPECT_NEAR(before - drinker->needs.thirst, 0.097f, 1e-4f);
}
