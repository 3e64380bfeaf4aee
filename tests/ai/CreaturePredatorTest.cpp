// The predator and the apex predator on the generated maps, with hunters scripted frame by frame:
// the chase, the pounce window, the kill on contact, the charge distance, the water kill latch,
// the immobile predator's contact rate, the attack run, and the apex's staged hunt.
#include "ai/KREngagementSnapshot.h"
#include "ai/KRHeading.h"
#include "ai/KRKillType.h"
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

constexpr float kHuntTile = 16.0f;
constexpr double kHuntFrame = 0.05;

// A hunt driven by hand: one creature, one hunter, and a clock the frames advance.
class Hunt {
public:
    Hunt(CreatureMapRig& rig, BehaviorType type, float column = 100.0f, float row = 100.0f)
        : creature(rig.creature(CreatureTestWorld::record(type), column, row))
    {
        clock.set(now);
        creature->setYaw(0.0f);
        creature->config.killTypes.clear();
    }

    // Puts hunter 1 at the offset (x, z) from the creature, on the ground, as the tracked hunter.
    void placeHunter(float dx, float dz)
    {
        glm::vec3 feet = creature->position + glm::vec3(dx, 0.0f, dz);
        feet.y = creature->GetLandH(feet.x, feet.z);
        PlayerInfo hunter;
        hunter.id = 1;
        hunter.position = feet;
        hunter.eyeHeight = 14.5f;
        creature->players = {hunter};
        creature->targetPlayerId = 1;
        creature->playerPosition = feet;
        creature->threatPosition = feet;
    }
    // Hunter 1 standing in the front half of the body, as the contact tests place him.
    void placeHunterTouching()
    {
        glm::vec3 lo, hi;
        creature->getContactBoxLocal(lo, hi);
        const glm::vec3 head = creature->getEatAnimHeadPosition();
        const glm::vec2 ahead = creature->lookDirection * (0.25f * KRHeading::groundDistance(head, creature->position));
        placeHunter(ahead.x, ahead.y);
        creature->playerPosition.y = creature->position.y + lo.y;
        creature->players[0].position = creature->playerPosition;
        creature->threatPosition = creature->playerPosition;
    }
    // Hunter 1 at a distance along a bearing off the creature's facing (radians).
    void placeHunterAt(float distance, float offFacing)
    {
        const float heading = creature->alpha + offFacing;
        placeHunter(std::sin(heading) * distance, std::cos(heading) * distance);
    }
    void engage()
    {
        creature->state = AIState::ACTIVE;
        creature->afraidTimeMs = 10000;
    }
    // Runs frames; the hunter keeps the offset from where he stands (he does not move).
    void run(int frames)
    {
        for (int frame = 0; frame < frames; ++frame) step();
    }
    void step()
    {
        now += kHuntFrame;
        clock.set(now);
        creature->Process(now, kHuntFrame);
    }
    float toHunter() const { return KRHeading::groundDistance(creature->position, creature->playerPosition); }

    double now = 100.0;
    krtest::ScriptedClock clock;
    std::unique_ptr<KRClassicAIController> creature;
};

TEST(CreaturePredator, ADangerousPredatorChasesTheHunterItDetected)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    Hunt hunt(rig, BehaviorType::AGGRESSIVE_PREDATOR);
    hunt.placeHunter(0.0f, 15.0f * kHuntTile);
    hunt.creature->state = AIState::DETECT_TRIGGER;
    hunt.creature->afraidTimeMs = 10000;
    hunt.creature->lastSenseName = "sight";
    const float before = hunt.toHunter();
    testing::internal::CaptureStdout();
    hunt.run(60);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(hunt.creature->state, AIState::ACTIVE);
    EXPECT_EQ(hunt.creature->phase, AIPhase::RUN);
    EXPECT_LT(hunt.toHunter(), before - 1.5f * kHuntTile) << "three seconds of running close in";
    EXPECT_NEAR(hunt.creature->targetPlace.z, hunt.creature->playerPosition.z, 0.01f);
    ASSERT_FALSE(hunt.creature->scriptEvents.empty());
    EXPECT_EQ(hunt.creature->scriptEvents.front().response, "attack");
    EXPECT_EQ(hunt.creature->scriptEvents.front().sense, "sight");
}

