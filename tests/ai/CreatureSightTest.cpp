// Player tracking and sight: which player a creature attends to, when it sees or smells that
// player, and how cover, crouching, camouflage and stillness change what it sees.
#include "SteeringFixtureMaps.h"

#include "ai/KRGameHelpers.h"
#include "legacy/assets/V2MapFile.h"
#include "support/CreatureMapRig.h"
#include "support/ScriptedClock.h"
#include "support/ScriptedFoliageSpread.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;
using PlayerInfo = KRClassicAIController::PlayerInfo;

PlayerInfo playerAt(std::uint8_t id, const glm::vec3& position)
{
    PlayerInfo player;
    player.id = id;
    player.position = position;
    player.eyeHeight = 14.5f;
    return player;
}

// A creature on the flat map at tile (100, 100), looking along +z.
std::unique_ptr<KRClassicAIController> watcher(CreatureMapRig& rig, BehaviorType type)
{
    auto creature = rig.creature(CreatureTestWorld::record(type), 100, 100);
    creature->alpha = 0.0f;
    creature->lookDirection = {0.0f, 1.0f};
    return creature;
}

TEST(CreatureSight, TrackingTakesTheNearestPlayerAndSwitchesOnlyWhenMarkedlyCloser)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock;
    auto creature = watcher(rig, BehaviorType::PURE_HERBIVORE);
    const glm::vec3 at = creature->position;

    // An empty list leaves state, target and distances as they were.
    creature->state = AIState::ACTIVE;
    creature->targetPlayerId = 7;
    creature->nearestPlayerTiles = 12.0f;
    creature->nearestPlayerDistanceSq = 36864.0f;
    creature->updateAllPlayerPositions({}, 1.0);
    EXPECT_EQ(creature->state, AIState::ACTIVE);
    EXPECT_EQ(creature->targetPlayerId, 7);
    EXPECT_EQ(creature->nearestPlayerTiles, 12.0f);
    EXPECT_EQ(creature->nearestPlayerDistanceSq, 36864.0f);
    EXPECT_TRUE(creature->players.empty());

    // Of two players at the same distance the first listed is the nearest.
    creature->state = AIState::PASSIVE;
    creature->updateAllPlayerPositions({playerAt(3, at + glm::vec3(0, 0, 160)), playerAt(4, at + glm::vec3(0, 0, -160))},
                                       2.0);
    EXPECT_EQ(creature->targetPlayerId, 3);
    EXPECT_FLOAT_EQ(creature->nearestPlayerTiles, 10.0f);

    // An active creature chasing A keeps it while B comes to 0.75 of A's distance, and turns to
    // B at 0.7 (a squared ratio below one half).
    const struct {
        float share;
        std::uint8_t target;
    } switches[] = {{0.75f, 1}, {0.7f, 2}};
    for (const auto& row : switches) {
        creature->state = AIState::ACTIVE;
        creature->targetPlayerId = 1;
        const PlayerInfo a = playerAt(1, at + glm::vec3(0, 0, 320));
        const PlayerInfo b = playerAt(2, at + glm::vec3(320 * row.share, 0, 0));
        creature->updateAllPlayerPositions({a, b}, 3.0);
        EXPECT_EQ(creature->targetPlayerId, row.target) << row.share;
        EXPECT_FLOAT_EQ(creature->nearestPlayerTiles, 20.0f * row.share) << "the nearest distance either way";
    }
}

TEST(CreatureSight, AnUnreachableHunterSendsAPredatorAwayButNotAHerbivore)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock;
    clock.set(5.0);
    glm::vec3 stand = rig.tileCentre(100, 104);
    stand.y = rig.map()->getHeightAtWorldPosition(stand);
    PlayerInfo hunter = playerAt(1, stand);
    hunter.unreachable = true;
    hunter.speed = 5.0f;

    auto predator = watcher(rig, BehaviorType::AGGRESSIVE_PREDATOR);
    predator->state = AIState::ACTIVE;
    predator->afraidTimeMs = 9000;
    predator->updateAllPlayerPositions({hunter}, 5.0);
    EXPECT_EQ(predator->state, AIState::PASSIVE);
    EXPECT_EQ(predator->phase, AIPhase::RUN);
    EXPECT_EQ(predator->afraidTimeMs, 3000);
    EXPECT_LT(predator->targetPlace.z, predator->position.z) << "it runs away from the hunter";

    auto grazer = watcher(rig, BehaviorType::PURE_HERBIVORE);
    grazer->nearestPlayerTiles = 4.0f;   // near: tracked every frame
    grazer->updateAllPlayerPositions({hunter}, 5.0);
    EXPECT_EQ(grazer->state, AIState::DETECT_TRIGGER) << "it goes on to notice the hunter";
    EXPECT_GT(grazer->afraidTimeMs, 0);
}

TEST(CreatureSight, WaterCreaturesIgnorePlayersOnLand)
{
    CreatureMapRig rig;
    rig.load(Map::Water);
    auto swimmer = rig.creature(CreatureTestWorld::record(BehaviorType::WATER_AMBIENT), 128, 128);
    const PlayerInfo ashore = playerAt(1, rig.tileCentre(90, 128));
    swimmer->updateAllPlayerPositions({ashore}, 1.0);
    ASSERT_EQ(swimmer->players.size(), 1u);
    EXPECT_TRUE(swimmer->players.front().ignored);
    EXPECT_EQ(swimmer->nearestPlayerTiles, 1000.0f);
    EXPECT_EQ(swimmer->state, AIState::PASSIVE);
}

