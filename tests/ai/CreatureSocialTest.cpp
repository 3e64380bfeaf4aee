// A creature's social side: answering animal calls and being spooked by too many, the fear of a
// predator's call, the leader bond, feeding on a kill, scavenging orders and the pack event queue.
#include "ai/KRAIDebugWindow.h"
#include "support/CreatureMapRig.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

nlohmann::json socialRecord(BehaviorType type, const std::string& name)
{
    nlohmann::json record = CreatureTestWorld::record(type);
    record["name"] = name;
    record["DEBUG"] = true;
    return record;
}

bool shown(const std::string& name, const std::string& text)
{
    const auto messages = KRAIDebugWindow::getOrCreateInstance(name + "_ClassicAI")->messages();
    return std::any_of(messages.begin(), messages.end(), [&](const AIDebugMessage& m) { return m.text == text; });
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct CallRig {
    CreatureMapRig rig;
    std::unique_ptr<KRClassicAIController> creature;

    explicit CallRig(BehaviorType type = BehaviorType::PURE_HERBIVORE, const std::string& name = "Caller")
    {
        rig.load(CreatureTestWorld::Map::Flat);
        creature = rig.creature(socialRecord(type, name), 64, 64);
        creature->setKindIndex(3);
    }
    glm::vec3 tilesAway(float tiles) const { return creature->position + glm::vec3(tiles * 16.0f, 0.0f, 0.0f); }
    bool call(double now, std::int32_t species = 3)
    {
        testing::internal::CaptureStdout();
        const bool answered = creature->processAnimalCall(tilesAway(10.0f), 20.0f, species, now);
        testing::internal::GetCapturedStdout();
        return answered;
    }
};

TEST(CreatureCalls, ThreeCallsEachWithinFiveSecondsSpookButSlowerCallsNever)
{
    const struct {
        double times[3];
        bool answered[3];
        bool spooked;
    } rows[] = {
        {{0.0, 4.0, 8.0}, {true, true, false}, true},
        {{0.0, 6.0, 12.0}, {true, true, true}, false},
        {{0.0, 4.0, 9.5}, {true, true, true}, false},
    };
    for (const auto& row : rows) {
        CallRig calls;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(calls.call(row.times[i]), row.answered[i]) << "call at " << row.times[i];
        }
        EXPECT_EQ(calls.creature->spooked, row.spooked) << "last call at " << row.times[2];
        if (row.spooked) {
            EXPECT_EQ(calls.creature->state, AIState::ACTIVE);
            EXPECT_EQ(calls.creature->afraidTimeMs, 15000);
            EXPECT_FALSE(calls.creature->answeringCall);
            EXPECT_DOUBLE_EQ(calls.creature->spookedUntil, row.times[2] + 15.0);
            EXPECT_TRUE(shown("Caller", "SPOOKED! Too many calls - fleeing!"));
            const glm::vec3 away = calls.creature->targetPlace - calls.creature->position;
            EXPECT_LT(away.x, 0.0f) << "flees away from the call to the east";
        } else {
            EXPECT_TRUE(calls.creature->answeringCall);
            EXPECT_EQ(calls.creature->targetPlace, calls.tilesAway(10.0f));
            EXPECT_EQ(calls.creature->routeGoal, calls.tilesAway(10.0f));
        }
    }
}

TEST(CreatureCalls, ASpookedCreatureIsDeafForFifteenSecondsThenAnswersAgain)
{
    CallRig calls;
    calls.call(0.0);
    calls.call(4.0);
    calls.call(8.0);
    ASSERT_TRUE(calls.creature->spooked);
    // Its flight runs out long before the spook does.
    calls.creature->state = AIState::PASSIVE;
    calls.creature->afraidTimeMs = 0;
    EXPECT_STREQ(calls.creature->whyNotRespondToCall(calls.tilesAway(10.0f), 20.0f, 3), "spooked by too many calls");
    EXPECT_FALSE(calls.call(20.0));
    EXPECT_FALSE(calls.call(22.9));
    EXPECT_TRUE(calls.call(23.1));
    EXPECT_FALSE(calls.creature->spooked);
    EXPECT_EQ(calls.creature->callCount, 1) << "the count starts afresh";
    EXPECT_TRUE(shown("Caller", "Spook cooldown ended - listening to calls again"));
}

