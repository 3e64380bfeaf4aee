// The trunk flex field over a small map of trees: heavy bodies lean the trees they touch (light
// ones never), the first contact strikes once and again only a second after the last, a lean
// never passes its limit, a long pause advances at most 24 steps, and at most the 16 leaning trees
// nearest the viewer reach a program.
#include "TerrainMapFixture.h"

#include "legacy/KRSimpleGeometry.h"
#include "world/KRFoliagePushField.h"
#include "world/KRTrunkFlexField.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace trunk_flex_field_test {

using krtest::LegacyMapWriter;
using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;
using Tree = KRTrunkFlexSpring::Tree;

struct KRTrunkFlexFieldTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    KRFoliagePushField push;
    KRTrunkFlexField flex;
    std::vector<KRTrunkFlexField::Strike> strikes;
    double now = 10.0;

    // Trees (a yielding model 96 units tall, radius 32 model units) at the cells given.
    void plant(const std::vector<std::pair<int, int>>& cells)
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        LegacyRscWriter rsc(0);
        rsc.texture(1).model(LegacyRscModelWriter::block({64, 1536, 64}, 1));
        testing::internal::CaptureStdout();
        fixture.loadResources(rsc);
        LegacyMapWriter writer(KRMapType::Small);
        for (const auto& [x, z] : cells) writer.object(x, z, 0);
        auto map = fixture.load(writer);
        testing::internal::GetCapturedStdout();
        fixture.resources->getWorldModel(0)->yieldOverride = 1;
        flex.rebindMap(map, fixture.resources);
        flex.setPushField(&push);
        flex.setStrikeCallback([this](const KRTrunkFlexField::Strike& strike) { strikes.push_back(strike); });
    }
    ~KRTrunkFlexFieldTest() override
    {
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    glm::vec3 anchor(int x, int z) const { return flex.map()->getObjectAnchor(x, z); }

    // One frame with a body of the weight beside the tree's anchor (offset along x), then a step.
    void frame(float weight, const glm::vec3& at, float dt = 1.0f / 60.0f)
    {
        now += dt;
        push.beginFrame(now, at);
        KRFoliagePusher body;
        body.x = at.x;
        body.z = at.z;
        body.groundY = body.bellyY = at.y;
        body.topY = at.y + 40.0f;
        body.bodyRadius = body.legRadius = 10.0f;
        body.weight = weight;
        push.add(1, body);
        flex.step(now);
    }
};

TEST_F(KRTrunkFlexFieldTest, AHeavyBodyLeansTheTreeItTouchesAndALightOneNever)
{
    plant({{20, 20}});
    const glm::vec3 tree = anchor(20, 20);
    for (int i = 0; i < 30; ++i) frame(2.4f, tree - glm::vec3(8, 0, 0));
    EXPECT_TRUE(flex.trees().empty()) << "lighter than 2.5";
    EXPECT_TRUE(strikes.empty());
    for (int i = 0; i < 20; ++i) frame(6.0f, tree - glm::vec3(8, 0, 0));
    ASSERT_EQ(flex.trees().size(), 1u);
    const Tree& leaning = flex.trees().begin()->second;
    EXPECT_GT(leaning.tilt.x, 0.01f) << "away from the body, toward +x";
    EXPECT_LE(glm::length(leaning.tilt), 1.15f * KRTrunkFlexSpring::leanLimit(leaning) + 1e-6f);
    EXPECT_EQ(strikes.size(), 1u) << "standing against it strikes once";
    EXPECT_FLOAT_EQ(strikes[0].x, tree.x);
    EXPECT_GT(strikes[0].strength, 0.0f);

    // Step away, then back within a second of the strike: none; after more than a second: another.
    for (int i = 0; i < 10; ++i) frame(6.0f, tree - glm::vec3(200, 0, 0));
    for (int i = 0; i < 5; ++i) frame(6.0f, tree - glm::vec3(8, 0, 0));
    EXPECT_EQ(strikes.size(), 1u);
    for (int i = 0; i < 5; ++i) frame(6.0f, tree - glm::vec3(200, 0, 0), 0.5f);
    frame(6.0f, tree - glm::vec3(8, 0, 0));
    EXPECT_EQ(strikes.size(), 2u);
}

