// Engagement, pack orders, script events and mortal fog: who asks to attack, how a creature
// without a grant holds back, where a pack order sends it, how the script queues overflow, and
// what the fog does to it.
#include "ai/KREngagementSnapshot.h"
#include "ai/KRHeading.h"
#include "legacy/assets/V2MapFile.h"
#include "support/CreatureMapRig.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;
using PlayerInfo = KRClassicAIController::PlayerInfo;

constexpr float kEngageTile = 16.0f;

PlayerInfo engagementHunterAt(std::uint8_t id, const glm::vec3& feet)
{
    PlayerInfo player;
    player.id = id;
    player.position = feet;
    player.eyeHeight = 14.5f;
    return player;
}

// A dangerous creature at tile (100, 100) of the flat map, engaged with hunter 1 ten tiles north.
std::unique_ptr<KRClassicAIController> engaged(CreatureMapRig& rig, BehaviorType type)
{
    auto creature = rig.creature(CreatureTestWorld::record(type), 100, 100);
    glm::vec3 hunter = creature->position + glm::vec3(0.0f, 0.0f, -10.0f * kEngageTile);
    hunter.y = creature->GetLandH(hunter.x, hunter.z);
    creature->players = {engagementHunterAt(1, hunter)};
    creature->targetPlayerId = 1;
    creature->playerPosition = hunter;
    creature->threatPosition = hunter;
    creature->state = AIState::ACTIVE;
    return creature;
}

struct RequestCase {
    const char* what;
    std::function<void(KRClassicAIController&, KREngagementSnapshot&)> change;
    bool requests;
};

TEST(CreatureEngagement, OnlyAnEngagedDangerousCreatureAsksToAttackAndAnAlliedOneNever)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    const RequestCase cases[] = {
        {"an active dangerous predator after a listed hunter", {}, true},
        {"an allied mission creature", [](KRClassicAIController& c, KREngagementSnapshot&) { c.setAllied(true); }, false},
        {"no director this frame", [](KRClassicAIController& c, KREngagementSnapshot&) { c.setEngagement(nullptr); },
         false},
        {"the director switched off", [](KRClassicAIController&, KREngagementSnapshot& s) { s.setEnabled(false); }, false},
        {"a passive creature", [](KRClassicAIController& c, KREngagementSnapshot&) { c.state = AIState::PASSIVE; }, false},
        {"a harmless creature", [](KRClassicAIController& c, KREngagementSnapshot&) { c.config.dangerous = false; }, false},
        {"a frightened creature", [](KRClassicAIController& c, KREngagementSnapshot&) { c.afraid = true; }, false},
        {"a feeding creature", [](KRClassicAIController& c, KREngagementSnapshot&) { c.feeding = true; }, false},
        {"a creature eating", [](KRClassicAIController& c, KREngagementSnapshot&) { c.phase = AIPhase::EAT; }, false},
        {"a dead hunter", [](KRClassicAIController& c, KREngagementSnapshot&) { c.players[0].alive = false; }, false},
        {"an ignored hunter", [](KRClassicAIController& c, KREngagementSnapshot&) { c.players[0].ignored = true; },
         false},
        {"a hunter no longer listed", [](KRClassicAIController& c, KREngagementSnapshot&) { c.targetPlayerId = 2; },
         false},
        {"a hunter above its reach",
         [](KRClassicAIController& c, KREngagementSnapshot&) { c.playerPosition.y = c.position.y + 17.0f; }, false},
        {"a hunter it can reach leaping",
         [](KRClassicAIController& c, KREngagementSnapshot&) { c.playerPosition.y = c.position.y + 15.0f; }, true},
        {"a hold-position order",
         [](KRClassicAIController& c, KREngagementSnapshot&) {
             scripting::PackOrder hold;
             hold.mode = scripting::PackOrder::Move;
             c.setPackOrder(hold);
         },
         false},
    };
    for (const RequestCase& row : cases) {
        auto creature = engaged(rig, BehaviorType::AGGRESSIVE_PREDATOR);
        KREngagementSnapshot snapshot;
        snapshot.setEnabled(true);
        creature->setEngagement(&snapshot);
        if (row.change) row.change(*creature, snapshot);
        creature->engagementRequest = KREngagementRequest{};   // last frame's request
        creature->updateEngagementRequest();
        EXPECT_EQ(creature->engagementRequest.has_value(), row.requests) << row.what;
    }
}

