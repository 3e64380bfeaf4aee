// Contact attacks and kills: which hunter touches the body, strikes against kills and their
// cooldown, kills left for the contact resolver and carried out by it, the attack run through the
// hunter and back, the panic run and the reach height.
#include "ai/KRAttackRun.h"
#include "ai/KRCreatureContactResolver.h"
#include "ai/KRHeading.h"
#include "scripting/KRMissionDirector.h"
#include "support/ContactTestHunter.h"
#include "support/CreatureMapRig.h"
#include "support/RecordingNetworkManager.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Player = KRClassicAIController::PlayerInfo;

constexpr float kTile = 16.0f;

struct AttackScene {
    AttackScene(BehaviorType type = BehaviorType::AGGRESSIVE_PREDATOR)
    {
        rig.load(CreatureTestWorld::Map::Flat);
        creature = rig.creature(CreatureTestWorld::record(type), 100, 100);
        creature->setYaw(0.0f);
        creature->alpha = 0.0f;
        creature->lookDirection = {0.0f, 1.0f};
        creature->getContactBoxLocal(lo, hi);
    }

    // The feet of a hunter standing in the body's front half, `side` units across.
    glm::vec3 inFront(float side = 0.0f) const
    {
        const glm::vec3 head = creature->getEatAnimHeadPosition();
        const float ahead = 0.25f * (head.z - creature->position.z);
        return creature->position + glm::vec3(side, lo.y, ahead);
    }

    Player hunter(std::uint8_t id, const glm::vec3& feet, float health = -1.0f) const
    {
        Player player;
        player.id = id;
        player.position = feet;
        player.eyeHeight = 14.5f;
        player.health = health;
        return player;
    }

    CreatureMapRig rig;
    std::unique_ptr<KRClassicAIController> creature;
    glm::vec3 lo{0.0f}, hi{0.0f};
};

