// The possessed swimmer driven as the playable creature drives it, in the steering lake: a deep
// half 80 units deep (columns 60 … 79) and a shallow half 8 deep (80 … 99), dry ground around.
#include "LocomotionDriver.h"
#include "ai/KRSwimLocomotion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::HeldKeys;
using krtest::LocomotionDriver;
using locomotion::KRSwimLocomotion;
using WaterState = KRSwimLocomotion::WaterState;

constexpr float kSwimTile = krtest::kSteeringTile;
constexpr float kSwimLakeSurface = 160.0f;
constexpr float kSwimDeepBed = 80.0f;
constexpr float kSwimShallowBed = 152.0f;
constexpr float kSwimCruise = 1.6f;
constexpr float kSwimSprint = 5.0f;

SwimTuning swimmerTuning()
{
    SwimTuning tuning;
    tuning.cruiseSpeed = kSwimCruise;
    tuning.sprintSpeed = kSwimSprint;
    tuning.swimAnimation = "SWIM";
    tuning.runAnimation = "RUN";
    tuning.restAnimation = "REST";
    tuning.deathAnimation = "DIE";
    return tuning;
}

glm::vec3 swimTileCentre(float tileX, float tileZ)
{
    return {tileX * kSwimTile + 8.0f, 0.0f, tileZ * kSwimTile + 8.0f};
}

HeldKeys swimForward()
{
    HeldKeys keys;
    keys.forward = true;
    return keys;
}

TEST(KRSwimLocomotion, WithoutExtentsItNeeds36UnitsOfWaterAndFitsBetweenBedAndSurface)
{
    KRSwimLocomotion swim(swimmerTuning());
    LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(70, 80));
    driver.possess();
    locomotion::CreatureLocomotionFrame bare;
    EXPECT_FLOAT_EQ(swim.requiredWaterDepth(bare), 36.0f) << "1 of clearance and 17.5 above and below";
    const float lowest = kSwimDeepBed + 17.5f + 1.0f;
    const float highest = kSwimLakeSurface - 17.5f;
    EXPECT_FLOAT_EQ(swim.swimY(), (lowest + highest) / 2.0f);
    EXPECT_FLOAT_EQ(swim.heightOffset(), swim.swimY() - kSwimDeepBed);
    EXPECT_FLOAT_EQ(driver.body.heightOffset, swim.heightOffset()) << "possession sets the body's offset itself";

    KRSwimLocomotion offset(swimmerTuning());
    LocomotionDriver raised(offset, krtest::SteeringTerrain::Lake, swimTileCentre(70, 80));
    raised.swimHeightOffset = -10.0f;
    raised.possess();
    EXPECT_FLOAT_EQ(offset.swimY(), highest - 10.0f) << "the swim height offset counts down from the highest";
}

TEST(KRSwimLocomotion, WaterUnderTheBodySetsStateSpeedShareExposureAndHarm)
{
    struct Case {
        float tileX;
        float extent;   // body top and bottom; 0 lets the swimmer guess from its scale
        WaterState state;
        float depthFactor;
        float harm;
        bool scrapes;
        const char* what;
    };
    const Case cases[] = {
        {70, 0.0f, WaterState::Deep, 1.0f, 0.0f, false, "80 deep"},
        // Too shallow to fit, it lies on its floor 1 above the bed and sticks out of the water.
        {90, 7.5f, WaterState::Shallow, 0.675f, (8.0f / 15.0f - 0.25f) / 0.75f, true, "8 deep, half of the 16 needed"},
        {90, 0.0f, WaterState::Shallow, 0.35f + 0.65f * 8.0f / 36.0f, (28.0f / 35.0f - 0.25f) / 0.75f, true,
         "8 deep, 36 needed"},
        {40, 0.0f, WaterState::Stranded, 0.12f, 1.0f, false, "dry ground"},
    };
    for (const Case& c : cases) {
        KRSwimLocomotion swim(swimmerTuning());
        LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(c.tileX, 80), {0.0f, 0.0f, 1.0f});
        driver.bodyTop = driver.bodyBottom = c.extent;
        driver.possess();
        driver.run(swimForward(), 6.0f);
        EXPECT_EQ(swim.waterState(), c.state) << c.what;
        EXPECT_NEAR(swim.depthFactor(), c.depthFactor, 1e-5f) << c.what;
        EXPECT_NEAR(swim.throttle().speed, c.depthFactor * kSwimCruise, 0.02f) << c.what << ": cruise scaled by depth";
        EXPECT_NEAR(driver.body.currentSpeed, kSwimTile * swim.throttle().speed, 1e-3f) << c.what;
        EXPECT_NEAR(swim.strandedHarm(), c.harm, 0.01f) << c.what;
        EXPECT_EQ(swim.scrapingBed(), c.scrapes) << c.what;
    }
}

