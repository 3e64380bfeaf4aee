// The fire and blood marks on world objects: what is ignored, what merges into a live mark and
// what stays apart, where a new mark goes once the list is full, and which marks a selection
// returns.
#include "world/KRObjectCharField.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(KRObjectCharField, EmptyMarksAreIgnoredAndCloseMarksOfTheSameKindMerge)
{
    KRObjectCharField field;
    field.add({0, 0, 0}, 0.0f, 1.0, 10.0f, 0.0f, false);
    field.add({0, 0, 0}, 1.0f, 1.0, 0.0f, 0.0f, false);
    field.addBlood({0, 0, 0}, 0.0f, {1, 0, 0}, 0.0f, 1.0, 10.0f, false);
    EXPECT_TRUE(field.spots().empty());

    field.add({0, 0, 0}, 2.0f, 1.0, 10.0f, 3.0f, false);
    field.add({0.5f, 0, 0}, 3.0f, 2.0, 5.0f, 1.0f, false);   // within half the larger radius: merges
    ASSERT_EQ(field.spots().size(), 1u);
    const KRObjectCharField::Spot& first = field.spots()[0];
    EXPECT_EQ(first.centre, glm::vec3(0.0f)) << "the centre stays";
    EXPECT_EQ(first.radius, 3.0f);
    EXPECT_EQ(first.time, 2.0);
    EXPECT_EQ(first.life, 10.0f);
    EXPECT_EQ(first.ember, 1.0f) << "the new ember";

    field.add({0.5f, 0, 0}, 3.0f, 2.0, 5.0f, 1.0f, true);                        // leaves only: apart
    field.addBlood({0.5f, 0, 0}, 3.0f, {1, 0, 0}, 2.0f, 2.0, 5.0f, false);       // blood: apart
    field.addBlood({0.6f, 0, 0}, 1.0f, {0, 0, 1}, 6.0f, 3.0, 4.0f, false);       // merges into the blood mark
    field.add({0, 0, 0}, 2.0f, 20.0, 10.0f, 0.0f, false);                        // the first has expired: new
    ASSERT_EQ(field.spots().size(), 3u) << "the expired first mark was overwritten";
    const KRObjectCharField::Spot& blood = field.spots()[2];
    EXPECT_EQ(blood.tint, glm::vec3(0.5f, 0.0f, 0.5f)) << "halfway between the tints";
    EXPECT_EQ(blood.run, 6.0f);
    EXPECT_EQ(field.spots()[0].time, 20.0);
}

TEST(KRObjectCharField, AFullListReplacesMarksInTurn)
{
    KRObjectCharField field;
    for (int i = 0; i < 256; ++i) field.add({10.0f * i, 0, 0}, 1.0f, 0.0, 100.0f, 0.0f, false);
    field.add({-10, 0, 0}, 1.0f, 1.0, 100.0f, 0.0f, false);
    field.add({-20, 0, 0}, 1.0f, 1.0, 100.0f, 0.0f, false);
    ASSERT_EQ(field.spots().size(), 256u);
    EXPECT_EQ(field.spots()[0].centre.x, -10.0f);
    EXPECT_EQ(field.spots()[1].centre.x, -20.0f);
    EXPECT_EQ(field.spots()[2].centre.x, 20.0f);
}

TEST(KRObjectCharField, SelectionsKeepTheNearestLiveMarksOfTheirKind)
{
    KRObjectCharField field;
    field.add({30, 0, 0}, 1.0f, 5.0, 10.0f, 2.0f, true);
    field.add({10, 0, 0}, 1.0f, 5.0, 10.0f, 0.0f, false);
    field.add({20, 0, 0}, 1.0f, 9.0, 10.0f, 0.0f, false);    // made after the selection time
    field.add({5, 0, 0}, 1.0f, 0.0, 2.0f, 0.0f, false);      // expired
    field.addBlood({1, 0, 0}, 1.0f, {1, 0, 0}, 3.0f, 5.0, 10.0f, false);
    std::array<glm::vec4, 4> spots{}, states{}, tints{};

    EXPECT_EQ(field.select({0, 0, 0}, 6.0, spots.data(), states.data(), 0), 0);
    ASSERT_EQ(field.select({0, 0, 0}, 6.0, spots.data(), states.data(), 4), 2);
    EXPECT_EQ(spots[0], glm::vec4(10, 0, 0, 1));
    EXPECT_EQ(spots[1], glm::vec4(30, 0, 0, 1));
    EXPECT_EQ(states[1], glm::vec4(1.0f, 10.0f, 2.0f, 1.0f)) << "age, life, ember, leaves only";
    ASSERT_EQ(field.select({0, 0, 0}, 6.0, spots.data(), states.data(), 1), 1);
    EXPECT_EQ(spots[0].x, 10.0f);
    ASSERT_EQ(field.selectBlood({0, 0, 0}, 6.0, spots.data(), states.data(), tints.data(), 4), 1);
    EXPECT_EQ(states[0], glm::vec4(1.0f, 10.0f, 3.0f, 0.0f)) << "age, life, run, leaves only";
    EXPECT_EQ(tints[0], glm::vec4(1, 0, 0, 1));
}

} // namespace