TEST(CreatureSight, StillnessIsNoticedAfterAMinuteUnlessACamouflagedPlayerHidesInCover)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto creature = watcher(rig, BehaviorType::PURE_HERBIVORE);
    const glm::vec3 still = creature->position + glm::vec3(0.0f, 0.0f, 160.0f);
    const struct {
        float cover;
        bool camouflaged;
        float bonus;
        const char* what;
    } rows[] = {
        {0.0f, false, 0.25f, "in the open"},
        {0.0f, true, 0.25f, "camouflaged in the open"},
        {0.5f, false, 0.25f, "in cover without camouflage"},
        {0.5f, true, 0.0f, "camouflaged in cover"},
    };
    for (const auto& row : rows) {
        creature->playerCover = row.cover;
        creature->eliminatesStationaryDetection = row.camouflaged;
        creature->exposureSeconds = 0.0;
        creature->exposureStamp = 0.0;
        const float first = creature->calculatePlayerVisibility(still, 0.0f, 1.0);
        float later = first;
        for (int second = 2; second <= 121; ++second) later = creature->calculatePlayerVisibility(still, 0.0f, second);
        EXPECT_NEAR(later - first, row.bonus, 1e-5f) << row.what;
        EXPECT_GT(first, 0.0f) << row.what;
    }
    // A moving player resets the clock.
    creature->calculatePlayerVisibility(still, 6.0f, 130.0);
    EXPECT_EQ(creature->exposureSeconds, 0.0);
}

TEST(CreatureSight, VisibilityFallsWithDistanceCoverCrouchAndTheFieldOfView)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto creature = watcher(rig, BehaviorType::PURE_HERBIVORE);
    const glm::vec3 ahead = creature->position + glm::vec3(0.0f, 0.0f, 30.0f * 16.0f);   // half of 60 tiles
    const float range = 60.0f;
    const float dist = glm::length(ahead - creature->position) / 16.0f;
    const float open = (1.0f - 0.5f * dist / range) * 1.0f;
    const struct {
        float cover;
        bool crouched;
        float speed;
        float expected;
        const char* what;
    } rows[] = {
        {0.0f, false, 5.0f, open, "running in the open"},
        {0.0f, false, 2.5f, open * (0.15f + 0.85f * 0.5f), "walking at half the running speed"},
        {0.5f, false, 5.0f, open * 0.7f, "in half cover"},
        {0.0f, true, 5.0f, open * 0.85f, "crouched in the open"},
        {0.5f, true, 5.0f, open * 0.7f * 0.75f, "crouched in cover"},
    };
    for (const auto& row : rows) {
        creature->playerCover = row.cover;
        creature->playerCrouched = row.crouched;
        EXPECT_NEAR(creature->calculatePlayerVisibility(ahead, row.speed, 1.0), row.expected, 1e-5f) << row.what;
    }
    const glm::vec3 side = creature->position + glm::vec3(160.0f * std::sin(1.1f), 0.0f, 160.0f * std::cos(1.1f));
    EXPECT_EQ(creature->calculatePlayerVisibility(side, 5.0f, 1.0), 0.0f) << "63 degrees off the look direction";
    EXPECT_FALSE(creature->isInFieldOfView(side));
    EXPECT_TRUE(creature->isInFieldOfView(creature->position + glm::vec3(160.0f * std::sin(1.0f), 0.0f,
                                                                          160.0f * std::cos(1.0f))));
}

TEST(CreatureSight, CoverCountsAGroundLevelBodyAsStandingAndScoresSpreadFoliage)
{
    const krtest::SteeringMap fixture = krtest::makeSteeringMap(krtest::SteeringTerrain::Flat);
    const float ground = krtest::kSteeringGround;
    krtest::ScriptedFoliageSpread foliage;
    // Leafy copies (model 1: canopy 32 units, 25 high): one standing on the ground, one sunk 15
    // units so that its top is only 10 above the ground.
    foliage.add(1, {1000.0f, ground, 1000.0f}).add(1, {2000.0f, ground - 15.0f, 2000.0f});
    const struct {
        glm::vec3 position;
        float cover;
        const char* what;
    } rows[] = {
        {{1000.0f, ground, 1000.0f}, 1.0f, "at a copy's anchor"},
        {{1022.0f, ground, 1000.0f}, 0.78125f, "22 units out: in the fading rim"},
        {{1026.0f, ground, 1000.0f}, 0.0f, "26 units out: beyond 1.5 tiles, though under the canopy"},
        {{2000.0f, ground + 3.0f, 2000.0f}, 2.0f * (10.0f / 14.5f - 0.5f), "3 units up counts as 14.5 tall"},
        {{2000.0f, ground + 4.0f, 2000.0f}, 1.0f, "4 units up is 4 tall: the top passes it"},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(KRGameHelpers::calculatePlayerCoverFactorImpl(row.position, fixture.map.get(), fixture.rsc.get(),
                                                                  &foliage),
                    row.cover, 1e-4f)
            << row.what;
    }
    EXPECT_EQ(KRGameHelpers::calculatePlayerCoverFactorImpl({1000.0f, ground, 1000.0f}, fixture.map.get(),
                                                            fixture.rsc.get(), nullptr),
              0.0f)
        << "without the foliage service the open map gives no cover";
    EXPECT_EQ(KRGameHelpers::calculatePlayerCoverFactorImpl({1000.0f, ground, 1000.0f}, nullptr, fixture.rsc.get(),
                                                            &foliage),
              0.0f);
}

} // namespace
