// The foliage push field: bodies smoothed toward where they are at a bounded speed, their wake,
// and what the plant programs receive (live bodies nearest first, then the wake, once a frame).
#include "support/RecordingDevice.h"
#include "world/KRFoliagePushField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace foliage_push_field_test {

KRFoliagePusher bodyAt(float x, float z, float radius = 10.0f)
{
    KRFoliagePusher body;
    body.x = x;
    body.z = z;
    body.topY = 20.0f;
    body.bodyRadius = radius;
    body.legRadius = radius;
    return body;
}

TEST(KRFoliagePushField, ABodyFollowsAtABoundedSpeedAndJumpsAcrossALargeGap)
{
    KRFoliagePushField field;
    field.beginFrame(0.0, glm::vec3(0.0f));
    field.add(7, bodyAt(0, 0));
    field.beginFrame(1.0 / 60.0, glm::vec3(0.0f));
    field.add(7, bodyAt(10, 0));
    ASSERT_EQ(field.pushers().size(), 1u);
    EXPECT_NEAR(field.pushers()[0].x, 320.0f / 60.0f, 1e-3f) << "320 units a second";
    EXPECT_NEAR(field.pushers()[0].headingX, 1.0f, 1e-5f) << "its travel gives the heading";
    EXPECT_GT(field.pushers()[0].moving, 0.0f);
    field.beginFrame(2.0 / 60.0, glm::vec3(0.0f));
    field.add(7, bodyAt(100, 0));
    EXPECT_FLOAT_EQ(field.pushers()[0].x, 100.0f) << "more than 64 units away: no smoothing";

    field.beginFrame(3.0 / 60.0, glm::vec3(0.0f));
    field.add(8, bodyAt(0, 0, 0.0f));
    field.add(9, bodyAt(std::numeric_limits<float>::quiet_NaN(), 0));
    EXPECT_TRUE(field.pushers().empty()) << "no radius, or a position that is not finite";
}

TEST(KRFoliagePushField, AStillBodyLaysNoWakeAndSlowsByAQuarterOfTheRestEachAdd)
{
    KRFoliagePushField field;
    field.beginFrame(0.0, glm::vec3(0.0f));
    field.add(1, bodyAt(0, 0));
    field.beginFrame(0.1, glm::vec3(0.0f));
    field.add(1, bodyAt(10, 0));
    const std::size_t wake = field.wake().size();
    float moving = field.track(1)->moving;
    for (int frame = 2; frame < 5; ++frame) {
        field.beginFrame(0.1 * frame, glm::vec3(0.0f));
        field.add(1, bodyAt(10, 0));
        EXPECT_NEAR(field.track(1)->moving, moving * 0.75f, 1e-6f);
        moving = field.track(1)->moving;
    }
    EXPECT_EQ(field.wake().size(), wake);
    field.beginFrame(5.0, glm::vec3(0.0f));
    EXPECT_TRUE(field.wake().empty()) << "samples older than 3 s go";
    field.beginFrame(10.0, glm::vec3(0.0f));
    EXPECT_EQ(field.track(1), nullptr) << "a track unseen for 4 s goes";
}

TEST(KRFoliagePushField, ProgramsGetTheNearestLiveBodiesBeforeTheWakeOnceAFrame)
{
    krtest::RecordingProgram program;
    KRFoliagePushField field;
    field.beginFrame(0.0, glm::vec3(0.0f));
    field.add(100, bodyAt(500, 0));   // lays a wake sample at 500
    field.beginFrame(3.0, glm::vec3(0.0f));
    for (int i = 0; i < 30; ++i) field.add(static_cast<std::uint64_t>(i), bodyAt(static_cast<float>(30 - i), 0));
    field.applyToShader(program);
    field.applyToShader(program);
    EXPECT_EQ(program.count("uPushCount"), 1) << "once a frame";
    EXPECT_EQ(program.last("uPushCount"), std::vector<float>{24.0f});
    const std::vector<float> positions = program.last("uPushPos");
    ASSERT_EQ(positions.size(), 24u * 4);
    EXPECT_FLOAT_EQ(positions[0], 1.0f) << "nearest first";
    EXPECT_FLOAT_EQ(positions[23 * 4], 24.0f) << "the six farthest and the wake left out";
    const std::vector<float> spans = program.last("uPushSpan");
    EXPECT_FLOAT_EQ(spans[3], 0.0f) << "live bodies have age 0";

    field.beginFrame(3.5, glm::vec3(0.0f));
    field.applyToShader(program);
    EXPECT_EQ(program.count("uPushCount"), 2) << "a new frame uploads again";
    EXPECT_EQ(program.last("uPushCount"), std::vector<float>{24.0f}) << "now the wake alone, nearest first";
    EXPECT_FLOAT_EQ(program.last("uPushSpan")[3], 0.5f);

    krtest::RecordingProgram other;
    KRFoliagePushField lone;
    lone.beginFrame(0.0, glm::vec3(0.0f));
    lone.add(1, bodyAt(50, 0));
    lone.beginFrame(3.0, glm::vec3(0.0f));
    lone.applyToShader(other);
    EXPECT_EQ(other.last("uPushCount"), std::vector<float>{1.0f}) << "a wake sample at exactly 3 s stays";
    EXPECT_FLOAT_EQ(other.last("uPushSpan")[3], 3.0f);
    EXPECT_FLOAT_EQ(program.last("uPushMaxBend")[0], 1.3962634f);
}

TEST(KRFoliagePushField, TheHunterStandsSixUnitsAheadOfItsFeetOrLiesWhereItFell)
{
    KRFoliagePushField field;
    field.beginFrame(0.0, glm::vec3(0.0f));
    field.addHunter(1, {100, 5, 100}, 30.0f, {0, 0, 2}, false, false);
    ASSERT_EQ(field.pushers().size(), 1u);
    EXPECT_FLOAT_EQ(field.pushers()[0].z, 106.0f);
    EXPECT_FLOAT_EQ(field.pushers()[0].topY, 35.0f);
    EXPECT_FLOAT_EQ(field.pushers()[0].bodyRadius, 10.0f);
    EXPECT_FALSE(field.pushers()[0].lying);
    field.addHunter(2, {200, 5, 200}, 30.0f, {0, 0, 1}, false, true);
    EXPECT_TRUE(field.pushers()[1].lying) << "deep in water";
    field.addHunter(3, {300, 5, 300}, 30.0f, {0, 0, 1}, true, false);
    EXPECT_FLOAT_EQ(field.pushers()[2].z, 300.0f);
    EXPECT_FLOAT_EQ(field.pushers()[2].bodyRadius, 13.0f);
}

} // namespace foliage_push_field_test
