#include "support/BoxBuilding.h"
#include "support/CreatureMapRig.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

namespace {

using krtest::BoxBuilding;
using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

// A hut 10 tiles a side from tile 100 to 110 both ways, its floor 20 units up, a door of one tile.
BoxBuilding::Shape hutShape()
{
    BoxBuilding::Shape shape;
    shape.min = {1600.0f, 1600.0f};
    shape.max = {1760.0f, 1760.0f};
    shape.floorHeight = 150.0f;
    shape.doorWidth = 16.0f;
    return shape;
}

} // namespace

TEST(CreatureBuilding, TheBoxBuildingAnswersFloorsWallsDoorsAndSight)
{
    const BoxBuilding hut(hutShape());
    EXPECT_EQ(hut.floorAt({1700.0f, 1700.0f}), 150.0f);
    EXPECT_EQ(hut.floorAt({1500.0f, 1700.0f}), std::nullopt);
    const struct {
        glm::vec2 at;
        float radius, feet, height;
        bool blocked;
    } bodies[] = {
        {{1700.0f, 1700.0f}, 4.0f, 150.0f, 20.0f, false},   // mid-floor
        {{1755.0f, 1700.0f}, 4.0f, 150.0f, 20.0f, true},    // reaching into the +x wall
        {{1755.0f, 1700.0f}, 2.0f, 150.0f, 20.0f, false},   // a thinner body fits
        {{1680.0f, 1601.0f}, 2.0f, 150.0f, 20.0f, false},   // in the door
        {{1755.0f, 1700.0f}, 4.0f, 190.0f, 20.0f, false},   // above the walls
    };
    for (const auto& body : bodies) {
        EXPECT_EQ(hut.bodyBlocked(body.at, body.radius, body.feet, body.height), body.blocked)
            << body.at.x << ", " << body.at.y << " r " << body.radius << " feet " << body.feet;
    }
    const glm::vec3 inside{1700.0f, 160.0f, 1700.0f};
    const glm::vec3 east{1900.0f, 160.0f, 1700.0f};
    const glm::vec3 south{1680.0f, 160.0f, 1500.0f};
    EXPECT_EQ(hut.wallsBetween(inside, east), 1);
    EXPECT_TRUE(hut.blocksSight(inside, east));
    EXPECT_EQ(hut.wallsBetween(inside, south), 1) << "beside the door";
    EXPECT_EQ(hut.wallsBetween({1680.0f, 160.0f, 1700.0f}, south), 0) << "through the door";
    EXPECT_FALSE(hut.blocksSight(inside + glm::vec3(0, 100, 0), east + glm::vec3(0, 100, 0)));
    EXPECT_EQ(hut.nextWaypoint({1700.0f, 1700.0f}, {1900.0f, 1700.0f}, 2.0f, 20.0f), glm::vec2(1680.0f, 1604.0f));
    EXPECT_EQ(hut.nextWaypoint({1680.0f, 1604.0f}, {1900.0f, 1700.0f}, 2.0f, 20.0f), glm::vec2(1680.0f, 1596.0f));
    EXPECT_EQ(hut.nextWaypoint({1680.0f, 1700.0f}, {1690.0f, 1650.0f}, 2.0f, 20.0f), glm::vec2(1690.0f, 1650.0f));
}

TEST(CreatureBuilding, InsideABuildingOnlyItsWallsStopACreatureWhichSlidesAlongThem)
{
    CreatureMapRig rig;
    const auto map = rig.load(CreatureTestWorld::Map::NoWayAndBlocked);
    const BoxBuilding hut(hutShape());
    krtest::ScopedValue<const KRStructureFootprint*> building(KRClassicAIController::s_structure, &hut);
    krtest::ScriptedClock clock(10.0);
    map->setWalkableFlagsAt({105.0f, 105.0f}, 2);   // the map's own rules do not apply indoors
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 105, 105);
    EXPECT_EQ(grazer->resolveGround(1700.0f, 1700.0f).height, 150.0f);
    EXPECT_FALSE(grazer->CheckPlaceCollisionExcludingObjects({1688.0f, 0.0f, 1688.0f}, false, true));
    grazer->body.radius = 2.0f;
    grazer->position = {1752.0f, 150.0f, 1700.0f};
    grazer->MoveCharacter(4.0f, 3.0f, 0.033);   // into the +x wall at a slant
    EXPECT_EQ(grazer->blockReason, KRClassicAIController::Moved);
    EXPECT_FLOAT_EQ(grazer->position.x, 1752.0f);
    EXPECT_FLOAT_EQ(grazer->position.z, 1703.0f) << "only the step along the wall is taken";
    grazer->position = {1753.0f, 150.0f, 1753.0f};   // in the corner: neither part frees it
    grazer->MoveCharacter(3.0f, 3.0f, 0.033);
    EXPECT_EQ(grazer->blockReason, KRClassicAIController::BlockedByStructure);
    EXPECT_EQ(grazer->noWayCount, 1);
}