TEST(CreatureCalls, RefusalsNameTheirReasonInOrder)
{
    const struct {
        const char* reason;
        std::function<void(KRClassicAIController&)> make;
        std::int32_t species;
        float tiles;
    } rows[] = {
        {nullptr, [](KRClassicAIController&) {}, 3, 10.0f},
        {nullptr, [](KRClassicAIController&) {}, -1, 10.0f},
        {"dead", [](KRClassicAIController& c) { c.dead = true; c.spooked = true; }, 3, 10.0f},
        {"spooked by too many calls", [](KRClassicAIController& c) { c.spooked = true; }, 7, 10.0f},
        {"not a huntable", [](KRClassicAIController& c) { c.kindIndex = -1; }, -1, 10.0f},
        {"another species", [](KRClassicAIController&) {}, 4, 10.0f},
        {"another species", [](KRClassicAIController& c) { c.afraidTimeMs = 100; }, 4, 30.0f},
        {"afraid", [](KRClassicAIController& c) { c.afraidTimeMs = 100; }, 3, 10.0f},
        {"hunting or alerted", [](KRClassicAIController& c) { c.state = AIState::DETECT_TRIGGER; }, 3, 10.0f},
        {"a flyer or a swimmer", [](KRClassicAIController& c) { c.behaviorType = BehaviorType::FLYING_AMBIENT; }, 3, 10.0f},
        {"a flyer or a swimmer", [](KRClassicAIController& c) { c.behaviorType = BehaviorType::WATER_AMBIENT; }, 3, 10.0f},
        {"out of range", [](KRClassicAIController&) {}, 3, 20.5f},
    };
    for (const auto& row : rows) {
        CallRig calls;
        row.make(*calls.creature);
        const char* reason = calls.creature->whyNotRespondToCall(calls.tilesAway(row.tiles), 20.0f, row.species);
        EXPECT_STREQ(reason, row.reason) << (row.reason ? row.reason : "answers");
        EXPECT_EQ(calls.creature->shouldRespondToCall(calls.tilesAway(row.tiles), 20.0f, row.species), !row.reason);
    }
    CallRig calls;
    const glm::vec3 above = calls.creature->position + glm::vec3(0.0f, 19.0f * 16.0f, 12.0f * 16.0f);
    EXPECT_STREQ(calls.creature->whyNotRespondToCall(above, 20.0f, 3), "out of range") << "range is measured in 3D";
}

TEST(CreatureCalls, APredatorsCallFrightensAllButTheDeadAndTheMissionDriven)
{
    CallRig calls(BehaviorType::PURE_HERBIVORE, "Fright");
    calls.creature->answeringCall = true;
    testing::internal::CaptureStdout();
    calls.creature->triggerFearResponse(calls.tilesAway(5.0f), 8000);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls.creature->state, AIState::ACTIVE);
    EXPECT_EQ(calls.creature->afraidTimeMs, 8000);
    EXPECT_TRUE(calls.creature->afraid);
    EXPECT_FALSE(calls.creature->answeringCall);
    EXPECT_LT(calls.creature->targetPlace.x, calls.creature->position.x);
    EXPECT_NE(log.find("AI 'Fright' fleeing from predator call at ("), std::string::npos);
    EXPECT_TRUE(shown("Fright", "Fear triggered! Fleeing from predator call"));

    for (auto make : {+[](KRClassicAIController& c) { c.dead = true; }, +[](KRClassicAIController& c) { c.missionDriven = true; }}) {
        CallRig calm;
        make(*calm.creature);
        calm.creature->triggerFearResponse(calm.tilesAway(5.0f), 8000);
        EXPECT_EQ(calm.creature->state, AIState::PASSIVE);
        EXPECT_EQ(calm.creature->afraidTimeMs, 0);
    }
}