TEST_F(KRTrunkFlexFieldTest, ALeanStopsAtItsLimitAndALongPauseAdvancesAtMost24Steps)
{
    Tree tree;
    tree.wood = 1.0f;
    tree.tall = 40.0f;
    const float limit = 1.15f * KRTrunkFlexSpring::leanLimit(tree);
    const std::vector<KRTrunkFlexSpring::Press> shove{{{1.0f, 0.0f}, 10.0f, 50.0f}};
    for (int i = 0; i < 240; ++i) {
        KRTrunkFlexSpring::integrate(tree, shove, 1.0f / 120.0f);
        ASSERT_LE(glm::length(tree.tilt), limit + 1e-6f);
    }
    EXPECT_NEAR(glm::length(tree.tilt), limit, 1e-4f) << "held at the limit";
    EXPECT_LE(tree.velocity.x, 1e-6f) << "no outward swing left at the limit";

    plant({{20, 20}});
    const glm::vec3 at = anchor(20, 20);
    frame(6.0f, at - glm::vec3(8, 0, 0));
    const Tree before = flex.trees().begin()->second;
    frame(6.0f, at - glm::vec3(8, 0, 0), 10.0f);   // ten seconds' pause
    const Tree after = flex.trees().begin()->second;
    // 24 steps of 1/120 s from rest under the press move the tree far less than 1200 would settle it.
    Tree replay = before;
    std::vector<KRTrunkFlexSpring::Press> presses;
    KRTrunkFlexField::Presses gathered;
    flex.gatherPresses(now, gathered);
    presses = gathered.begin()->second;
    for (int i = 0; i < 24; ++i) KRTrunkFlexSpring::integrate(replay, presses, 1.0f / 120.0f);
    EXPECT_NEAR(after.tilt.x, replay.tilt.x, 1e-5f);
}

TEST_F(KRTrunkFlexFieldTest, OfSeventeenLeaningTreesTheFarthestIsNotUploaded)
{
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 17; ++i) cells.emplace_back(10 + 2 * i, 20);   // all within 700 units of the viewer
    plant(cells);
    // A heavy body against each tree for a sixth of a second, the viewer at the first tree.
    const glm::vec3 view = anchor(10, 20);
    push.beginFrame(now, view);
    flex.step(now);   // starts the step clock
    for (int frame = 0; frame < 10; ++frame) {
        now += 1.0 / 60.0;
        push.beginFrame(now, view);
        for (const auto& [x, z] : cells) {
            KRFoliagePusher body;
            const glm::vec3 at = anchor(x, z) - glm::vec3(8, 0, 0);
            body.x = at.x;
            body.z = at.z;
            body.topY = 40.0f;
            body.bodyRadius = body.legRadius = 10.0f;
            body.weight = 6.0f;
            push.add(static_cast<std::uint64_t>(x), body);
        }
        flex.step(now);
    }
    ASSERT_EQ(flex.trees().size(), 17u);
    krtest::RecordingProgram program;
    now += 1.0 / 60.0;
    push.beginFrame(now, view);
    flex.applyToShader(program);
    flex.applyToShader(program);
    EXPECT_EQ(program.count("uFlexCount"), 1) << "once per program and frame";
    EXPECT_EQ(program.last("uFlexCount"), std::vector<float>{16.0f});
    const std::vector<float> flexes = program.last("uFlex");
    ASSERT_EQ(flexes.size(), 16u * 4);
    EXPECT_FLOAT_EQ(flexes[0], view.x) << "nearest first";
    for (std::size_t i = 0; i < 16; ++i) EXPECT_LT(flexes[i * 4], anchor(10 + 2 * 16, 20).x) << "the farthest left out";
}

TEST_F(KRTrunkFlexFieldTest, TheTestModeHoldsNearbyTreesAtItsLeanAndStrikesEachEveryTwoSeconds)
{
    plant({{20, 20}, {22, 20}, {60, 60}});
    const glm::vec3 view = anchor(20, 20);
    const auto still = [&](double dt) {
        now += dt;
        push.beginFrame(now, view);
        flex.step(now);
    };
    still(0.1);
    EXPECT_TRUE(flex.trees().empty()) << "no lean without the test mode";

    KRTrunkFlexField::setTestLean(glm::radians(10.0f));
    still(0.1);
    ASSERT_EQ(flex.trees().size(), 2u) << "the far tree is out of reach";
    for (const auto& [cell, tree] : flex.trees()) {
        EXPECT_NEAR(tree.tilt.x, 0.1745f, 1e-4f);
        EXPECT_EQ(tree.tilt.y, 0.0f);
        EXPECT_TRUE(tree.pressed) << "held, so never settled";
    }
    ASSERT_EQ(strikes.size(), 2u);
    EXPECT_EQ(strikes[0].dirX, 1.0f);
    EXPECT_EQ(strikes[0].strength, 1.0f);
    EXPECT_FLOAT_EQ(strikes[0].y, flex.map()->getInterpolatedGroundHeight(strikes[0].x, strikes[0].z));
    still(1.5);
    EXPECT_EQ(strikes.size(), 2u);
    still(0.6);
    EXPECT_EQ(strikes.size(), 4u) << "again two seconds after the last";

    KRTrunkFlexField::setTestLean(0.0f);
    for (int i = 0; i < 240; ++i) still(1.0 / 60.0);
    EXPECT_TRUE(flex.trees().empty()) << "released, the trees swing back and settle";
}

} // namespace trunk_flex_field_test
