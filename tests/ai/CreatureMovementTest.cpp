#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

constexpr float kMovementPi = std::numbers::pi_v<float>;

nlohmann::json walkerRecord()
{
    nlohmann::json record = CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
    record["character"] = {{"walkSpeed", 0.428}, {"runSpeed", 1.2}, {"accelTime", 1.0}, {"swiftness", 1.0}};
    return record;
}

float groundStep(const KRClassicAIController& creature, const glm::vec3& from)
{
    return std::hypot(creature.position.x - from.x, creature.position.z - from.z);
}

} // namespace

TEST(CreatureMovement, SpeedFollowsThePhaseTurnAndSkid)
{
    krtest::CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(100.0);

    // Walking from rest gains 0.0012 a millisecond up to the walk speed, then covers its speed.
    auto walker = rig.creature(walkerRecord(), 100, 100);
    walker->phase = AIPhase::WALK;
    walker->tgalpha = walker->alpha;
    walker->ProcessMovement(0.02, 20.0f);
    EXPECT_NEAR(walker->speed, 0.024f, 1e-6f);
    for (int frame = 0; frame < 400; ++frame) walker->ProcessMovement(0.02, 20.0f);
    EXPECT_FLOAT_EQ(walker->speed, 0.428f);
    const glm::vec3 cruising = walker->position;
    for (int frame = 0; frame < 50; ++frame) walker->ProcessMovement(0.02, 20.0f);
    EXPECT_NEAR(groundStep(*walker, cruising), 0.428f * 16.0f, 5e-3f);

    // Dying slows by 2.5 speed units a second and stops at exactly 0.
    walker->phase = AIPhase::DIE;
    walker->speed = 1.0f;
    walker->ProcessMovement(0.02, 20.0f);
    EXPECT_FLOAT_EQ(walker->speed, 0.95f);
    for (int frame = 0; frame < 30; ++frame) walker->ProcessMovement(0.02, 20.0f);
    EXPECT_EQ(walker->speed, 0.0f);

    // A calm runner turning by 3 rad runs at 2 - 6/pi of its speed.
    auto turner = rig.creature(walkerRecord(), 120, 100);
    turner->config.accelTime = 0.0001f;
    turner->phase = AIPhase::RUN;
    turner->tgalpha = turner->alpha + 3.0f;
    turner->ProcessMovement(0.02, 20.0f);
    EXPECT_NEAR(turner->speed, 1.2f * (2.0f - 6.0f / kMovementPi), 1e-5f);

    // With a slide clip a sharp turn at speed skids 0.384 then 0.192 units along the old heading.
    auto skidder = rig.creature(walkerRecord(), 140, 100);
    skidder->config.slideAnim = "WALK";
    skidder->phase = AIPhase::RUN;
    skidder->speed = 1.2f;
    skidder->tgalpha = skidder->alpha + 1.5705f;   // past the skid turn, short of the slow-down
    const glm::vec3 start = skidder->position;
    skidder->ProcessMovement(0.02, 20.0f);
    EXPECT_EQ(skidder->slideMomentum, 60);
    EXPECT_EQ(skidder->speed, 0.0f);
    EXPECT_NEAR(groundStep(*skidder, start), 0.384f, 5e-4f);
    const glm::vec3 second = skidder->position;
    skidder->ProcessMovement(0.02, 20.0f);
    EXPECT_EQ(skidder->slideMomentum, 0);
    const float walked = skidder->speed * 0.02f * 16.0f;
    EXPECT_NEAR(groundStep(*skidder, second), 0.192f + walked, 5e-4f);
}

TEST(CreatureMovement, AShoveDiesAwayAndLeavesTheBlockCountAlone)
{
    krtest::CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(100.0);
    auto body = rig.creature(walkerRecord(), 100, 100);
    body->phase = AIPhase::IDLE;
    body->shoveVelocity = {100.0f, 0.0f};
    const glm::vec3 start = body->position;
    krtest::FrameRunner runner(100.0);
    runner.each([&](const auto& frame) { body->ProcessMovement(frame.seconds, static_cast<float>(frame.seconds * 1000)); });
    runner.run(20);   // 0.67 s: still above 0.1 units a second
    EXPECT_GT(body->shoveVelocity.x, 0.1f);
    runner.run(1);    // 0.7 s: below, so gone
    EXPECT_EQ(body->shoveVelocity, glm::vec2(0.0f));
    EXPECT_NEAR(body->position.x - start.x, 11.75f, 0.05f);   // the decaying steps of 1/30 s
    EXPECT_EQ(body->noWayCount, 0);

    body->position = rig.tileCentre(4.1f, 100);   // pushed over the border: refused, uncounted
    body->nudging = true;
    const glm::vec3 atBorder = body->position;
    body->MoveCharacter(-16.0f, 0.0f, 0.02);
    EXPECT_EQ(body->position.x, atBorder.x);
    EXPECT_EQ(body->blockReason, KRClassicAIController::BlockedByPlacement);
    EXPECT_EQ(body->noWayCount, 0);
}