struct PounceCase {
    const char* what;
    float distance;
    float offFacing;
    double sinceLastPounce;
    float hunterRaised;
    bool pounces;
};

TEST(CreaturePredator, APounceNeedsTheHunterStrictlyInsideItsWindowAndFacingAndThreeSecondsRest)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    // The window is 24 to 48 units at scale 1; the facing limit 0.52 rad.
    const PounceCase cases[] = {
        {"in the window, ahead", 36.0f, 0.0f, 10.0, 0.0f, true},
        {"just inside the near end", 24.5f, 0.0f, 10.0, 0.0f, true},
        {"at the near end", 24.0f, 0.0f, 10.0, 0.0f, false},
        {"just inside the far end", 47.5f, 0.0f, 10.0, 0.0f, true},
        {"at the far end", 48.0f, 0.0f, 10.0, 0.0f, false},
        {"0.51 rad off the facing", 36.0f, 0.51f, 10.0, 0.0f, true},
        {"0.53 rad off the facing", 36.0f, -0.53f, 10.0, 0.0f, false},
        {"2.9 s after the last pounce", 36.0f, 0.0f, 2.9, 0.0f, false},
        {"3.01 s after the last pounce", 36.0f, 0.0f, 3.01, 0.0f, true},
        {"a hunter above its leap", 36.0f, 0.0f, 10.0, 16.0f, false},
    };
    for (const PounceCase& row : cases) {
        Hunt hunt(rig, BehaviorType::AGGRESSIVE_PREDATOR);
        hunt.placeHunterAt(row.distance, row.offFacing);
        hunt.creature->playerPosition.y += row.hunterRaised;
        hunt.creature->players[0].position.y += row.hunterRaised;
        hunt.engage();
        hunt.creature->lastPounceTime = hunt.now + kHuntFrame - row.sinceLastPounce;
        testing::internal::CaptureStdout();
        hunt.step();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(hunt.creature->phase == AIPhase::JUMP, row.pounces) << row.what;
        EXPECT_EQ(hunt.creature->lastPounceTime == hunt.now, row.pounces) << row.what;
    }
}

TEST(CreaturePredator, AContactKillIsRecordedOnceWithItsKillType)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    Hunt hunt(rig, BehaviorType::AGGRESSIVE_PREDATOR);
    hunt.creature->config.killTypes = {KRKillType{}};
    hunt.creature->config.killTypes[0].animation = "EAT";
    hunt.creature->config.jumpMaxDist = 0.0f;   // no pounce: the contact alone
    hunt.placeHunterTouching();
    hunt.engage();
    testing::internal::CaptureStdout();
    hunt.run(20);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hunt.creature->kill.pending);
    EXPECT_EQ(hunt.creature->kill.victim, 1);
    EXPECT_FALSE(hunt.creature->kill.trample);
    EXPECT_EQ(hunt.creature->killTypeIndex, 0);
    std::size_t kills = 0;
    for (std::size_t at = log.find("KILL: "); at != std::string::npos; at = log.find("KILL: ", at + 1)) ++kills;
    EXPECT_EQ(kills, 1u) << log;
    EXPECT_NE(log.find("KILL: TestAGGRESSIVE_PREDATOR attack! (AABB contact) angle="), std::string::npos);
    EXPECT_NE(log.find("[AI] TestAGGRESSIVE_PREDATOR kill type EAT"), std::string::npos);
}

TEST(CreaturePredator, ChargeDistanceMinusOneAlwaysChasesAndZeroFleesInsideTheChaseRange)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    const struct {
        float chargeDistance;
        bool chases;
    } rows[] = {{-1.0f, true}, {0.0f, false}};
    for (const auto& row : rows) {
        Hunt hunt(rig, BehaviorType::AGGRESSIVE_PREDATOR);
        hunt.creature->config.chargeDistance = row.chargeDistance;
        hunt.placeHunter(0.0f, 10.0f * kHuntTile);   // inside "chaseMaxDist" (20 tiles)
        hunt.engage();
        const float before = hunt.toHunter();
        testing::internal::CaptureStdout();
        hunt.run(30);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(hunt.toHunter() < before, row.chases) << row.chargeDistance;
        EXPECT_EQ(hunt.creature->targetPlace.z > hunt.creature->position.z, row.chases)
            << "it runs toward the hunter, or away";
    }
}