TEST(CreatureEngagement, TheRequestWeighsTheCreatureByItsKind)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    KREngagementSnapshot snapshot;
    snapshot.setEnabled(true);
    const struct {
        BehaviorType type;
        float threat, contactDamage;
        float cost;
        bool budgeted;
    } rows[] = {
        {BehaviorType::AGGRESSIVE_PREDATOR, -1.0f, 0.0f, 2.0f, true},
        {BehaviorType::AGGRESSIVE_PREDATOR, -1.0f, 20.0f, 1.0f, true},
        {BehaviorType::AGGRESSIVE_PREDATOR, 0.0f, 20.0f, 0.0f, true},
        {BehaviorType::APEX_PREDATOR, -1.0f, 0.0f, 3.0f, false},
        {BehaviorType::DEFENSIVE_CHARGER, 4.5f, 0.0f, 4.5f, false},
    };
    for (const auto& row : rows) {
        auto creature = engaged(rig, row.type);
        creature->setEngagement(&snapshot);
        creature->config.threat = row.threat;
        creature->config.contactDamage = row.contactDamage;
        creature->packId = 7;
        creature->updateEngagementRequest();
        ASSERT_TRUE(creature->engagementRequest) << static_cast<int>(row.type);
        const KREngagementRequest& request = *creature->engagementRequest;
        EXPECT_EQ(request.creature, creature->uniqueId);
        EXPECT_EQ(request.player, 1);
        EXPECT_EQ(request.cost, row.cost) << static_cast<int>(row.type) << " threat " << row.threat;
        EXPECT_EQ(request.budgeted, row.budgeted);
        EXPECT_FLOAT_EQ(request.distance, 10.0f * kEngageTile);
        EXPECT_EQ(request.pack, 7u);
    }
}

TEST(CreatureEngagement, WithoutAGrantACreatureWalksItsHoldPatternAndWithOneItDoesNot)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(1.0);
    auto creature = engaged(rig, BehaviorType::AGGRESSIVE_PREDATOR);
    KREngagementSnapshot snapshot;
    snapshot.setEnabled(true);
    snapshot.replaceGrants({{creature->uniqueId, {false, 1, 9.0f * kEngageTile}}});
    snapshot.replacePlayerClusters({{1, 0}});
    creature->setEngagement(&snapshot);
    creature->updateEngagementRequest();
    ASSERT_TRUE(creature->engagementRequest);
    EXPECT_FALSE(snapshot.mayCommit(creature->uniqueId, 1)) << "a refused grant never commits";

    ASSERT_TRUE(creature->holdForEngagement(1.0, kEngageTile));
    EXPECT_EQ(creature->holdPattern.mode(), KRHoldPattern::Circling);
    const glm::vec3 hunter = creature->playerPosition;
    EXPECT_NEAR(std::hypot(creature->targetPlace.x - hunter.x, creature->targetPlace.z - hunter.z), 9.0f * kEngageTile, 0.01f)
        << "it aims along the hold ring, not at the hunter";
    EXPECT_EQ(creature->routeGoal, creature->targetPlace);
    EXPECT_TRUE(creature->attackStep.active) << "the movement step follows the pattern";
    EXPECT_EQ(creature->attackStep.speedFactor, 1.0f);
    EXPECT_EQ(creature->attackStep.aim, glm::vec2(creature->targetPlace.x, creature->targetPlace.z));

    // A waypoint on the way keeps the target place; the goal still moves.
    creature->routingViaWaypoint = true;
    creature->targetPlace = glm::vec3(1.0f);
    ASSERT_TRUE(creature->holdForEngagement(1.1, kEngageTile));
    EXPECT_EQ(creature->targetPlace, glm::vec3(1.0f));

    snapshot.replaceGrants({{creature->uniqueId, {true, 1, 9.0f * kEngageTile}}});
    EXPECT_FALSE(creature->holdForEngagement(1.2, kEngageTile));
    EXPECT_EQ(creature->holdPattern.mode(), KRHoldPattern::Idle) << "a grant resets the pattern";
    snapshot.replaceGrants({});
    EXPECT_FALSE(creature->holdForEngagement(1.3, kEngageTile)) << "no record: the director has not weighed it";
}

