// Hits, damage and death: the hit rules as one table, the stun cooldown, and how a body comes to
// rest on the ground, out of the air and under water.
#include "ai/KRDeferredAudioQueue.h"
#include "legacy/assets/V2MapFile.h"
#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"
#include "support/RecordingAudioManager.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

struct HitCase {
    const char* what;
    std::function<void(KRClassicAIController&)> before;
    std::function<void(KRClassicAIController&)> hit;
    std::function<void(const KRClassicAIController&, const std::string& log)> check;
};

TEST(CreatureHits, HitsFollowTheirRules)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(1.0);
    const HitCase cases[] = {
        {"a mortal hit at full health is a mortal kill", {},
         [](KRClassicAIController& c) { c.onProjectileHit(1.0, 150.0f, true, 2, false); },
         [](const KRClassicAIController& c, const std::string&) {
             EXPECT_TRUE(c.dead);
             EXPECT_EQ(c.health, 0.0f);
             EXPECT_TRUE(c.mortalKill);
             EXPECT_FALSE(c.tranquilized);
             EXPECT_EQ(c.lastShooterId, 2);
             EXPECT_EQ(c.phase, AIPhase::DIE);
         }},
        {"the same hit after a wound kills without it", {},
         [](KRClassicAIController& c) {
             c.onProjectileHit(1.0, 10.0f, false, 2, false);
             c.onProjectileHit(1.0, 150.0f, true, 2, false);
         },
         [](const KRClassicAIController& c, const std::string&) {
             EXPECT_TRUE(c.dead);
             EXPECT_FALSE(c.mortalKill);
         }},
        {"a body hit on a mortalHitOnly creature takes no health but alarms it",
         [](KRClassicAIController& c) { c.config.mortalHitOnly = true; },
         [](KRClassicAIController& c) { c.onProjectileHit(1.0, 50.0f, false, 2, false); },
         [](const KRClassicAIController& c, const std::string& log) {
             EXPECT_EQ(c.health, 100.0f);
             EXPECT_EQ(c.state, AIState::ACTIVE);
             EXPECT_GE(c.afraidTimeMs, static_cast<std::int32_t>(c.config.afraidDuration * 1000.0f));
             EXPECT_NE(log.find("hit in non-mortal zone (mortalHitOnly=true)"), std::string::npos);
         }},
        {"a knock-out blow deals health plus one as a tranquiliser kill",
         [](KRClassicAIController& c) {
             c.health = 250.0f;
             c.maxHealth = 250.0f;
             c.hitDetailLogging = true;
         },
         [](KRClassicAIController& c) { EXPECT_TRUE(c.knockOut(1.0, 3, {1, 2, 3}, {0, 0, 1}, {0, 5, 0})); },
         [](const KRClassicAIController& c, const std::string& log) {
             EXPECT_NE(log.find("damage=251"), std::string::npos);
             EXPECT_TRUE(c.dead);
             EXPECT_TRUE(c.tranquilized);
             EXPECT_TRUE(c.knockOutKill);
             EXPECT_TRUE(c.knockedOut);
             EXPECT_EQ(c.ragdollHitPoint, glm::vec3(1, 2, 3));
             EXPECT_EQ(c.ragdollVelocity.y, 5.0f);
         }},
        {"a dead creature is not changed by a hit",
         [](KRClassicAIController& c) {
             c.dead = true;
             c.health = 0.0f;
             c.lastShooterId = 9;
         },
         [](KRClassicAIController& c) { c.onProjectileHit(1.0, 50.0f, true, 2, true); },
         [](const KRClassicAIController& c, const std::string& log) {
             EXPECT_EQ(c.lastShooterId, 9);
             EXPECT_FALSE(c.tranquilized);
             EXPECT_FALSE(c.mortalKill);
             EXPECT_TRUE(log.empty());
         }},
        {"the player being eaten cannot hurt it, nor send or change anything",
         [](KRClassicAIController& c) {
             c.feeding = true;
             c.eatenPlayerId = 3;
             c.packScripted = true;
             c.lastShooterId = 9;
             c.lastHitTranquilizer = false;
         },
         [](KRClassicAIController& c) { c.onProjectileHit(1.0, 500.0f, true, 3, true); },
         [](const KRClassicAIController& c, const std::string& log) {
             EXPECT_EQ(c.health, 100.0f);
             EXPECT_FALSE(c.dead);
             EXPECT_TRUE(c.feeding);
             EXPECT_TRUE(c.packEvents.empty());
             EXPECT_EQ(c.lastShooterId, 9);
             EXPECT_FALSE(c.lastHitTranquilizer);
             EXPECT_NE(log.find("ignoring damage from player 3 (currently eating them)"), std::string::npos);
         }},
        {"anyone else interrupts the meal",
         [](KRClassicAIController& c) {
             c.feeding = true;
             c.eatenPlayerId = 3;
             c.packScripted = true;
         },
         [](KRClassicAIController& c) { c.onProjectileHit(1.0, 20.0f, false, 4, false); },
         [](const KRClassicAIController& c, const std::string& log) {
             EXPECT_EQ(c.health, 80.0f);
             EXPECT_FALSE(c.feeding);
             ASSERT_EQ(c.packEvents.size(), 1u);
             EXPECT_EQ(c.packEvents[0].damage, 20.0f);
             EXPECT_FALSE(c.packEvents[0].killed);
             EXPECT_NE(log.find("feeding interrupted by player 4 (was eating player 3)!"), std::string::npos);
         }},
        {"a flyer carrying a hunter lets go of it",
         [](KRClassicAIController& c) {
             c.sortieState = 3;
             c.sortieHunterId = 130;
         },
         [](KRClassicAIController& c) { c.onProjectileHit(1.0, 20.0f, false, 4, false); },
         [](const KRClassicAIController& c, const std::string& log) {
             EXPECT_EQ(c.sortieState, 0);
             EXPECT_EQ(c.health, 80.0f) << "and takes the hit";
             EXPECT_NE(log.find("[Sortie] TestPURE_HERBIVORE is hit and lets go of hunter 130\n"), std::string::npos);
         }},
        {"a survivor goes active and an idle one runs", [](KRClassicAIController& c) { c.phase = AIPhase::IDLE; },
         [](KRClassicAIController& c) { c.onProjectileHit(1.0, 20.0f, false, 4, false); },
         [](const KRClassicAIController& c, const std::string&) {
             EXPECT_EQ(c.state, AIState::ACTIVE);
             EXPECT_EQ(c.phase, AIPhase::RUN);
         }},
    };
    for (const HitCase& row : cases) {
        SCOPED_TRACE(row.what);
        auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
        if (row.before) row.before(*creature);
        testing::internal::CaptureStdout();
        row.hit(*creature);
        const std::string log = testing::internal::GetCapturedStdout();
        row.check(*creature, log);
    }

    auto apex = rig.creature(CreatureTestWorld::record(BehaviorType::APEX_PREDATOR), 100, 100);
    apex->phase = AIPhase::ROAR;
    testing::internal::CaptureStdout();
    apex->onProjectileHit(1.0, 10.0f, false, 1, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(apex->state, AIState::DAMAGE_ABORT) << "a roaring apex predator skips to the chase";
}