template <typename Body>
std::string printed(Body&& body)
{
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

TEST(CreatureContactAttack, TheTrackedHunterWinsTheContactElseTheNearest)
{
    AttackScene scene;
    KRClassicAIController& c = *scene.creature;
    ASSERT_LT(scene.lo.z, scene.hi.z);
    const glm::vec3 near = scene.inFront(0.0f);
    const glm::vec3 farther = scene.inFront(0.5f * (scene.hi.x - scene.lo.x) * 0.5f);
    const glm::vec3 behind = c.position - (near - c.position);
    struct Case {
        const char* what;
        std::vector<Player> players;
        std::uint8_t tracked;
        bool found;
        std::uint8_t victim;
    } cases[] = {
        {"the nearest of two", {scene.hunter(3, farther), scene.hunter(4, near)}, 9, true, 4},
        {"the tracked one though farther", {scene.hunter(3, farther), scene.hunter(4, near)}, 3, true, 3},
        {"behind the body there is no contact", {scene.hunter(3, behind)}, 3, false, 0},
        {"far away", {scene.hunter(3, near + glm::vec3(200.0f, 0.0f, 0.0f))}, 3, false, 0},
    };
    for (Case& row : cases) {
        c.players = row.players;
        c.targetPlayerId = row.tracked;
        std::uint8_t victim = 0;
        glm::vec3 where{0.0f};
        float angle = -1.0f;
        EXPECT_EQ(c.findContactVictim(victim, where, angle), row.found) << row.what;
        if (!row.found) continue;
        EXPECT_EQ(victim, row.victim) << row.what;
        EXPECT_GE(angle, 0.0f) << row.what;
        EXPECT_LT(angle, c.config.killFaceAngle) << row.what;
    }

    // Dead and excluded hunters never touch; an empty list tests the tracked hunter's place.
    c.players = {scene.hunter(5, near)};
    c.players[0].alive = false;
    std::uint8_t victim = 0;
    glm::vec3 where{0.0f};
    float angle = 0.0f;
    EXPECT_FALSE(c.findContactVictim(victim, where, angle));
    c.players[0].alive = true;
    c.players[0].ignored = true;
    EXPECT_FALSE(c.findContactVictim(victim, where, angle));
    c.players.clear();
    c.targetPlayerId = 7;
    c.playerPosition = near;
    ASSERT_TRUE(c.findContactVictim(victim, where, angle));
    EXPECT_EQ(victim, 7);
    EXPECT_EQ(where, near);
}

TEST(CreatureContactAttack, AWaterCreatureTouchesWithItsWholeBox)
{
    AttackScene scene(BehaviorType::WATER_AMBIENT);
    KRClassicAIController& c = *scene.creature;
    ASSERT_GT(c.config.waterMinDepth, 0.0f);
    const glm::vec3 behind = c.position + glm::vec3(0.0f, scene.lo.y, 0.9f * scene.hi.z);
    c.players = {scene.hunter(2, behind)};
    std::uint8_t victim = 0;
    glm::vec3 where{0.0f};
    float angle = 0.0f;
    EXPECT_TRUE(c.findContactVictim(victim, where, angle)) << "the rear half counts in the water";
    EXPECT_EQ(victim, 2);
}

TEST(CreatureContactAttack, StrikesAreCooledDownAndAWeakHunterIsKilledInstead)
{
    AttackScene scene;
    KRClassicAIController& c = *scene.creature;
    c.config.contactDamage = 30.0f;
    c.config.contactCooldown = 1.5f;
    c.config.contactKnockdown = 1.0f;
    const glm::vec3 feet = scene.inFront();
    struct Case {
        const char* what;
        float damage;
        float health;
        bool listed;
        double now;
        std::int32_t outcome;
    } cases[] = {
        {"no contact damage: the caller kills", 0.0f, 100.0f, true, 10.0, 0},
        {"health unknown: the strike would kill", 30.0f, -1.0f, true, 10.0, 0},
        {"health at the damage: the strike would kill", 30.0f, 30.0f, true, 10.0, 0},
        {"a hunter not in the list", 30.0f, 100.0f, false, 10.0, 0},
        {"a strike", 30.0f, 100.0f, true, 10.0, 1},
        {"inside the cooldown: nothing", 30.0f, 100.0f, true, 11.4, 2},
        {"after the cooldown: a strike", 30.0f, 100.0f, true, 11.5, 1},
    };
    for (const Case& row : cases) {
        c.config.contactDamage = row.damage;
        c.players = {row.listed ? scene.hunter(6, feet, row.health) : scene.hunter(8, feet, row.health)};
        c.contact.pending = false;
        std::int32_t outcome = -1;
        const std::string log = printed([&] { outcome = c.contactOutcome(6, row.now); });
        EXPECT_EQ(outcome, row.outcome) << row.what;
        EXPECT_EQ(c.contact.pending, row.outcome == 1) << row.what;
        if (row.outcome != 1) continue;
        EXPECT_EQ(c.contact.player, 6);
        EXPECT_FLOAT_EQ(c.contact.damage, 30.0f);
        EXPECT_TRUE(c.contact.knocksDown);
        EXPECT_FALSE(c.contact.grab);
        EXPECT_EQ(c.contact.point, feet);
        EXPECT_EQ(log, "[AI] TestAGGRESSIVE_PREDATOR strikes hunter 6 for 30 (70 left), off their feet\n");
    }
}

// The contact resolver carries the records out: the strike hurts the local hunter, the kill is
// returned to the frame once and clears the latch of a kill without a meal.
TEST(CreatureContactAttack, StrikeAndKillRecordsRunThroughTheResolver)
{
    AttackScene scene;
    KRClassicAIController& c = *scene.creature;
    krtest::RecordingNetworkManager network;
    network.localId = 6;
    struct Mission : KRMissionDirector {
        int kills = 0;
        void creatureKilledPlayer(std::uint64_t, std::uint8_t) override { ++kills; }
    } mission;
    krtest::ContactTestHunter local;
    KRCreatureContactResolver::Dependencies deps;
    deps.network = [&] { return &network; };
    deps.missionDirector = [&] { return &mission; };
    deps.player = [&] { return &local; };
    deps.localPlayer = [&] { return &local; };
    deps.computerHunter = [](std::uint8_t) -> KRAIHunterController* { return nullptr; };
    KRCreatureContactResolver resolver(deps);

    c.config.contactDamage = 25.0f;
    c.players = {scene.hunter(6, scene.inFront(), 80.0f)};
    printed([&] { EXPECT_EQ(c.contactOutcome(6, 5.0), 1); });
    printed([&] { EXPECT_EQ(resolver.resolve(c, 5.0, false), nullptr); });
    ASSERT_EQ(local.blows.size(), 1u);
    EXPECT_FLOAT_EQ(local.blows[0].amount, 25.0f);
    EXPECT_FALSE(c.contact.pending);

    c.waterKillLatch = true;
    const std::string log = printed([&] { c.registerKill(6, true); });
    EXPECT_EQ(log, "[AI] TestAGGRESSIVE_PREDATOR killed hunter 6 (trample)\n") << "a trample names no kill type";
    EXPECT_EQ(c.killTypeIndex, -1);
    EXPECT_TRUE(c.kill.trample);
    EXPECT_FALSE(c.kill.handled);
    printed([&] { EXPECT_EQ(resolver.resolve(c, 5.1, false), &c); });
    EXPECT_EQ(mission.kills, 1);
    EXPECT_TRUE(c.kill.handled);
    EXPECT_FALSE(c.waterKillLatch) << "the taken kill frees the latch";
    EXPECT_EQ(resolver.resolve(c, 5.2, false), nullptr) << "returned once";
}

TEST(CreatureContactAttack, AKillWithAMealDrawsItsKillType)
{
    AttackScene scene;
    KRClassicAIController& c = *scene.creature;
    c.config.killTypes = {{"EAT", "", KRKillType::Then::Ragdoll, 1.0f}};
    const std::string log = printed([&] { c.registerKill(4, false); });
    EXPECT_EQ(c.killTypeIndex, 0);
    EXPECT_FALSE(c.kill.trample);
    EXPECT_EQ(c.kill.victim, 4);
    EXPECT_NE(log.find("[AI] TestAGGRESSIVE_PREDATOR kill type EAT (" +
                       std::string(KRKillType::thenName(KRKillType::Then::Ragdoll)) + ")\n"),
              std::string::npos)
        << log;

    c.position = {50.0f, 3.0f, 60.0f};
    c.alpha = 1.0f;
    c.speed = 0.0f;
    c.recordKillPose();
    EXPECT_EQ(c.kill.position, c.position);
    EXPECT_FLOAT_EQ(c.kill.yaw, 1.0f);
    EXPECT_TRUE(c.kill.atRest);
}

// A creature that runs at its target place at a fixed speed, turning at a fixed rate.
struct Runner {
    glm::vec2 place{0.0f};
    float yaw = 0.0f;

    void follow(const glm::vec2& aim, float dt)
    {
        const glm::vec2 to = aim - place;
        const float error = KRHeading::wrapSigned(std::atan2(to.x, to.y) - yaw);
        const float most = 2.0f * dt;
        yaw = KRHeading::wrap(yaw + std::clamp(error, -most, most));
        place += 6.0f * kTile * dt * glm::vec2(std::sin(yaw), std::cos(yaw));
    }
};

TEST(CreatureContactAttack, AnAttackRunGoesThroughTheHunterTurnsAndComesBack)
{
    for (const float draw : {0.0f, 0.5f, 0.999f}) {
        KRAttackRun run;
        Runner creature;
        const glm::vec2 hunter = glm::vec2(std::sin(25.0f * KRHeading::kDegree), std::cos(25.0f * KRHeading::kDegree)) *
                                 (2.0f * kTile - 0.5f);
        creature.yaw = 1.0f * KRHeading::kDegree;   // the hunter 24 degrees off the facing
        double now = 0.0;
        KRAttackRun::Step step = run.step(creature.place, creature.yaw, hunter, kTile, now, draw);
        ASSERT_TRUE(step.active) << draw;
        EXPECT_EQ(run.state, KRAttackRun::RunningThrough);
        EXPECT_FLOAT_EQ(step.speedFactor, 1.25f);
        const float beyond = glm::length(step.aim - hunter) / kTile;
        EXPECT_NEAR(beyond, 2.0f + 4.0f * draw, 1e-3f) << "the run ends 2 to 6 tiles beyond";

        double turnStart = -1.0, backAt = -1.0;
        for (int frame = 0; frame < 600 && backAt < 0.0; ++frame) {
            now += 1.0 / 30.0;
            step = run.step(creature.place, creature.yaw, hunter, kTile, now, draw);
            if (run.state == KRAttackRun::TurningBack && turnStart < 0.0) turnStart = now;
            if (turnStart >= 0.0 && run.state == KRAttackRun::Approach) backAt = now;
            creature.follow(step.aim, 1.0f / 30.0f);
        }
        ASSERT_GE(turnStart, 0.0) << draw;
        ASSERT_GE(backAt, 0.0) << draw;
        EXPECT_LE(backAt - turnStart, 4.0 + 1.0 / 30.0 + 1e-6) << "a turn lasts at most 4 s";
        EXPECT_FALSE(step.active && run.state == KRAttackRun::Approach && step.aim != hunter);
    }

    // Too far, or too far off the facing: the creature just runs at the hunter.
    KRAttackRun idle;
    const KRAttackRun::Step far = idle.step({0.0f, 0.0f}, 0.0f, {0.0f, 3.0f * kTile}, kTile, 0.0, 0.5f);
    EXPECT_FALSE(far.active);
    EXPECT_FLOAT_EQ(far.speedFactor, 1.0f);
    const KRAttackRun::Step wide = idle.step({0.0f, 0.0f}, 0.0f, {kTile, kTile}, kTile, 0.0, 0.5f);
    EXPECT_FALSE(wide.active);
    EXPECT_FLOAT_EQ(wide.speedFactor, 1.25f);
    EXPECT_EQ(wide.aim, glm::vec2(kTile, kTile));
}

TEST(CreatureContactAttack, APanicRunKeepsRunningWithinFortyDegrees)
{
    krtest::ScriptedClock clock(100.0);
    AttackScene scene(BehaviorType::PURE_HERBIVORE);
    KRClassicAIController& c = *scene.creature;
    c.nearestPlayerTiles = 10.0f;
    c.fleeDirection = {1.0f, 0.0f, 0.0f};
    c.fleeAimTime = 90.0;   // stale: re-aimed
    for (int draw = 0; draw < 20; ++draw) {
        c.fleeDirection = {1.0f, 0.0f, 0.0f};
        c.fleeAimTime = 90.0;
        c.holdPanicRun();
        EXPECT_EQ(c.phase, AIPhase::RUN);
        const glm::vec3 run = c.fleeDirection;
        EXPECT_GT(run.x, std::cos(41.0f * KRHeading::kDegree) * glm::length(run)) << "turned by at most 40 degrees";
    }
    // A fresh flight toward a far goal is kept as it is.
    c.fleeDirection = {0.0f, 0.0f, 1.0f};
    c.fleeAimTime = 99.0;
    c.routeGoal = c.position + glm::vec3(0.0f, 0.0f, 400.0f);
    c.holdPanicRun();
    EXPECT_EQ(c.fleeDirection, glm::vec3(0.0f, 0.0f, 1.0f));

    c.shotPanic.panicked = true;
    c.shotPanic.lastShot = 10.0;
    EXPECT_TRUE(c.panicRunLasts(16.0));
    EXPECT_FALSE(c.panicRunLasts(16.1));
    EXPECT_FALSE(c.shotPanic.panicked) << "an old panic run ends";
}

TEST(CreatureContactAttack, TheReachHeightIsAHopWithAJumpClipElseAStep)
{
    AttackScene scene;
    KRClassicAIController& c = *scene.creature;
    struct Case {
        float scale;
        bool jumps;
        float reach;
    } cases[] = {{0.4f, true, 9.0f}, {0.4f, false, 3.0f}, {2.0f, true, 30.0f}, {5.0f, false, 16.0f}};
    for (const Case& row : cases) {
        c.config.scale = row.scale;
        c.config.jumpAnim = row.jumps ? "JUMP" : "";
        c.config.jumpSpeed = 3.0f;
        EXPECT_FLOAT_EQ(c.hopHeight(), row.reach) << row.scale << " " << row.jumps;
    }
}

} // namespace