TEST(CreaturePredator, AfterAWaterKillNoContactKillsUntilTheResolverTakesIt)
{
    CreatureMapRig rig;
    rig.load(Map::Water);
    Hunt hunt(rig, BehaviorType::AGGRESSIVE_PREDATOR, 128.0f, 128.0f);
    hunt.creature->config.waterMinDepth = 2.0f;   // a water predator: swimming
    hunt.creature->config.jumpMaxDist = 0.0f;
    hunt.placeHunterTouching();
    hunt.engage();
    testing::internal::CaptureStdout();
    hunt.step();
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(hunt.creature->waterKillLatch) << log;
    EXPECT_TRUE(hunt.creature->kill.trample) << "a kill in water has no kill type";
    EXPECT_EQ(hunt.creature->state, AIState::PASSIVE);
    EXPECT_NE(log.find("KILL: TestAGGRESSIVE_PREDATOR kills player in water! (AABB contact) - returning to passive\n"),
              std::string::npos);

    // Still touching, engaged again and long past any cooldown: no second kill while latched.
    hunt.creature->kill.pending = false;
    hunt.now += 60.0;
    for (int frame = 0; frame < 10; ++frame) {
        hunt.placeHunterTouching();
        hunt.engage();
        testing::internal::CaptureStdout();
        hunt.step();
        log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("KILL: "), std::string::npos) << frame;
    }
    hunt.creature->markKillHandled();
    hunt.placeHunterTouching();
    hunt.engage();
    testing::internal::CaptureStdout();
    hunt.step();
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("KILL: "), std::string::npos) << "the latch cleared, it kills again";
}

TEST(CreaturePredator, APredatorThatCannotMoveTestsContactsAtMostFiveTimesASecond)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    Hunt hunt(rig, BehaviorType::AGGRESSIVE_PREDATOR);
    hunt.creature->config.walkSpeed = 0.0f;
    hunt.creature->config.runSpeed = 0.0f;
    hunt.creature->config.jumpMaxDist = 0.0f;
    hunt.placeHunterAt(10.0f * kHuntTile, 0.0f);
    hunt.engage();
    testing::internal::CaptureStdout();
    hunt.step();   // tests, finds nobody
    const double tested = hunt.now;
    EXPECT_EQ(hunt.creature->lastContactCheckTime, tested);
    hunt.placeHunterTouching();
    int frames = 0;
    while (!hunt.creature->kill.pending && frames < 20) {
        hunt.step();
        ++frames;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(hunt.creature->kill.pending);
    EXPECT_GE(hunt.now - tested, 0.2 - 1e-9) << "the kill waits for the next test, 0.2 s on";
    EXPECT_LT(hunt.now - tested, 0.2 + kHuntFrame);
}

TEST(CreaturePredator, AnAttackRunFromTwoTilesAnd25DegreesRunsThroughTheHunterAndComesBack)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    Hunt hunt(rig, BehaviorType::AGGRESSIVE_PREDATOR);
    hunt.creature->config.contactDamage = 20.0f;
    hunt.creature->config.jumpMaxDist = 0.0f;
    hunt.placeHunterAt(1.9f * kHuntTile, 0.4f);   // under 25 degrees off
    hunt.engage();
    testing::internal::CaptureStdout();
    hunt.step();
    ASSERT_EQ(hunt.creature->attackRun.state, KRAttackRun::RunningThrough);
    EXPECT_TRUE(hunt.creature->attackStep.active);
    EXPECT_EQ(hunt.creature->attackStep.speedFactor, 1.25f);
    const glm::vec3 hunter = hunt.creature->playerPosition;
    const float beyond = std::hypot(hunt.creature->targetPlace.x - hunter.x, hunt.creature->targetPlace.z - hunter.z);
    EXPECT_GE(beyond, 2.0f * kHuntTile - 0.01f);
    EXPECT_LE(beyond, 6.0f * kHuntTile + 0.01f);

    // It runs through, turns for at most 4 s, and comes back at the hunter: the turn ends in a
    // new approach (or, close and facing him again, at once in a new run through him).
    double turnStart = -1.0, turnEnd = -1.0;
    for (int frame = 0; frame < 400 && turnEnd < 0.0; ++frame) {
        hunt.step();
        const bool turning = hunt.creature->attackRun.state == KRAttackRun::TurningBack;
        if (turning && turnStart < 0.0) turnStart = hunt.now;
        if (!turning && turnStart >= 0.0) turnEnd = hunt.now;
        hunt.creature->afraidTimeMs = 10000;
        hunt.creature->kill = KRCreatureKill{};
    }
    testing::internal::GetCapturedStdout();
    ASSERT_GE(turnStart, 0.0) << "it turned";
    ASSERT_GE(turnEnd, 0.0) << "and came out of the turn";
    EXPECT_LE(turnEnd - turnStart, 4.0 + 2 * kHuntFrame);
}