TEST(KRSwimLocomotion, StrandedItLiesThirtyPercentOfItsHeightLowerAndTheTerrainTiltsIt)
{
    KRSwimLocomotion swim(swimmerTuning());
    LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(40, 80));
    driver.possess();
    driver.run({}, 3.0f);
    const float ground = driver.groundAt(driver.body.position);
    EXPECT_NEAR(swim.swimY(), ground + 17.5f + 1.0f - 0.3f * 35.0f, 1e-3f);
    EXPECT_FALSE(driver.body.tiltOverridden);
    EXPECT_FLOAT_EQ(driver.body.roll, 0.0f);
}

TEST(KRSwimLocomotion, ABankTooHighAheadStopsItDeadAndAGentleOneLetsItOn)
{
    KRSwimLocomotion swim(swimmerTuning());
    LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(76, 80), {1.0f, 0.0f, 0.0f});
    driver.viewDirection[0] = 1.0f;
    driver.viewDirection[2] = 0.0f;
    driver.possess();
    bool stopped = false;
    driver.run(swimForward(), 5.0f, [&](const krtest::FrameReadings&) {
        stopped = stopped || (swim.throttle().speed == 0.0f && driver.body.currentSpeed == 0.0f);
        return true;
    });
    EXPECT_TRUE(stopped);
    EXPECT_LT(driver.body.position.x, 80.0f * kSwimTile) << "the shallow shelf rises 72 units: it never gets there";

    KRSwimLocomotion back(swimmerTuning());
    LocomotionDriver down(back, krtest::SteeringTerrain::Lake, swimTileCentre(82, 80), {-1.0f, 0.0f, 0.0f});
    down.viewDirection[0] = -1.0f;
    down.viewDirection[2] = 0.0f;
    down.possess();
    down.run(swimForward(), 5.0f);
    EXPECT_LT(down.body.position.x, 80.0f * kSwimTile) << "off the shelf into deep water";
}

TEST(KRSwimLocomotion, BurstsStartOnceWithStaminaPlayTheRunClipAndCoastOnAfter)
{
    KRSwimLocomotion swim(swimmerTuning());
    LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(70, 70));
    driver.possess();
    HeldKeys sprint = swimForward();
    sprint.sprint = true;
    sprint.canSprint = false;
    int bursts = 0;
    driver.run(sprint, 1.0f, [&](const krtest::FrameReadings& r) {
        bursts += r.burstStarted ? 1 : 0;
        return true;
    });
    EXPECT_EQ(bursts, 0) << "refused without stamina";

    sprint.canSprint = true;
    const krtest::FrameReadings first = driver.frame(sprint);
    EXPECT_TRUE(first.burstStarted);
    EXPECT_EQ(first.clip, "RUN");
    EXPECT_TRUE(first.spendsStamina);
    EXPECT_EQ(first.kind, locomotion::Kind::Swim);
    driver.run(sprint, 4.0f, [&](const krtest::FrameReadings& r) {
        bursts += r.burstStarted ? 1 : 0;
        return true;
    });
    EXPECT_EQ(bursts, 0) << "one burst while the key stays down";
    EXPECT_FALSE(swim.throttle().bursting);
    EXPECT_GT(swim.throttle().speed, 0.9f * kSwimSprint) << "the burst's speed is carried on";
    EXPECT_EQ(driver.frame(swimForward()).clip, "SWIM");
    driver.run({}, 8.0f);
    EXPECT_EQ(driver.frame({}).clip, "REST");
}