TEST(CreatureHits, AStunIsRefusedWithinTheCooldown)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    const struct {
        double now, duration, cooldown, applied;
    } stuns[] = {{0.0, 2.0, 3.0, 2.0}, {4.9, 1.0, 0.0, 0.0}, {5.0, 1.0, -1.0, 1.0}, {6.5, 0.0, 0.0, 0.0}};
    for (const auto& row : stuns) EXPECT_EQ(creature->stun(row.now, row.duration, row.cooldown), row.applied) << row.now;
    EXPECT_EQ(creature->stunEndTime, 6.0);
    auto flyer = rig.creature(CreatureTestWorld::record(BehaviorType::FLYING_AMBIENT), 100, 100);
    EXPECT_EQ(flyer->stun(0.0, 2.0, 0.0), 0.0);
}

TEST(CreatureHits, BodiesComeToRestOnTheGroundOutOfTheAirAndUnderWater)
{
    CreatureMapRig rig;
    const auto lake = rig.load(Map::Water);
    krtest::FrameRunner runner(1.0);
    auto manager = std::make_shared<krtest::RecordingAudioManager>();

    // On the ground: the death clip, once, and its voice waits for the main thread.
    clearAIDeferredAudioQueue();
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 40, 40);
    grazer->setDeferAudio(true);
    testing::internal::CaptureStdout();
    grazer->onProjectileHit(1.0, 200.0f, false, 1, false);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(grazer->phase, AIPhase::DIE);
    EXPECT_EQ(grazer->currentAnimation, "DIE");
    EXPECT_FALSE(grazer->animationLooping);
    EXPECT_FALSE(grazer->notTrophyEligible);
    EXPECT_NE(log.find("' killed! dieAnim=DIE"), std::string::npos);
    getAIDeferredAudioQueue().flush(manager.get());
    ASSERT_EQ(manager->played().size(), 1u);
    EXPECT_FALSE(manager->played()[0].source->isLooped());

    // A flyer falls at most 130 units a second onto its rest height.
    auto flyer = rig.creature(CreatureTestWorld::record(BehaviorType::FLYING_AMBIENT), 40, 60);
    const float rest = flyer->flyerRestHeight(flyer->position.x, flyer->position.z);
    flyer->position.y = rest + 600.0f;
    flyer->phase = AIPhase::FLY_UP;
    testing::internal::CaptureStdout();
    flyer->onProjectileHit(1.0, 200.0f, false, 1, false);
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(flyer->phase, AIPhase::FALL);
    EXPECT_NE(log.find("killed! Starting death fall."), std::string::npos);
    float fastest = 0.0f;
    runner.each([&](const krtest::FrameRunner::Frame& frame) {
        const float before = flyer->position.y;
        flyer->Process(frame.now, frame.seconds);
        fastest = std::max(fastest, static_cast<float>((before - flyer->position.y) / frame.seconds));
    });
    runner.run(300);
    EXPECT_LE(fastest, 130.0f + 1e-3f);
    EXPECT_GT(fastest, 129.0f);
    EXPECT_FLOAT_EQ(flyer->position.y, rest);
    EXPECT_EQ(flyer->phase, AIPhase::DIE);

    // A swimmer in the lake sinks to the bottom; a land creature killed in deep water is no trophy.
    auto swimmer = rig.creature(CreatureTestWorld::record(BehaviorType::WATER_AMBIENT), 128, 128);
    const float bottom = swimmer->resolveGround(swimmer->position.x, swimmer->position.z).height;
    swimmer->position.y = bottom + 60.0f;
    testing::internal::CaptureStdout();
    swimmer->onProjectileHit(1.0, 200.0f, false, 1, false);
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(swimmer->phase, AIPhase::FALL);
    EXPECT_NE(log.find("killed! Starting death sink."), std::string::npos);
    krtest::FrameRunner sinking(20.0);
    sinking.each([&](const krtest::FrameRunner::Frame& frame) { swimmer->Process(frame.now, frame.seconds); });
    sinking.run(300);
    EXPECT_FLOAT_EQ(swimmer->position.y, swimmer->resolveGround(swimmer->position.x, swimmer->position.z).height);
    EXPECT_EQ(swimmer->phase, AIPhase::DIE);

    auto wader = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 128, 128);
    testing::internal::CaptureStdout();
    wader->onProjectileHit(1.0, 200.0f, false, 1, false);
    log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(wader->notTrophyEligible);
    EXPECT_NE(log.find(") - NOT trophy-eligible"), std::string::npos);
    clearAIDeferredAudioQueue();
}

} // namespace
