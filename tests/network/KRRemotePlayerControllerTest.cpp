// The remote body as far as spawners and the pool use it: its velocity from successive places and
// the clock, and readying it for reuse.
#include "network/KRRemotePlayerController.h"

#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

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

} // namespace
