#include "physics/KRHunterRagdoll.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace {

using Ragdoll = KRHunterRagdoll;

TEST(KRHunterRagdollTuning, MassFromHeightScalesTheHunterByTheCubeOfItsHeight)
{
    struct Case {
        float height, mass;
    };
    for (const Case c : {Case{14.5f, 80.0f}, Case{0.0f, 0.01f}, Case{29.0f, 640.0f}, Case{-3.0f, 0.01f}}) {
        EXPECT_NEAR(Ragdoll::Tuning::massFromHeight(c.height), c.mass, 1e-4f) << c.height;
    }
}

TEST(KRHunterRagdollTuning, ForCreatureLoosensLightBodiesAndStiffensHeavyOnes)
{
    const Ragdoll::Tuning hunterSized = Ragdoll::Tuning::forCreature(80.0f, 14.5f);
    const float l = 1.0f / 4.6f;
    EXPECT_NEAR(hunterSized.jointSwing, 0.5f - 0.3f * l, 1e-5f);
    EXPECT_NEAR(hunterSized.jointSwing, 0.435f, 1e-3f);
    EXPECT_FLOAT_EQ(hunterSized.friction, 0.8f);        // h = 0 up to the reference mass
    EXPECT_FLOAT_EQ(hunterSized.shotImpulse, 5.0f);     // c = 1
    EXPECT_FLOAT_EQ(hunterSized.restitution, 0.0f);
    EXPECT_TRUE(hunterSized.useHulls && hunterSized.creaturePlan);
    EXPECT_FLOAT_EQ(hunterSized.groundRadius, 58.0f);   // 4 × the size, at least 56
    EXPECT_FLOAT_EQ(hunterSized.slideDistance, 4.0f);
    EXPECT_NEAR(hunterSized.earlyPeriod, 14.5 / 5.0 + 12.0, 1e-9);

    const Ragdoll::Tuning giant = Ragdoll::Tuning::forCreature(8000.0f, 100.0f);
    EXPECT_NEAR(giant.jointSwing, 0.2f, 1e-5f);         // l = 1
    EXPECT_NEAR(giant.friction, 0.95f, 1e-5f);          // h = 1 from 8000
    EXPECT_NEAR(giant.shotImpulse, 0.5f, 1e-5f);        // c = sqrt(80 / 8000)
    EXPECT_FLOAT_EQ(giant.groundRadius, 400.0f);
    EXPECT_FLOAT_EQ(giant.groundSpacing, 12.5f);
    EXPECT_FLOAT_EQ(giant.maxRadius, 30.0f);
    EXPECT_FLOAT_EQ(giant.footAngularDamping, 0.97f);

    const Ragdoll::Tuning weightless = Ragdoll::Tuning::forCreature(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(weightless.mass, 1.0f);
    EXPECT_FLOAT_EQ(weightless.shotImpulse, 15.0f);     // c capped at 3
}

TEST(KRHunterRagdollHit, BitesPushAwayFromTheStrikerWithClampedStrength)
{
    struct Case {
        glm::vec3 striker, victim;
        float damage;
        glm::vec3 direction;
        float strength;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 0.0f, {1, 0.25f, 0}, 60.0f},
        {{5, 20, 5}, {5, 0, 5}, 100.0f, {0, 0.25f, 1}, 150.0f},   // straight above: along +Z
        {{0, 0, 10}, {0, 0, 0}, 30.0f, {0, 0.25f, -1}, 94.0f},
    };
    const KRBlowSpec blow{2.0f, 1.0f, 30.0f, 0.1f, 0.5f, 0.5f, 3.0f};
    for (const Case& c : cases) {
        const Ragdoll::Hit hit = Ragdoll::Hit::bite(c.striker, c.victim, c.damage, {1, 2, 3}, blow);
        EXPECT_NEAR(glm::distance(hit.direction, c.direction), 0.0f, 1e-5f) << c.damage;
        EXPECT_FLOAT_EQ(hit.strength, c.strength);
        EXPECT_EQ(hit.point, c.victim + glm::vec3(0, 9, 0));
        EXPECT_EQ(hit.strikerVelocity, glm::vec3(1, 2, 3));
        EXPECT_EQ(hit.blow, blow);
        EXPECT_EQ(hit.face, -1);
        EXPECT_EQ(hit.seed, 0u);
        EXPECT_EQ(hit.velocity, glm::vec3(0.0f));
    }
}

TEST(KRHunterRagdollHit, ACollapseFallsForwardAndDown)
{
    const Ragdoll::Hit hit = Ragdoll::Hit::collapse({1, 2, 3}, {0, 0, 0});
    EXPECT_NEAR(glm::distance(hit.direction, glm::normalize(glm::vec3(0, -0.85f, 0.5f))), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(hit.strength, 25.0f);
    EXPECT_EQ(hit.point, glm::vec3(1, 11, 3));
    EXPECT_EQ(hit.blow, KRBlowSpec{});
}

TEST(KRHunterRagdoll, AnchorsHoldOncePerGripTakeTheHoldSpecAndEndWithTheWorld)
{
    Ragdoll ragdoll(Ragdoll::Tuning{});
    const KRVictimHoldSpec carry{30.0f, 420.0f, 0.04f, 1.0f, 0.35f, 0.88f, 1.0f};
    ASSERT_TRUE(ragdoll.anchorTo(Ragdoll::AnchorPart::Neck, {1, 2, 3}, &carry));
    EXPECT_FALSE(ragdoll.anchorTo(Ragdoll::AnchorPart::Feet, {0, 0, 0}, nullptr));   // already held
    EXPECT_FLOAT_EQ(ragdoll.getTuning().holdMaxSpeed, 420.0f);
    EXPECT_FLOAT_EQ(ragdoll.getTuning().releaseCarry, 1.0f);

    ragdoll.moveAnchor({11, 2, 3}, 0.0f);   // dt 0 counts as a millisecond
    EXPECT_NEAR(ragdoll.getAnchorTarget().x, 1.0f + 10.0f * (1.0f - std::exp(-0.001f / 0.04f)), 1e-4f);

    ragdoll.releaseAnchor();
    EXPECT_FALSE(ragdoll.isHeld());
    ragdoll.removeFromWorld();
    EXPECT_FALSE(ragdoll.isLive());
    EXPECT_FALSE(ragdoll.anchorTo(Ragdoll::AnchorPart::Torso, {0, 0, 0}, nullptr));
}

} // namespace