TEST(CreatureMovement, SteepGroundSlowsClimbingMoreThanDescending)
{
    const ClassicAIConfig tuning;
    const struct {
        float slope, along, factor;
    } cases[] = {
        {40.0f, -1.0f, 1.0f},      // below the slide start nothing changes
        {57.5f, 1.0f, 0.75f},      // halfway to full sliding, downhill
        {57.5f, -1.0f, 0.5625f},   // ... and straight up
        {57.5f, 0.0f, 0.75f},      // across the slope
        {80.0f, -1.0f, 0.0f},      // beyond full sliding a head-on climb stops
        {80.0f, 1.0f, 0.5f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.slope << " deg, along " << row.along);
        EXPECT_NEAR(KRClassicAIController::slopeSpeedFactor(tuning, row.slope, row.along), row.factor, 1e-5f);
    }
}

TEST(CreatureMovement, AChaserCirclingWithoutClosingInIsMarkedStuck)
{
    krtest::CreatureMapRig rig;
    rig.load(Map::Flat);
    auto chaser = rig.creature(walkerRecord(), 100, 100);
    chaser->state = AIState::ACTIVE;
    chaser->config.dangerous = true;
    chaser->phase = AIPhase::WALK;
    chaser->config.walkSpeed = 1.6f;
    chaser->setYaw(kMovementPi / 2);   // heading +x while the goal lies 10 tiles along +z
    chaser->routeGoal = chaser->position + glm::vec3(0.0f, 0.0f, 160.0f);
    chaser->playerPosition = chaser->position + glm::vec3(0.0f, 0.0f, 4000.0f);
    int most = 0;
    krtest::FrameRunner runner(50.0);
    runner.each([&](const auto& frame) {
        chaser->ProcessMovement(frame.seconds, static_cast<float>(frame.seconds * 1000));
        most = std::max(most, chaser->noWayCount);
    });
    runner.run(80);
    EXPECT_EQ(most, 0);
    runner.run(20);   // past the 3 s check
    EXPECT_EQ(most, 9);
}

TEST(CreatureMovement, AFallSpeedsUpToItsLimitAndLandsExactly)
{
    krtest::CreatureMapRig rig;
    rig.load(Map::Flat);
    auto faller = rig.creature(walkerRecord(), 100, 100);
    faller->swimBlend = 0.0f;
    ASSERT_TRUE(faller->mayFall());
    const float ground = faller->position.y;
    faller->position.y = ground + 2000.0f;
    faller->falling = true;
    for (int step = 0; step < 24; ++step) faller->stepFall(ground, 0.025);
    EXPECT_NEAR(faller->fallSpeed, 460.8f, 1e-3f);
    faller->stepFall(ground, 0.025);   // 0.625 s
    EXPECT_NEAR(faller->fallSpeed, 480.0f, 1e-3f);
    faller->stepFall(ground, 0.025);
    EXPECT_FLOAT_EQ(faller->fallSpeed, 480.0f);
    for (int step = 0; step < 400 && faller->falling; ++step) faller->stepFall(ground, 0.025);
    EXPECT_FALSE(faller->falling);
    EXPECT_EQ(faller->position.y, ground);
    EXPECT_EQ(faller->fallSpeed, 0.0f);
}

TEST(CreatureMovement, WalkDebuggingTracksTheCreatureOnlyWhenSwitchedOn)
{
    krtest::CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(100.0);
    auto walker = rig.creature(walkerRecord(), 100, 100);
    walker->phase = AIPhase::WALK;
    walker->tgalpha = walker->alpha;
    const auto walk = [&] {
        testing::internal::CaptureStdout();
        for (int frame = 0; frame < 30; ++frame) walker->ProcessMovement(0.02, 20.0f);
        return testing::internal::GetCapturedStdout();
    };
    krtest::ScopedEnvironment environment;
    environment.unset("KR_WALKABLE_DEBUG");
    EXPECT_EQ(walk().find("[AITrack]"), std::string::npos);
    environment.set("KR_WALKABLE_DEBUG", "1");
    const std::string log = walk();
    std::size_t lines = 0;
    for (std::size_t at = log.find("[AITrack] "); at != std::string::npos; at = log.find("[AITrack] ", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << "every 0.25 s of 0.6 s walked\n" << log;
    EXPECT_NE(log.find("[AITrack] TestPURE_HERBIVORE at ("), std::string::npos) << log;
    EXPECT_NE(log.find(" noway=0 escaping=0 "), std::string::npos) << log;
}
