#include "ai/DeathBodyPlacement.h"
#include "physics/DeathBodyState.h"
#include "support/CreatureMapRig.h"
#include "legacy/assets/V2CarFile.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

constexpr float kPlacementPi = 3.1415927f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

} // namespace

TEST(DeathBodyPlacement, RulesPlaceAndTurnTheBody)
{
    const KillerFrame frame{{100.0f, 5.0f, 200.0f}, {104.0f, 7.0f, 197.0f}};
    struct Case {
        const char* what;
        DeathBodyRule rule;
        float yaw;
        glm::vec3 base, offset, facing;
        float angle;
    };
    // At yaw 0 the forward axis is (-1, 0, 0) and the side axis (0, 0, 1).
    const Case cases[] = {
        {"plain offsets, no head", {2.0f, 1.0f, 3.0f}, 0.0f, {0, 0, 0}, {-2, 1, 3}, {0, 0, 1}, 0.0f},
        {"head not used: pull ignored", {0, 0, 0, 0.5f}, 0.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0.0f},
        {"useHead with no pull", {0, 0, 0, 0.0f, false, 0.0f, true}, 0.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0.0f},
        {"head pull halfway", {1, 0, 0, 0.5f, false, 0.0f, true}, 0.0f, {2, 1, -1.5f}, {1, 1, -1.5f}, {0, 0, 1}, 0.0f},
        {"turned around", {0, 0, 0, 0, true}, 0.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, kPlacementPi},
        {"yaw offset 90", {0, 0, 0, 0, false, 90.0f}, 0.0f, {0, 0, 0}, {0, 0, 0}, {-1, 0, 0}, -kPlacementPi / 2},
        {"welded: turned, yaw offset ignored", {0, 2, 0, 0, false, 45.0f, true, true, 1.0f}, 0.0f,
         {4, 0, -4}, {4, 2, -4}, {0, 0, -1}, kPlacementPi},
        {"welded at yaw 90", {0, 0, 0, 0, false, 0.0f, true, true, 2.0f}, kPlacementPi / 2, {2, 0, -3}, {2, 0, -3}, {-1, 0, 0}, kPlacementPi},
        {"killer turned 90 with offsets", {2, 0, 1}, kPlacementPi / 2, {0, 0, 0}, {1, 0, 2}, {1, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        const DeathBodyPlacement p = computeDeathBodyPlacement(frame, c.rule, c.yaw);
        expectNear(p.base, c.base, c.what);
        expectNear(p.offset, c.offset, c.what);
        expectNear(p.facing, c.facing, c.what);
        EXPECT_NEAR(p.angle, c.angle, 1e-5f) << c.what;
    }
}

TEST(DeathBodyPlacement, AWeldedBodyTurnsHalfRoundWithTheKillerAndMirrorsOffsets)
{
    const glm::mat4 killer = glm::rotate(glm::translate(glm::mat4(1.0f), {10, 2, 30}), 0.3f, glm::vec3(0, 1, 0));
    DeathBodyRule weld;
    weld.useHead = weld.weld = true;
    const DeathBodyPlacement held = computeDeathBodyPlacement({{10, 2, 30}, {12, 3, 30}}, weld, 0.3f);
    const glm::mat4 m = weldedBodyMatrix(killer, held);
    const glm::mat4 halfTurn = glm::rotate(killer, kPlacementPi, glm::vec3(0, 1, 0));
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(m[column][row], halfTurn[column][row], 1e-5f);
    expectNear(glm::vec3(m[3]), glm::vec3(killer[3]) + held.offset, "translation in world space");

    DeathBodyRule turned;
    turned.yawOffsetDegrees = 30.0f;
    const DeathBodyPlacement aside = computeDeathBodyPlacement({}, turned, 0.0f);
    const glm::mat4 n = weldedBodyMatrix(glm::mat4(1.0f), aside);
    const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), aside.angle, glm::vec3(0, 1, 0));
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(n[column][row], expected[column][row], 1e-5f);

    expectNear(offsetAlongFacing({1, 2, 3}, held), {-1, 2, -3}, "turned around");
    expectNear(offsetAlongFacing({1, 2, 3}, DeathBodyPlacement{}), {1, 2, 3}, "facing the killer's way");
}

TEST(DeathBodyPlacement, VictimLiesDownOnlyOnTheLyingClip)
{
    struct Case {
        bool trample;
        const char* clip;
        const char* lying;
        bool lies;
    };
    const Case cases[] = {
        {false, "Hr_dead1", "Hr_dead1", true}, {false, "HR_DEAD1", "hr_dead1", true},
        {true, "Hr_dead1", "Hr_dead1", false}, {false, "", "", false},
        {false, "Hr_dead1", "Hr_dead12", false}, {false, "Hr_dead1", "Hr_dead2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(victimLiesDown(c.trample, c.clip, c.lying), c.lies) << c.clip << " / " << c.lying << " " << c.trample;
}

TEST(DeathBodyPlacement, TheLyingChestIsMeasuredOnTheClipsLastFrame)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    krtest::LegacyCarWriter writer;
    writer.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2).texture(1);
    // The body stands in the first frame and lies stretched from z -4 to 12 in the last: -8 to 24
    // model units (the file holds 16 times the position, the clip 8 times the model unit).
    writer.animation("Hr_dead1", 10, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, -4}, {1, 0, 12}, {0, 0, 0}}});
    testing::internal::CaptureStdout();
    const V2CarFile model(writer.writeTo(folder / "BODY.CAR").string());
    testing::internal::GetCapturedStdout();

    const float expected = (24.0f - 0.25f * 32.0f) * 0.0625f * 2.0f;
    EXPECT_NEAR(lyingChestAhead(&model, "Hr_dead1", 2.0f), expected, 1e-3f);
    EXPECT_EQ(lyingChestAhead(&model, "Hr_dead2", 2.0f), 0.0f);
    EXPECT_EQ(lyingChestAhead(nullptr, "Hr_dead1", 2.0f), 0.0f);
}

TEST(DeathBodyPlacement, ALocalDeathBodyUsesItsKillersEatingHeadOnlyWhenPulledOrWelded)
{
    krtest::CreatureMapRig rig;
    const auto killer = rig.creature(krtest::CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 20, 20);
    const glm::vec3 head = killer->getEatAnimHeadPosition();
    ASSERT_GT(glm::length(head - killer->position), 0.1f) << "the test creature reaches out to eat";
    DeathBodyState pulled;
    pulled.useHead = true;
    pulled.headPull = 0.5f;
    expectNear(computeDeathBodyPlacement(*killer, pulled, killer->alpha).base, (head - killer->position) * 0.5f, "pulled");
    DeathBodyState welded;
    welded.useHead = welded.weld = true;
    const DeathBodyPlacement hanging = computeDeathBodyPlacement(*killer, welded, 0.0f);
    expectNear(hanging.base, {head.x - killer->position.x, 0.0f, head.z - killer->position.z}, "welded");
    DeathBodyState unused;
    unused.headPull = 0.5f;
    expectNear(computeDeathBodyPlacement(*killer, unused, 0.0f).base, glm::vec3(0.0f), "head not used");
}