TEST(KRSwimLocomotion, TurnKeysTheCameraOrNothingSetTheFacingItTurnsToward)
{
    struct Case {
        HeldKeys keys;
        glm::vec3 facing;
        const char* what;
    };
    HeldKeys right = swimForward();
    right.turnRight = true;
    HeldKeys left;
    left.turnLeft = true;
    HeldKeys held = swimForward();
    held.steeringHeld = true;
    const float along = 0.2f / std::sqrt(1.04f), across = 1.0f / std::sqrt(1.04f);
    const Case cases[] = {
        {right, {-across, 0.0f, along}, "turn key: a fifth of the heading plus the side"},
        {left, {across, 0.0f, along}, "the other side, also standing still"},
        {swimForward(), {0.6f, 0.0f, 0.8f}, "moving: toward the camera's horizontal direction"},
        {HeldKeys{}, {0.0f, 0.0f, 1.0f}, "idle: keeps its heading"},
        {held, {0.0f, 0.0f, -1.0f}, "the avatar holds the facing: left alone"},
    };
    for (const Case& c : cases) {
        KRSwimLocomotion swim(swimmerTuning());
        LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(70, 70));
        driver.viewDirection[0] = 0.3f;
        driver.viewDirection[1] = -0.9f;
        driver.viewDirection[2] = 0.4f;
        driver.body.targetFacing = {0.0f, 0.0f, -1.0f};
        driver.possess();
        driver.frame(c.keys);
        EXPECT_NEAR(driver.body.targetFacing.x, c.facing.x, 1e-5f) << c.what;
        EXPECT_NEAR(driver.body.targetFacing.y, c.facing.y, 1e-5f) << c.what;
        EXPECT_NEAR(driver.body.targetFacing.z, c.facing.z, 1e-5f) << c.what;
    }
}

TEST(KRSwimLocomotion, ClimbAndTurnTiltTheBodyWithinItsLimits)
{
    KRSwimLocomotion swim(swimmerTuning());
    LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(70, 70));
    driver.possess();
    HeldKeys up = swimForward();
    up.ascend = true;
    up.bend = -1.0f;
    driver.run(up, 0.5f);
    EXPECT_GT(swim.bodyPitch(), 0.0f);
    EXPECT_LE(swim.bodyPitch(), 0.38f);
    EXPECT_FLOAT_EQ(swim.bodyRoll(), 0.25f) << "roll −2.2 × bend, held to 0.25";
    EXPECT_TRUE(driver.body.tiltOverridden);
    EXPECT_FLOAT_EQ(driver.body.pitch, swim.bodyPitch());
    driver.run(up, 6.0f);
    EXPECT_NEAR(swim.swimY(), kSwimLakeSurface - 17.5f, 1e-3f) << "climbing stops under the surface";
}

TEST(KRSwimLocomotion, ADyingSwimmerSinksToTheBedAndNoLongerHurts)
{
    KRSwimLocomotion swim(swimmerTuning());
    LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(90, 80));
    driver.possess();
    driver.run(swimForward(), 1.0f);
    ASSERT_GT(swim.strandedHarm(), 0.0f);
    driver.beginDeath();
    EXPECT_FLOAT_EQ(swim.strandedHarm(), 0.0f);
    EXPECT_FALSE(swim.scrapingBed());
    float previous = swim.swimY();
    int frames = 0;
    while (driver.deathFrame() && frames < 600) {
        EXPECT_LE(previous - swim.swimY(), 14.0f * LocomotionDriver::kDt + 1e-4f) << "sinks at most 14 a second";
        previous = swim.swimY();
        ++frames;
    }
    EXPECT_LT(frames, 600);
    EXPECT_FLOAT_EQ(swim.swimY(), kSwimShallowBed + 17.5f);
    EXPECT_FLOAT_EQ(driver.body.heightOffset, 17.5f);
    EXPECT_EQ(driver.lastDeathClip, "DIE");
}

TEST(KRSwimLocomotion, ReleaseHandsHeightAndTiltBack)
{
    KRSwimLocomotion swim(swimmerTuning());
    LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, swimTileCentre(70, 70));
    driver.possess();
    HeldKeys up = swimForward();
    up.ascend = true;
    driver.run(up, 1.0f);
    driver.release();
    EXPECT_FLOAT_EQ(swim.heightOffset(), 0.0f);
    EXPECT_FLOAT_EQ(driver.body.heightOffset, 0.0f);
    EXPECT_FALSE(driver.body.tiltOverridden);
    driver.frame(swimForward());
    EXPECT_GT(swim.heightOffset(), 0.0f) << "the next update possesses it again";
}

} // namespace