TEST(CreatureBond, AnOfferIsTakenCloseByInSightAndLapsesAfterFortyFiveSeconds)
{
    CallRig bond(BehaviorType::PURE_HERBIVORE, "Follower");
    bond.creature->onLeaderCallResponse(10.0, 7);
    EXPECT_TRUE(bond.creature->bondPending);
    EXPECT_EQ(bond.creature->leaderId, 7);
    bond.creature->updateLeaderBond(true, bond.tilesAway(20.0f), 11.0, false);
    EXPECT_FALSE(bond.creature->bonded) << "the leader must call again";
    bond.creature->updateLeaderBond(true, bond.tilesAway(31.0f), 12.0, true);
    EXPECT_FALSE(bond.creature->bonded) << "too far to bond";
    EXPECT_NEAR(bond.creature->leaderDistTiles(), 31.0f, 1e-3f);
    testing::internal::CaptureStdout();
    bond.creature->updateLeaderBond(true, bond.tilesAway(20.0f), 13.0, true);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bond.creature->bonded);
    EXPECT_FALSE(bond.creature->bondPending);
    EXPECT_NE(log.find("[Bond] 'Follower' " + std::to_string(bond.creature->uniqueId) + " bonded to the player's creature"),
              std::string::npos);
    EXPECT_TRUE(shown("Follower", "Bonded - following the caller"));

    bond.creature->updateLeaderBond(true, bond.tilesAway(89.0f), 14.0, false);
    EXPECT_TRUE(bond.creature->bonded);
    testing::internal::CaptureStdout();
    bond.creature->updateLeaderBond(true, bond.tilesAway(91.0f), 15.0, false);
    log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bond.creature->bonded);
    EXPECT_EQ(bond.creature->leaderId, -1);
    EXPECT_NE(log.find("unbonded: out of range"), std::string::npos);
    EXPECT_TRUE(shown("Follower", "Bond broken: out of range"));

    CallRig late;
    late.creature->onLeaderCallResponse(0.0, 2);
    late.creature->updateLeaderBond(true, late.tilesAway(5.0f), 45.5, true);
    EXPECT_FALSE(late.creature->bonded);
    EXPECT_FALSE(late.creature->bondPending);
    EXPECT_EQ(late.creature->leaderId, -1);

    CallRig gone;
    gone.creature->onLeaderCallResponse(0.0, 2);
    gone.creature->updateLeaderBond(false, glm::vec3(0.0f), 1.0, true);
    EXPECT_FALSE(gone.creature->bondPending);
    EXPECT_FALSE(gone.creature->leaderKnown);
}

TEST(CreatureFeeding, MeatEatersWithAnEatClipFeedOthersGoBackToWandering)
{
    const struct {
        BehaviorType type;
        bool feeds;
    } rows[] = {
        {BehaviorType::AGGRESSIVE_PREDATOR, true}, {BehaviorType::APEX_PREDATOR, true},
        {BehaviorType::DEFENSIVE_CHARGER, true},   {BehaviorType::PURE_HERBIVORE, false},
    };
    for (const auto& row : rows) {
        CallRig feed(row.type, "Feeder");
        feed.creature->state = AIState::ACTIVE;
        feed.creature->afraidTimeMs = 500;
        feed.creature->speed = 3.0f;
        testing::internal::CaptureStdout();
        feed.creature->startFeeding(5.0, feed.tilesAway(1.0f), 4);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(feed.creature->feeding, row.feeds);
        EXPECT_EQ(feed.creature->state, AIState::PASSIVE);
        EXPECT_EQ(feed.creature->afraidTimeMs, 0);
        if (row.feeds) {
            EXPECT_EQ(feed.creature->phase, AIPhase::EAT);
            EXPECT_EQ(feed.creature->speed, 0.0f);
            EXPECT_EQ(feed.creature->eatenPlayerId, 4);
            EXPECT_EQ(feed.creature->lastEatenPlayerId, 4);
            EXPECT_EQ(feed.creature->killPosition, feed.tilesAway(1.0f));
            EXPECT_NE(log.find("AI 'Feeder' started feeding at kill location"), std::string::npos);
        } else {
            EXPECT_EQ(feed.creature->phase, AIPhase::WALK);
            EXPECT_NE(log.find("AI 'Feeder' killed player, returning to passive"), std::string::npos);
        }
    }

    CallRig respawn(BehaviorType::AGGRESSIVE_PREDATOR, "Respawn");
    respawn.creature->startFeeding(1.0, respawn.tilesAway(1.0f), 2);
    testing::internal::CaptureStdout();
    respawn.creature->onPlayerRespawn();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("stopped feeding - player respawned"), std::string::npos);
    EXPECT_FALSE(respawn.creature->feeding);
    EXPECT_EQ(respawn.creature->eatenPlayerId, 255);
}

