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

TEST(KRFoliagePushField, ALongCreatureIsSeveralPushersSpreadAlongItsLength)
{
    struct Case {
        float length;                // with a body radius of 10: a diameter of 20
        std::size_t pushers;
        float firstOffset;           // of sample 0 along the heading (+x)
    };
    for (const Case& c : {Case{50.0f, 3, -15.0f}, Case{200.0f, 4, -90.0f}, Case{20.0f, 1, 0.0f}}) {
        KRFoliagePushField field;
        field.beginFrame(1.0, glm::vec3(0.0f));
        KRFoliagePushField::Creature creature;
        creature.id = 7;
        creature.position = {500.0f, 3.0f, 500.0f};
        creature.boundsMin = creature.position - glm::vec3(c.length / 2, 0.0f, 6.0f);
        creature.boundsMax = creature.position + glm::vec3(c.length / 2, 30.0f, 6.0f);
        creature.bodyRadius = 10.0f;
        creature.weight = 3.0f;
        creature.look = {1.0f, 0.0f};
        field.addClassicAI(creature);
        ASSERT_EQ(field.pushers().size(), c.pushers) << c.length;
        const KRFoliagePusher& first = field.pushers().front();
        EXPECT_FLOAT_EQ(first.x, 500.0f + c.firstOffset) << c.length;
        EXPECT_EQ(first.id, 28u);
        EXPECT_FLOAT_EQ(first.legRadius, 4.5f);
        EXPECT_FLOAT_EQ(first.bellyY, 3.0f + 9.0f);
        EXPECT_FLOAT_EQ(first.topY, 33.0f);
        EXPECT_TRUE(first.creature);
        EXPECT_EQ(first.weight, 3.0f);
        for (std::size_t i = 0; i < c.pushers; ++i) EXPECT_NE(field.track(28 + i), nullptr) << "key id × 4 + " << i;
    }
}

TEST(KRFoliagePushField, AnAirborneCreatureIsLeftOutAndALyingOneSpreadsFlat)
{
    KRFoliagePushField field;
    field.beginFrame(1.0, glm::vec3(0.0f));
    KRFoliagePushField::Creature creature;
    creature.position = {0.0f, 10.0f, 0.0f};
    creature.boundsMin = {-5.0f, 10.0f, -5.0f};
    creature.boundsMax = {5.0f, 18.0f, 5.0f};
    creature.groundContact = false;
    field.addClassicAI(creature);
    EXPECT_TRUE(field.pushers().empty());
    creature.lying = true;
    field.addClassicAI(creature);
    ASSERT_EQ(field.pushers().size(), 1u);
    const float radius = 10.0f * 0.5f * 0.85f;   // from the box without a configured radius
    EXPECT_FLOAT_EQ(field.pushers()[0].bodyRadius, 1.3f * radius);
    EXPECT_FLOAT_EQ(field.pushers()[0].topY, 10.0f + 1.3f * radius);
    EXPECT_TRUE(field.pushers()[0].lying);
}

TEST(KRFoliagePushField, RemoteBodiesAreHunterColumnsOrCreatureShapes)
{
    KRFoliagePushField field;
    field.beginFrame(1.0, glm::vec3(0.0f));
    KRFoliagePushField::RemoteBody hunter;
    hunter.feet = {10.0f, 2.0f, 10.0f};
    hunter.scale = 1.5f;
    field.addRemoteBody(3 * 4 + 2, hunter);
    KRFoliagePushField::RemoteBody beast;
    beast.feet = {50.0f, 2.0f, 50.0f};
    beast.scale = 32.0f;   // twice model size
    beast.hunterShaped = false;
    beast.weight = 4.0f;
    beast.local = true;
    field.addRemoteBody(1, beast);
    ASSERT_EQ(field.pushers().size(), 2u);
    const KRFoliagePusher& column = field.pushers()[0];
    EXPECT_FLOAT_EQ(column.bodyRadius, 15.0f);
    EXPECT_FLOAT_EQ(column.topY, 2.0f + 24.0f);
    EXPECT_EQ(column.bellyY, column.groundY);
    EXPECT_EQ(column.weight, 1.0f);
    EXPECT_EQ(column.id, 14u);
    const KRFoliagePusher& shape = field.pushers()[1];
    EXPECT_FLOAT_EQ(shape.bodyRadius, 2.0f * 120.0f * 0.5f);
    EXPECT_FLOAT_EQ(shape.legRadius, 0.45f * 120.0f);
    EXPECT_FLOAT_EQ(shape.bellyY, 2.0f + 2.0f * (100.0f - 80.0f));
    EXPECT_FLOAT_EQ(shape.topY, 2.0f + 2.0f * 180.0f);
    EXPECT_EQ(shape.weight, 4.0f);
    EXPECT_TRUE(shape.creature);
    EXPECT_TRUE(shape.local);
}

} // namespace foliage_push_field_test