TEST(CreatureEngagement, APackOrderSendsTheCreatureToItsSlotAndMillsThereEvenWithNoSpread)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(1.0);
    auto creature = engaged(rig, BehaviorType::AGGRESSIVE_PREDATOR);
    EXPECT_FALSE(creature->followPackOrder()) << "no order";

    scripting::PackOrder order;
    order.mode = scripting::PackOrder::Move;
    order.bearing = 90.0f;   // east of the hunter
    order.distance = 3.0f;
    order.stopAt = 0.0f;
    creature->setPackOrder(order);
    const glm::vec3 slot = creature->playerPosition + glm::vec3(3.0f * kEngageTile, 0.0f, 0.0f);
    ASSERT_TRUE(creature->followPackOrder());
    EXPECT_NEAR(creature->targetPlace.x, slot.x, 1e-3f);
    EXPECT_NEAR(creature->targetPlace.z, slot.z, 1e-3f);
    EXPECT_FALSE(creature->packHolding);
    EXPECT_EQ(creature->packHoldGait, 0);

    // At the slot it holds: it walks to points 0.6 to 1 of the wander radius from the slot. With
    // no spread that radius is half a tile plus the arrival radius (28 units, more than 1.5 tiles).
    creature->position = glm::vec3(slot.x + 5.0f, creature->position.y, slot.z);
    const float arrival = 28.0f;
    const float wander = 0.5f * kEngageTile + arrival;
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_TRUE(creature->followPackOrder());
        EXPECT_TRUE(creature->packHolding);
        EXPECT_EQ(creature->packHoldGait, 1);
        const float fromSlot = std::hypot(creature->packHoldPoint.x - slot.x, creature->packHoldPoint.z - slot.z);
        EXPECT_GE(fromSlot, 0.6f * wander - 0.01f) << frame;
        EXPECT_LE(fromSlot, wander + 0.01f) << frame;
        EXPECT_EQ(creature->targetPlace.x, creature->packHoldPoint.x);
        creature->position.x = creature->packHoldPoint.x;   // it gets there
        creature->position.z = creature->packHoldPoint.z;
    }

    // Far off again it stops holding and runs back to the slot.
    creature->position.x = slot.x + 2.0f * arrival + wander + 1.0f;
    ASSERT_TRUE(creature->followPackOrder());
    EXPECT_FALSE(creature->packHolding);
    EXPECT_NEAR(creature->targetPlace.x, slot.x, 1e-3f);
}