TEST(CreatureFeeding, AKillByAnotherEndsTheHuntAndForgetsTheKill)
{
    CallRig hunt(BehaviorType::AGGRESSIVE_PREDATOR, "Hunter");
    hunt.creature->state = AIState::ACTIVE;
    hunt.creature->kill.pending = true;
    testing::internal::CaptureStdout();
    hunt.creature->onPlayerDeath(false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("AI 'Hunter' lost interest - player killed by another"),
              std::string::npos);
    EXPECT_TRUE(hunt.creature->playerGone);
    EXPECT_FALSE(hunt.creature->kill.pending);
    EXPECT_EQ(hunt.creature->state, AIState::PASSIVE);

    CallRig own(BehaviorType::AGGRESSIVE_PREDATOR, "Own");
    own.creature->state = AIState::ACTIVE;
    own.creature->kill.pending = true;
    own.creature->onPlayerDeath(true);
    EXPECT_TRUE(own.creature->kill.pending);
    EXPECT_EQ(own.creature->state, AIState::ACTIVE);
    own.creature->onPlayerBecomeVisible();
    EXPECT_FALSE(own.creature->playerGone);
    EXPECT_EQ(own.creature->nearestPlayerTiles, 0.0f);
}

TEST(CreatureFeeding, BloodSpurtsComeFasterAsHealthFalls)
{
    CallRig blood(BehaviorType::AGGRESSIVE_PREDATOR, "Bleeder");
    KRClassicAIController& c = *blood.creature;
    c.health = c.maxHealth * 0.7f;
    EXPECT_FALSE(c.shouldEmitBloodSpurt(100.0)) << "not yet hurt enough";
    c.health = c.maxHealth * 0.6f;
    EXPECT_TRUE(c.shouldEmitBloodSpurt(100.0));
    EXPECT_FALSE(c.shouldEmitBloodSpurt(102.9));
    EXPECT_TRUE(c.shouldEmitBloodSpurt(103.0)) << "every 3 s at 60 %";
    c.health = 0.0f;
    EXPECT_FALSE(c.shouldEmitBloodSpurt(103.4));
    EXPECT_TRUE(c.shouldEmitBloodSpurt(103.5)) << "every half second near death";
    c.lastHitTranquilizer = true;
    EXPECT_FALSE(c.shouldEmitBloodSpurt(200.0));
    EXPECT_FLOAT_EQ(c.getBloodSpurtPosition().y - c.position.y, c.config.hitCenterY * c.config.scale / 16.0f);
}

TEST(CreatureScavenging, OnlyLivingFreeMeatEatersWithAnEatClipScavenge)
{
    const struct {
        BehaviorType type;
        std::function<void(KRClassicAIController&)> make;
        const char* reason;
    } rows[] = {
        {BehaviorType::AGGRESSIVE_PREDATOR, [](KRClassicAIController&) {}, nullptr},
        {BehaviorType::APEX_PREDATOR, [](KRClassicAIController&) {}, nullptr},
        {BehaviorType::AGGRESSIVE_PREDATOR, [](KRClassicAIController& c) { c.dead = true; }, "dead"},
        {BehaviorType::DEFENSIVE_CHARGER, [](KRClassicAIController&) {}, "no meat-eater"},
        {BehaviorType::PURE_HERBIVORE, [](KRClassicAIController&) {}, "no meat-eater"},
        {BehaviorType::AGGRESSIVE_PREDATOR, [](KRClassicAIController& c) { c.config.waterMinDepth = 20.0f; }, "no meat-eater"},
        {BehaviorType::AGGRESSIVE_PREDATOR, [](KRClassicAIController& c) { c.config.eatAnim = "GONE"; }, "no eat clip"},
        {BehaviorType::AGGRESSIVE_PREDATOR, [](KRClassicAIController& c) { c.alliedToHunters = true; }, "allied to the hunters"},
        {BehaviorType::AGGRESSIVE_PREDATOR, [](KRClassicAIController& c) { c.carried = true; }, "carried"},
    };
    for (const auto& row : rows) {
        CallRig scavenger(row.type, "Scavenger");
        row.make(*scavenger.creature);
        EXPECT_STREQ(scavenger.creature->whyNotScavenge(), row.reason);
        EXPECT_EQ(scavenger.creature->scavenge(scavenger.tilesAway(10.0f)), !row.reason);
        EXPECT_EQ(scavenger.creature->scavenging, !row.reason);
    }
}

