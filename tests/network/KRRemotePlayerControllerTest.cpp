// The remote body as far as spawners and the pool use it: its velocity from successive places and
// the clock, and readying it for reuse; and the steering of a scripted body: target speed in
// tiles, easing speed, steps toward a point and a bounded turn toward its target facing.
#include "network/KRRemotePlayerController.h"

#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RemotePlayerController, VelocityFollowsSuccessivePlacesAndReuseStartsAfresh)
{
    krtest::ScriptedClock clock(10.0);
    KRRemotePlayerController body(nullptr, nullptr, nullptr, nullptr, "IDLE", "dino.car");
    EXPECT_EQ(body.getCurrentAnimation(), "IDLE");
    EXPECT_EQ(body.getModelFile(), "dino.car");
    EXPECT_DOUBLE_EQ(body.animationStartTime, 10.0);

    body.setPosition({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(body.getVelocity(), glm::vec3(0.0f)) << "no velocity from the first place";
    clock.advance(0.5);
    body.setPosition({3.0f, 2.0f, 2.0f});
    EXPECT_EQ(body.getVelocity(), glm::vec3(4.0f, 0.0f, -2.0f));
    body.setPosition({9.0f, 2.0f, 2.0f});
    EXPECT_EQ(body.getVelocity(), glm::vec3(0.0f)) << "no time passed: no velocity";

    body.currentSpeed = 7.0f;
    clock.advance(1.0);
    body.resetForReuse("WALK");
    EXPECT_EQ(body.getCurrentAnimation(), "WALK");
    EXPECT_DOUBLE_EQ(body.animationStartTime, 11.5);
    EXPECT_EQ(body.getCurrentSpeed(), 0.0f);
    EXPECT_EQ(body.getPosition(), glm::vec3(9.0f, 2.0f, 2.0f));
    clock.advance(1.0);
    body.setPosition({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(body.getVelocity(), glm::vec3(0.0f)) << "a reused body starts without the old motion";
}

TEST(RemotePlayerController, ScriptedBodyStepsTowardAPointAndTurnsAtABoundedRate)
{
    krtest::ScriptedClock clock(1.0);
    KRRemotePlayerController body(nullptr, nullptr, nullptr, nullptr, "IDLE", "dino.car");
    body.setPosition({0.0f, 0.0f, 0.0f});
    body.setTargetSpeed(2.0f);
    EXPECT_EQ(body.targetSpeed, 32.0f);   // tiles a second on 16-unit tiles
    body.MoveTo({100.0f, 0.0f, 0.0f}, 0.25);
    EXPECT_FLOAT_EQ(body.getCurrentSpeed(), 24.0f);   // eased: 96 a second, each second
    EXPECT_FLOAT_EQ(body.getPosition().x, 6.0f);
    body.MoveTo({100.0f, 0.0f, 0.0f}, 0.25);
    EXPECT_FLOAT_EQ(body.getCurrentSpeed(), 32.0f);
    EXPECT_FLOAT_EQ(body.getPosition().x, 14.0f);
    body.MoveTo({14.005f, 0.0f, 0.0f}, 0.25);   // closer than 0.01: no step
    EXPECT_FLOAT_EQ(body.getPosition().x, 14.0f);
    body.StopMovement();
    EXPECT_FALSE(body.movementTarget().has_value());

    EXPECT_EQ(body.getCurrentLookDirection(), glm::vec3(0.0f, 0.0f, 1.0f));
    body.SetTargetFacingDirection({0.0f, 0.0f, -5.0f});
    body.updateSmoothTurning(0.25);   // a quarter turn at most
    EXPECT_NEAR(std::fabs(body.getCurrentLookDirection().x), 1.0f, 1e-4f);
    body.updateSmoothTurning(0.25);
    EXPECT_NEAR(body.getCurrentLookDirection().z, -1.0f, 1e-4f);
    body.ClearTargetFacingDirection();
    body.updateSmoothTurning(1.0);
    EXPECT_NEAR(body.getCurrentLookDirection().z, -1.0f, 1e-4f);
}

} // namespace