TEST(CreatureEngagement, PackOrdersKeepTheirArrivalOnlyForTheSamePointAndSkipHarmlessCreatures)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto creature = engaged(rig, BehaviorType::AGGRESSIVE_PREDATOR);
    scripting::PackOrder order;
    order.mode = scripting::PackOrder::Move;
    order.bearing = 355.0f;
    order.distance = 4.0f;
    creature->setPackOrder(order);
    const struct {
        float bearing, distance;
        bool keeps;
    } rows[] = {{3.0f, 5.0f, true}, {6.0f, 4.0f, false}, {355.0f, 5.6f, false}};
    for (const auto& row : rows) {
        creature->setPackOrder(order);
        creature->orderArrived = creature->orderSettled = true;
        scripting::PackOrder next = order;
        next.bearing = row.bearing;
        next.distance = row.distance;
        creature->setPackOrder(next);
        EXPECT_EQ(creature->orderArrived, row.keeps) << row.bearing << " " << row.distance;
        EXPECT_EQ(creature->orderSettled, row.keeps);
        EXPECT_EQ(creature->packOrder.bearing, row.bearing);
    }

    // Switching scripting off brings back the classic order; a dangerous creature already on a
    // classic order keeps its arrival state.
    creature->setPackScripted(true);
    creature->orderArrived = true;
    creature->setPackScripted(false);
    EXPECT_EQ(creature->packOrder.mode, scripting::PackOrder::Classic);
    EXPECT_FALSE(creature->packOrder.run);
    EXPECT_EQ(creature->packOrder.stopAt, 1.0f);
    EXPECT_FALSE(creature->orderArrived);
    creature->orderArrived = true;
    creature->setPackScripted(false);
    EXPECT_TRUE(creature->orderArrived);

    auto grazer = engaged(rig, BehaviorType::PURE_HERBIVORE);
    grazer->config.dangerous = false;
    grazer->setPackOrder(order);
    EXPECT_EQ(grazer->packOrder.mode, scripting::PackOrder::Classic) << "a harmless creature is never ordered";
}

TEST(CreatureEngagement, The33rdScriptEventIsDroppedWithOneWarningUntilTheQueueIsDrained)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    nlohmann::json record = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
    record["__spawnId"] = "hunters.raptor";
    record["__spawnMod"] = "hunters";
    auto creature = rig.creature(record, 100, 100);
    creature->setSpawnName("raptors_1");
    const glm::vec3 west = creature->position - glm::vec3(2.0f * kEngageTile, 0.0f, 0.0f);

    testing::internal::CaptureStdout();
    for (int event = 0; event < 40; ++event) creature->noteScriptEvent(1, "sight", "attack", 3, west);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(creature->scriptEvents.size(), 32u);
    const std::string warning =
        "[ClientScript] TestAGGRESSIVE_PREDATOR (raptors_1): 32 events undelivered; dropping more until they are "
        "drained (said once per animal)\n";
    EXPECT_EQ(log, warning) << "one warning for eight dropped events";

    const scripting::AIScriptEvent& event = creature->scriptEvents.front();
    EXPECT_EQ(event.kind, 1);
    EXPECT_EQ(event.sense, "sight");
    EXPECT_EQ(event.response, "attack");
    EXPECT_EQ(event.hunterId, 3);
    EXPECT_FLOAT_EQ(event.distanceTiles, 2.0f);
    EXPECT_FLOAT_EQ(event.bearingDegrees, 90.0f) << "the creature lies east of the place";
    EXPECT_EQ(event.spawnName, "raptors_1");
    EXPECT_EQ(event.spawnId, "hunters.raptor");
    EXPECT_EQ(event.spawnMod, "hunters");
    EXPECT_EQ(event.behaviour, "aggressive_predator");
    EXPECT_TRUE(event.dangerous);

    EXPECT_EQ(creature->takeScriptEvents().size(), 32u);
    EXPECT_TRUE(creature->scriptEvents.empty());
    testing::internal::CaptureStdout();
    for (int event = 0; event < 33; ++event) creature->notePackEvent(scripting::PackEvent::Kind::Gunshot, west, 0, false);
    creature->noteScriptEvent(0, "", "", 255, west);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("events undelivered to its pack script"), std::string::npos);
    EXPECT_EQ(creature->scriptEvents.size(), 1u) << "drained, the queue takes events again";
    EXPECT_EQ(creature->takePackEvents().size(), 32u);
}