TEST(CreatureScavenging, TheFeedingDistanceIsClampedAndANearbyCarcassKeepsTheOrder)
{
    CallRig scavenger(BehaviorType::AGGRESSIVE_PREDATOR, "Scavenger");
    KRClassicAIController& c = *scavenger.creature;
    c.answeringCall = true;
    ASSERT_TRUE(c.scavenge(scavenger.tilesAway(10.0f)));
    EXPECT_FALSE(c.answeringCall);
    EXPECT_GE(c.feedDistance, 0.5f * 16.0f);
    EXPECT_LE(c.feedDistance, 8.0f * 16.0f);
    c.feedDistance = 20.0f;
    ASSERT_TRUE(c.scavenge(scavenger.tilesAway(10.9f)));
    EXPECT_EQ(c.carcassPosition, scavenger.tilesAway(10.0f)) << "within a tile: the same carcass";
    EXPECT_EQ(c.feedDistance, 20.0f);
    ASSERT_TRUE(c.scavenge(scavenger.tilesAway(12.0f)));
    EXPECT_EQ(c.carcassPosition, scavenger.tilesAway(12.0f));
    c.callOffScavenge();
    EXPECT_FALSE(c.scavenging);
}

TEST(CreatureScavenging, FeedingStartsWithinThreeQuartersOfATileAndStopsBeyondThreeTiles)
{
    // Distances beyond the feeding distance, in tiles, and whether the creature feeds after one
    // frame, having fed before or not.
    const struct {
        float beyond;
        bool wasFeeding;
        bool feeds;
    } rows[] = {
        {0.5f, false, true}, {0.9f, false, false}, {2.0f, false, false},
        {0.9f, true, true},  {2.9f, true, true},   {3.2f, true, false},
    };
    for (const auto& row : rows) {
        CallRig scavenger(BehaviorType::AGGRESSIVE_PREDATOR, "Band");
        KRClassicAIController& c = *scavenger.creature;
        ASSERT_TRUE(c.scavenge(scavenger.tilesAway(10.0f)));
        c.feedDistance = 32.0f;
        c.feedingAtCarcass = row.wasFeeding;
        c.position.x = scavenger.tilesAway(10.0f).x - c.feedDistance - row.beyond * 16.0f;
        krtest::ScriptedClock clock(10.0);
        testing::internal::CaptureStdout();
        c.Process(10.0, 1.0 / 30.0);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.feedingAtCarcass, row.feeds) << row.beyond << " tiles beyond, fed before: " << row.wasFeeding;
        if (row.feeds) {
            EXPECT_EQ(c.phase, AIPhase::IDLE);
            EXPECT_EQ(c.phaseClip, c.config.eatAnim);
            EXPECT_EQ(c.speed, 0.0f);
        } else {
            EXPECT_EQ(c.phase, AIPhase::WALK);
        }
        EXPECT_EQ(occurrences(log, "[AI] Band feeds on the carcass"), row.feeds && !row.wasFeeding ? 1u : 0u);
    }
}

TEST(CreaturePackEvents, TheThirtyThirdEventIsDroppedWithOneLine)
{
    CallRig pack(BehaviorType::AGGRESSIVE_PREDATOR, "Packer");
    pack.creature->setSpawnName("wolves");
    testing::internal::CaptureStdout();
    for (int i = 0; i < 34; ++i) {
        pack.creature->notePackEvent(scripting::PackEvent::Kind::Shot, pack.tilesAway(4.0f), 1.0f, false);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pack.creature->packEvents.size(), 32u);
    EXPECT_EQ(occurrences(log, "[Pack] Packer (wolves): 32 events undelivered to its pack script; dropping more until "
                               "they are drained (said once per animal)"),
              1u);
    EXPECT_NEAR(pack.creature->packEvents.front().bearing, 90.0f, 1e-3f) << "east of the creature";
    EXPECT_NEAR(pack.creature->packEvents.front().distance, 4.0f, 1e-3f);
}

} // namespace