// ---- the apex predator ----

TEST(CreatureApex, ItFacesTheHunterPlaysItsDetectionClipRoarsAndRuns)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    Hunt hunt(rig, BehaviorType::APEX_PREDATOR);
    hunt.creature->config.sightDetectAnims = {"EAT"};
    hunt.creature->config.roarAnim = "STUN";
    hunt.placeHunter(0.0f, -20.0f * kHuntTile);   // behind it
    hunt.creature->state = AIState::DETECT_TRIGGER;
    std::vector<AIPhase> phases;
    bool turnedFirst = false;
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 400 && hunt.creature->phase != AIPhase::RUN; ++frame) {
        hunt.step();
        if (phases.empty() || phases.back() != hunt.creature->phase) phases.push_back(hunt.creature->phase);
        if (frame == 0) turnedFirst = hunt.creature->state == AIState::DETECT_TRIGGER;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(turnedFirst) << "it only turns while the hunter is behind it";
    const std::vector<AIPhase> staged{AIPhase::DETECT_SIGHT, AIPhase::ROAR, AIPhase::RUN};
    std::vector<AIPhase> seen;
    for (AIPhase phase : phases) {
        if (phase == AIPhase::DETECT_SIGHT || phase == AIPhase::ROAR || phase == AIPhase::RUN) seen.push_back(phase);
    }
    EXPECT_EQ(seen, staged);
    EXPECT_EQ(hunt.creature->state, AIState::ACTIVE);
    ASSERT_FALSE(hunt.creature->scriptEvents.empty());
    EXPECT_EQ(hunt.creature->scriptEvents.front().response, "attack");
}

TEST(CreatureApex, WithoutDetectionOrRoarClipsItRunsTheFrameItFacesTheHunter)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    Hunt hunt(rig, BehaviorType::APEX_PREDATOR);
    hunt.placeHunter(0.0f, 20.0f * kHuntTile);   // straight ahead
    hunt.creature->state = AIState::DETECT_TRIGGER;
    testing::internal::CaptureStdout();
    hunt.step();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(hunt.creature->state, AIState::ACTIVE);
    EXPECT_EQ(hunt.creature->phase, AIPhase::RUN);
}

TEST(CreatureApex, AHunterTouchingAPassiveApexIsKilled)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    Hunt hunt(rig, BehaviorType::APEX_PREDATOR);
    hunt.placeHunterTouching();
    ASSERT_EQ(hunt.creature->state, AIState::PASSIVE);
    testing::internal::CaptureStdout();
    hunt.step();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hunt.creature->kill.pending);
    EXPECT_EQ(hunt.creature->kill.victim, 1);
    EXPECT_EQ(hunt.creature->phase, AIPhase::EAT);
    EXPECT_EQ(hunt.creature->state, AIState::ACTIVE);
    EXPECT_NE(log.find("KILL: TestAPEX_PREDATOR attacks player (AABB contact) angle="), std::string::npos);
}

TEST(CreatureApex, AnActiveApexNeverCalmsByDistanceOrTime)
{
    CreatureMapRig rig;
    rig.load(Map::Large);
    Hunt hunt(rig, BehaviorType::APEX_PREDATOR, 500.0f, 500.0f);
    hunt.placeHunter(0.0f, 200.0f * kHuntTile);
    hunt.creature->state = AIState::ACTIVE;
    hunt.creature->phase = AIPhase::RUN;
    hunt.creature->afraidTimeMs = 0;
    testing::internal::CaptureStdout();
    for (int second = 0; second < 60; ++second) {
        hunt.run(20);
        ASSERT_EQ(hunt.creature->state, AIState::ACTIVE) << second;
    }
    testing::internal::GetCapturedStdout();
}

} // namespace
