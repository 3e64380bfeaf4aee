#include "support/CreatureMapRig.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

// Raises the ground along +x by rise raw steps a tile over the columns from..to (all rows).
void placementRamp(V2MapFile& map, int from, int to, int rise)
{
    for (int row = 0; row < map.getHeight(); ++row) {
        for (int column = from; column <= to + 1; ++column) {
            map.setRawHeightAt(column + row * map.getWidth(), static_cast<std::uint8_t>((column - from) * rise));
        }
    }
}

} // namespace

TEST(CreaturePlacement, TheMapBorderTilesSlopesAndStepsDecideWhereACreatureMayStand)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::NoWayAndBlocked);
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 120, 120);
    map->setWalkableFlagsAt({60.0f, 30.0f}, 2);
    const float last = static_cast<float>(map->getWidth() - 4);
    enum Who { Calm, Active, Big };
    const struct {
        const char* what;
        float column, row;
        Who who;
        bool escapingTest, strict, blocked;
    } cases[] = {
        {"column 3", 3, 120, Calm, false, false, true},
        {"column 4", 4, 120, Calm, false, false, false},
        {"the fourth-last column", last, 120, Calm, false, false, true},
        {"the fifth-last column", last - 1, 120, Calm, false, false, false},
        {"NOWAY, lenient", CreatureTestWorld::kNoWayColumn, 100, Calm, false, false, false},
        {"NOWAY, strict", CreatureTestWorld::kNoWayColumn, 100, Calm, false, true, true},
        {"object tile, calm", 60, 30, Calm, false, false, true},
        {"object tile, active", 60, 30, Active, false, false, false},
        {"object tile, body radius 8", 60, 30, Big, false, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        grazer->state = row.who == Active ? AIState::ACTIVE : AIState::PASSIVE;
        grazer->body.radius = row.who == Big ? 8.0f : 1.0f;
        const glm::vec3 place = CreatureMapRig::tileCentre(row.column, row.row);
        EXPECT_EQ(grazer->CheckPlaceCollisionExcludingObjects(place, row.escapingTest, row.strict), row.blocked);
    }

    placementRamp(*map, 200, 215, 15);   // 75 degrees
    grazer->state = AIState::PASSIVE;
    const glm::vec3 onCliff = CreatureMapRig::tileCentre(205.5f, 120);
    grazer->position = onCliff;
    EXPECT_NEAR(map->getSlopeAngleAtWorldPosition(onCliff), 75.0f, 0.2f);
    EXPECT_TRUE(grazer->CheckPlaceCollisionExcludingObjects(onCliff, false, false));
    EXPECT_FALSE(grazer->CheckPlaceCollisionExcludingObjects(onCliff, true, false)) << "escaping allows 78 degrees";
}

TEST(CreaturePlacement, WaterKeepsAvoidersOutAndSwimmersIn)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Water);
    const float depth = map->getWaterDepth(128, 128, rig.resources().get());
    auto wader = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 90, 128);
    nlohmann::json swimmerRecord = CreatureTestWorld::record(BehaviorType::WATER_AMBIENT);
    swimmerRecord["behavior"] = {{"waterMinDepth", depth + 8.0f}};
    auto stranded = rig.creature(swimmerRecord, 128, 128);   // in water shallower than it likes
    const glm::vec3 lake = CreatureMapRig::tileCentre(130, 128);
    const glm::vec3 shore = CreatureMapRig::tileCentre(90, 128);
    EXPECT_TRUE(wader->CheckPlaceCollisionExcludingObjects(lake, false, false));
    wader->escapeLevel = 2;
    EXPECT_FALSE(wader->CheckPlaceCollisionExcludingObjects(lake, false, false)) << "escalated escapes may wade";
    EXPECT_TRUE(wader->CheckPlaceCollisionExcludingObjects(lake, false, true));
    EXPECT_FALSE(stranded->CheckPlaceCollisionExcludingObjects(lake, false, false)) << "any water leads out";
    EXPECT_TRUE(stranded->CheckPlaceCollisionExcludingObjects(shore, false, false));
    EXPECT_TRUE(stranded->CheckPlaceCollisionExcludingObjects(lake, false, true));
    EXPECT_FALSE(stranded->swimmerCanRoamTo(lake));
}

TEST(CreaturePlacement, TheTileHistoryScoresExplorationAndWeightPushesThroughTrunks)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    grazer->updateTileTracking(0.0);
    grazer->position = CreatureMapRig::tileCentre(101, 100);
    grazer->updateTileTracking(40.0);
    grazer->position = CreatureMapRig::tileCentre(102, 100);
    grazer->updateTileTracking(70.0);
    const struct {
        float column;
        double now;
        float score;
    } visits[] = {{100, 70.0, 0.5f}, {100, 101.0, 1.0f}, {101, 100.0, 0.5f}, {102, 100.0, 0.0f}, {150, 100.0, 1.0f}};
    for (const auto& visit : visits) {
        SCOPED_TRACE(visit.column);
        EXPECT_FLOAT_EQ(grazer->getExplorationScore(CreatureMapRig::tileCentre(visit.column, 100), visit.now), visit.score);
    }
    const struct {
        float weight, radius;
    } trunks[] = {{1.0f, 0.0f}, {2.4f, 0.0f}, {8.0f, 3.6f}};
    for (const auto& trunk : trunks) {
        grazer->config.weight = trunk.weight;
        EXPECT_NEAR(grazer->pushThroughTrunkRadius(), trunk.radius, 1e-5f) << trunk.weight;
    }
    EXPECT_EQ(grazer->findIntermediateWaypoint(grazer->position, grazer->position + glm::vec3(10.0f, 0.0f, 0.0f)),
              grazer->position + glm::vec3(10.0f, 0.0f, 0.0f));
}
