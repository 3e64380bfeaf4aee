// The coat's spring: resets after a pause, settles at constant velocity, lags a sudden stop and
// never leaves the unit length.
#include "render/core/KRFurSway.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

TEST(KRFurSway, APauseOfMoreThanAQuarterSecondResetsToRest)
{
    KRFurSway sway;
    EXPECT_EQ(sway.step({0, 0, 0}, glm::mat3(1.0f), 1.0), glm::vec3(0.0f)); // first step only records
    sway.step({1, 0, 0}, glm::mat3(1.0f), 1.02);
    sway.step({3, 0, 0}, glm::mat3(1.0f), 1.04);
    EXPECT_NE(sway.offset, glm::vec3(0.0f));
    EXPECT_EQ(sway.step({4, 0, 0}, glm::mat3(1.0f), 1.34), glm::vec3(0.0f)); // 0.3 s later
    EXPECT_FALSE(sway.hasLast);
    EXPECT_EQ(sway.step({5, 0, 0}, glm::mat3(1.0f), 1.30), glm::vec3(0.0f)); // the clock ran backwards
}

TEST(KRFurSway, ConstantVelocitySettlesAndASuddenStopSwingsForward)
{
    KRFurSway sway;
    double now = 0.0;
    glm::vec3 position(0.0f);
    for (int i = 0; i < 600; ++i, now += 1.0 / 60.0) {
        position.z += 0.2f;
        sway.step(position, glm::mat3(1.0f), now);
    }
    EXPECT_LT(glm::length(sway.offset), 1e-3f);
    // Stopping decelerates along -z: the coat swings on along +z in model space.
    for (int i = 0; i < 6; ++i, now += 1.0 / 60.0) {
        sway.step(position, glm::mat3(1.0f), now);
    }
    EXPECT_GT(sway.offset.z, 0.01f);
}

TEST(KRFurSway, AHardSwingIsClippedToLengthOneWithHalfItsVelocity)
{
    KRFurSway sway;
    sway.step({0, 0, 0}, glm::mat3(1.0f), 0.0);
    sway.step({0, 0, 0}, glm::mat3(1.0f), 0.1);
    sway.velocity = glm::vec3(100.0f, 0.0f, 0.0f);
    sway.step({0, 0, 0}, glm::mat3(1.0f), 0.2);
    EXPECT_NEAR(glm::length(sway.offset), 1.0f, 1e-5f);
    EXPECT_LT(sway.velocity.x, 60.0f);
}