TEST(CreatureEngagement, MortalFogHurtsAndDrivesTheCreatureOutAndLeavingItEndsTheFogEffects)
{
    CreatureMapRig rig;
    auto map = rig.load(Map::Flat);
    krtest::ScriptedClock clock(1.0);
    float strength = 0.5f;
    map->dangerFogStrengthProvider = [&strength](const glm::vec3&) { return strength; };
    auto creature = engaged(rig, BehaviorType::PURE_HERBIVORE);
    creature->state = AIState::PASSIVE;
    creature->feeding = true;
    creature->config.fogDamagePerSecond = 10.0f;

    ASSERT_TRUE(creature->applyMortalFogPanic(1.0, 0.5));
    EXPECT_TRUE(creature->inFog);
    EXPECT_FLOAT_EQ(creature->health, 100.0f - 0.5f * 10.0f * 0.5f);
    EXPECT_EQ(creature->state, AIState::ACTIVE);
    EXPECT_EQ(creature->phase, AIPhase::RUN);
    EXPECT_GE(creature->afraidTimeMs, 10000);
    EXPECT_FALSE(creature->feeding);
    EXPECT_NEAR(KRHeading::groundDistance(creature->targetPlace, creature->position), 750.0f, 0.5f);
    EXPECT_EQ(creature->routeGoal, creature->targetPlace);

    strength = 0.0f;
    EXPECT_FALSE(creature->applyMortalFogPanic(1.1, 0.5));
    EXPECT_FALSE(creature->inFog) << "out of the fog it no longer limps nor staggers";

    strength = 1.0f;
    creature->health = 1.0f;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(creature->applyMortalFogPanic(1.2, 0.5));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(creature->dead);
    EXPECT_EQ(creature->health, 0.0f);
    EXPECT_NE(log.find("AI 'TestPURE_HERBIVORE' succumbed to mortal fog at ("), std::string::npos);
}

TEST(CreatureEngagement, AWeakCreatureInFogStaggersButNotAtExactlyTheCriticalRatio)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto creature = engaged(rig, BehaviorType::PURE_HERBIVORE);
    creature->inFog = true;
    creature->config.fogCriticalHealthRatio = 0.25f;
    creature->health = 25.0f;
    creature->tgalpha = 1.0f;
    creature->applyPoisonImpairment(5.0);
    EXPECT_EQ(creature->tgalpha, 1.0f) << "exactly at the critical ratio";
    EXPECT_EQ(creature->staggerRandomState, 0u);

    creature->health = 10.0f;   // severity 0.6: up to 95 degrees either way
    creature->applyPoisonImpairment(5.0);
    const float turn = KRHeading::folded(creature->tgalpha - 1.0f);
    EXPECT_GT(turn, 0.0f);
    EXPECT_LE(turn, 95.0f * KRHeading::kDegree + 1e-4f);
    EXPECT_GE(creature->nextStaggerTime, 5.6);
    EXPECT_LT(creature->nextStaggerTime, 6.8);
    EXPECT_NE(creature->staggerRandomState, 0u);
    EXPECT_NEAR(KRHeading::groundDistance(creature->targetPlace, creature->position), 3.0f * 28.0f, 0.01f);
    EXPECT_NEAR(std::atan2(creature->targetPlace.x - creature->position.x, creature->targetPlace.z - creature->position.z),
                KRHeading::wrapSigned(creature->tgalpha), 1e-4f);

    const float staggered = creature->tgalpha;
    creature->applyPoisonImpairment(5.5);
    EXPECT_EQ(creature->tgalpha, staggered) << "not before the next stagger time";

    // The same creature id staggers the same way.
    const std::uint32_t state = creature->staggerRandomState;
    creature->staggerRandomState = 0;
    creature->tgalpha = 1.0f;
    creature->nextStaggerTime = 0.0;
    creature->applyPoisonImpairment(5.0);
    EXPECT_EQ(creature->tgalpha, staggered);
    EXPECT_EQ(creature->staggerRandomState, state);
}

} // namespace
