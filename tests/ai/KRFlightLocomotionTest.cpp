// The possessed flyer driven as the playable creature drives it, at 60 frames a second over the
// steering maps: flat ground at 128, a ramp rising 20 a tile from column 100 to a plateau at 928
// from column 140, and a lake whose surface lies at 160 (80 deep in columns 60 … 79, 8 deep in
// 80 … 99).
#include "LocomotionDriver.h"
#include "ai/KRFlightLocomotion.h"
#include "legacy/assets/V2CarFile.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using krtest::HeldKeys;
using krtest::LocomotionDriver;
using krtest::SteeringTerrain;
using locomotion::FlightState;
using locomotion::KRFlightLocomotion;

constexpr float kFlightTile = krtest::kSteeringTile;
constexpr float kFlatGround = krtest::kSteeringGround;
constexpr float kPlateau = 928.0f;
constexpr float kLakeTop = 160.0f;
constexpr float kHalfTurnAngle = std::numbers::pi_v<float>;
// The base speed with the default tuning: 1.8 × 1.5 × 31.25 ÷ 16 tiles per second.
constexpr float kBaseSpeed = 1.8f * 1.5f * 31.25f / 16.0f;

// A model holding every clip the flyer plays, plus clips of odd lengths.
std::shared_ptr<V2CarFile> flyerModel(const krtest::TempDirectory& folder)
{
    krtest::LegacyCarWriter writer;
    writer.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2).texture(1);
    const std::vector<glm::vec3> pose = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    for (const char* clip : {"FLY", "GLIDE", "DIVE", "FALL", "TAKEOFF", "LAND", "WALK", "SWIM", "DIE", "SHAKE"}) {
        writer.animation(clip, 10, {pose, pose});
    }
    writer.animation("STILL", 0, {pose, pose});
    writer.animation("BLINK", 30, {pose});
    writer.animation("PREEN", 10, std::vector<std::vector<glm::vec3>>(20, pose));
    testing::internal::CaptureStdout();
    auto model = std::make_shared<V2CarFile>(writer.writeTo(folder / "FLYER.CAR").string());
    testing::internal::GetCapturedStdout();
    return model;
}

FlightTuning flyerTuning()
{
    FlightTuning tuning;
    tuning.flyAnimation = "FLY";
    tuning.glideAnimation = "GLIDE";
    tuning.diveAnimation = "DIVE";
    tuning.fallAnimation = "FALL";
    tuning.deathAnimation = "DIE";
    tuning.perch.takeoffAnim = "TAKEOFF";
    tuning.perch.landAnim = "LAND";
    tuning.perch.walkAnim = "WALK";
    tuning.perch.swimAnim = "SWIM";
    return tuning;
}

// Cruises 25 above the surface, close enough to land at once.
FlightTuning lowFlyer()
{
    FlightTuning tuning = flyerTuning();
    tuning.altitudeLowerThreshold = 20.0f;
    tuning.altitudeUpperThreshold = 30.0f;
    return tuning;
}

// Cruises 550 above the surface with every climb and dive at full authority.
FlightTuning highFlyer()
{
    FlightTuning tuning = flyerTuning();
    tuning.altitudeLowerThreshold = 100.0f;
    tuning.altitudeUpperThreshold = 1000.0f;
    return tuning;
}

glm::vec3 flightTile(float tileX, float tileZ)
{
    return {tileX * kFlightTile + 8.0f, 0.0f, tileZ * kFlightTile + 8.0f};
}

struct Flyer {
    Flyer(const FlightTuning& tuning, SteeringTerrain terrain, const glm::vec3& start,
          const glm::vec3& facing = {0.0f, 0.0f, 1.0f})
        : flight(tuning, "WALK"), driver(flight, terrain, start, facing)
    {
        driver.body.model = flyerModel(folder);
        driver.possess();
    }
    float surface() const { return driver.surfaceAt(driver.body.position); }
    float ground() const { return driver.groundAt(driver.body.position); }
    // Runs until the flyer is in this state; false when it did not get there in time.
    bool runUntil(const HeldKeys& keys, FlightState state, float seconds = 30.0f)
    {
        bool reached = false;
        driver.run(keys, seconds, [&](const krtest::FrameReadings&) { return !(reached = flight.state() == state); });
        return reached;
    }

    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    KRFlightLocomotion flight;
    LocomotionDriver driver;
};

HeldKeys keysOf(bool forward, bool backward, bool ascend, bool descend)
{
    HeldKeys keys;
    keys.forward = forward;
    keys.backward = backward;
    keys.ascend = ascend;
    keys.descend = descend;
    return keys;
}

TEST(KRFlightLocomotion, EnvelopeAndRateScalesComeFromTheTuning)
{
    struct Case {
        float lower, upper, cruising, ascentRate, descentRate;
        float lowBand, highBand, ceiling, ascentScale, descentScale;
        const char* what;
    };
    const Case cases[] = {
        {112.5f, 175.0f, 253.0f, 6.0f, 16.0f, 112.5f, 175.0f, 2024.0f, 1.0f, 1.0f, "defaults"},
        {175.0f, 112.5f, 253.0f, 3.0f, 32.0f, 112.5f, 175.0f, 2024.0f, 2.0f, 0.5f, "thresholds swapped"},
        {1.0f, 2.0f, 16.0f, 1.0f, 100.0f, 4.0f, 4.0f, 128.0f, 4.0f, 0.25f, "bands under the floor, scales held"},
        {20.0f, 30.0f, 0.0f, 0.0f, -1.0f, 20.0f, 30.0f, 240.0f, 1.0f, 1.0f, "rates not positive"},
    };
    for (const Case& c : cases) {
        FlightTuning tuning;
        tuning.altitudeLowerThreshold = c.lower;
        tuning.altitudeUpperThreshold = c.upper;
        tuning.cruisingAltitude = c.cruising;
        tuning.ascentRate = c.ascentRate;
        tuning.descentRate = c.descentRate;
        const KRFlightLocomotion flight(tuning, "WALK");
        EXPECT_FLOAT_EQ(flight.envelope().floor, 4.0f) << c.what;
        EXPECT_FLOAT_EQ(flight.envelope().lowBand, c.lowBand) << c.what;
        EXPECT_FLOAT_EQ(flight.envelope().highBand, c.highBand) << c.what;
        EXPECT_FLOAT_EQ(flight.envelope().ceiling, c.ceiling) << c.what;
        EXPECT_FLOAT_EQ(flight.ascentScale(), c.ascentScale) << c.what;
        EXPECT_FLOAT_EQ(flight.descentScale(), c.descentScale) << c.what;
    }
    const locomotion::KRFlightEnvelope envelope;
    EXPECT_FLOAT_EQ(envelope.authorityAt(175.0f + 0.5f * (2024.0f - 175.0f), 1.0f), 0.5f) << "climbs fade above the band";
    EXPECT_FLOAT_EQ(envelope.authorityAt(58.25f, -1.0f), 0.5f) << "dives fade below it";
    EXPECT_FLOAT_EQ(envelope.authorityAt(58.25f, 1.0f), 1.0f);
}

TEST(KRFlightLocomotion, PossessionPlacesItInTheMiddleOfItsBandAboveTheSurface)
{
    struct Case {
        SteeringTerrain terrain;
        glm::vec3 start;
        float surface;
    };
    const Case cases[] = {{SteeringTerrain::Flat, flightTile(128, 128), kFlatGround},
                          {SteeringTerrain::Lake, flightTile(70, 80), kLakeTop}};
    for (const Case& c : cases) {
        Flyer flyer(flyerTuning(), c.terrain, c.start);
        EXPECT_FLOAT_EQ(flyer.flight.altitude(), c.surface + 143.75f);
        EXPECT_FLOAT_EQ(flyer.driver.body.position.y, c.surface + 143.75f) << "snapped there";
        EXPECT_TRUE(flyer.driver.body.heightFixed);
        EXPECT_EQ(flyer.flight.state(), FlightState::Airborne);
        const krtest::FrameReadings readings = flyer.driver.frame({});
        EXPECT_EQ(readings.kind, locomotion::Kind::Flight);
        EXPECT_FALSE(readings.spendsStamina);
        EXPECT_FALSE(readings.perched || readings.afloat);
        EXPECT_FLOAT_EQ(readings.heightOffset, 0.0f);
        EXPECT_EQ(readings.clip, "GLIDE") << "no keys: it glides";
    }
}

TEST(KRFlightLocomotion, KeysAndBankingSetTheClimbAndDiveRates)
{
    struct Case {
        HeldKeys keys;
        float pathSine;   // vertical rate ÷ body speed it settles at
        const char* clip;
        const char* what;
    };
    HeldKeys banked;
    banked.bend = -1.0f;
    const Case cases[] = {
        {keysOf(true, false, false, false), 0.0f, "FLY", "level"},
        {keysOf(false, false, true, false), std::sin(0.44f), "FLY", "climb"},
        {keysOf(false, false, false, true), std::sin(-0.7f), "DIVE", "dive"},
        {banked, std::sin(-0.3f * 0.7f), "GLIDE", "banked at its limit it sinks: input −0.3"},
    };
    for (const Case& c : cases) {
        Flyer flyer(highFlyer(), SteeringTerrain::Flat, flightTile(128, 20));
        const krtest::FrameReadings last = [&] {
            krtest::FrameReadings readings;
            flyer.driver.run(c.keys, 2.5f, [&](const krtest::FrameReadings& r) { return (readings = r), true; });
            return readings;
        }();
        const float bodySpeed = flyer.driver.body.currentSpeed;
        EXPECT_NEAR(flyer.flight.verticalRate() / bodySpeed, c.pathSine, 0.01f) << c.what;
        EXPECT_EQ(last.clip, c.clip) << c.what;
    }
}

TEST(KRFlightLocomotion, LoopsStartOnlyWithRoomBelowAndAbove)
{
    struct Case {
        FlightTuning tuning;
        HeldKeys keys;
        int sense;
        const char* what;
    };
    HeldKeys restrained = keysOf(false, true, true, false);
    restrained.restrained = true;
    FlightTuning lowCeiling = flyerTuning();
    lowCeiling.altitudeLowerThreshold = 10.0f;
    lowCeiling.altitudeUpperThreshold = 20.0f;
    lowCeiling.cruisingAltitude = 16.0f;   // ceiling 160, cruising 15 up
    const Case cases[] = {
        {flyerTuning(), keysOf(false, true, true, false), 1, "up from 143.75"},
        {flyerTuning(), keysOf(false, true, false, true), 0, "down from 143.75: under a loop and 52"},
        {highFlyer(), keysOf(false, true, false, true), -1, "down from 550"},
        {flyerTuning(), keysOf(false, true, true, true), 0, "both climb keys"},
        {flyerTuning(), keysOf(false, false, true, false), 0, "without the back key"},
        {flyerTuning(), restrained, 0, "restrained"},
        {lowCeiling, keysOf(false, true, true, false), 0, "up: the loop would pass the ceiling"},
        {lowCeiling, keysOf(false, true, false, true), 0, "down: too near the ground"},
    };
    for (const Case& c : cases) {
        Flyer flyer(c.tuning, SteeringTerrain::Flat, flightTile(128, 20));
        flyer.driver.run({}, 1.5f);   // up to speed
        flyer.driver.frame(c.keys);
        EXPECT_EQ(flyer.flight.loopSense(), c.sense) << c.what;
    }
}

TEST(KRFlightLocomotion, AHeldLoopEndsUprightAndOneLetGoPastTheTopEndsInvertedAndRollsOut)
{
    Flyer held(highFlyer(), SteeringTerrain::Flat, flightTile(128, 20));
    held.driver.run({}, 1.5f);
    bool looped = false;
    held.driver.run(keysOf(false, true, true, false), 6.0f, [&](const krtest::FrameReadings&) {
        looped = looped || held.flight.loopSense() == 1;
        return !(looped && held.flight.loopSense() == 0);
    });
    EXPECT_TRUE(looped);
    EXPECT_EQ(held.flight.loopSense(), 0);
    EXPECT_NEAR(held.flight.bodyPitch(), 0.0f, 1e-4f) << "upright after the whole turn";
    EXPECT_FLOAT_EQ(held.flight.rollOut(), 0.0f);
    EXPECT_GT(held.driver.body.facing.z, 0.99f) << "still heading the way it came";

    Flyer released(highFlyer(), SteeringTerrain::Flat, flightTile(128, 20));
    released.driver.run({}, 1.5f);
    released.driver.run(keysOf(false, true, true, false), (kHalfTurnAngle / 2.0f + 0.3f) / 1.6f);
    ASSERT_EQ(released.flight.loopSense(), 1);
    released.driver.run({}, 3.0f, [&](const krtest::FrameReadings&) { return released.flight.loopSense() != 0; });
    EXPECT_EQ(released.flight.loopSense(), 0);
    EXPECT_FLOAT_EQ(std::fabs(released.flight.rollOut()), kHalfTurnAngle) << "upside down at the half turn";
    EXPECT_LT(released.driver.body.facing.z, -0.99f) << "turned about";
    released.driver.run({}, 0.5f);
    EXPECT_NEAR(std::fabs(released.flight.rollOut()), kHalfTurnAngle - 4.7f * 0.5f, 0.05f) << "rolls out at 4.7 a second";
    released.driver.run({}, 0.25f);
    EXPECT_FLOAT_EQ(released.flight.rollOut(), 0.0f);
}

// Descends from 25 up until it has landed.
Flyer& landed(Flyer& flyer)
{
    flyer.driver.run({}, 1.0f);
    EXPECT_TRUE(flyer.runUntil(keysOf(false, false, false, true), FlightState::Landed));
    return flyer;
}

TEST(KRFlightLocomotion, LandsOnGroundFloatsOnDeepWaterAndTakesShallowWaterForGround)
{
    struct Case {
        SteeringTerrain terrain;
        float tileX;
        float minWaterDepth;
        bool onWater;
        float restAboveSurface;
        const char* what;
    };
    const Case cases[] = {
        {SteeringTerrain::Flat, 128, 1.25f, false, 0.0f, "ground"},
        {SteeringTerrain::Lake, 62, 1.25f, true, -2.5f, "80 deep: floats 2.5 under"},
        {SteeringTerrain::Lake, 81, 1.25f, true, -2.5f, "8 deep: still water"},
        {SteeringTerrain::Lake, 81, 10.0f, false, 0.0f, "8 deep where 10 makes water: ground"},
    };
    for (const Case& c : cases) {
        FlightTuning tuning = lowFlyer();
        tuning.perch.minWaterDepth = c.minWaterDepth;
        Flyer flyer(tuning, c.terrain, flightTile(c.tileX, 80), {1.0f, 0.0f, 0.0f});
        landed(flyer);
        ASSERT_EQ(flyer.flight.state(), FlightState::Landed) << c.what;
        EXPECT_EQ(flyer.flight.onWater(), c.onWater) << c.what;
        EXPECT_EQ(flyer.flight.isAfloat(), c.onWater) << c.what;
        EXPECT_EQ(flyer.flight.touchesGround(), !c.onWater) << c.what;
        EXPECT_FLOAT_EQ(flyer.flight.perchHeight(), flyer.surface() + c.restAboveSurface) << c.what;
        EXPECT_EQ(flyer.driver.body.heightFixed, c.onWater) << c.what << ": on ground the body follows the terrain";
        EXPECT_FALSE(flyer.driver.body.tiltOverridden) << c.what;
        const krtest::FrameReadings readings = flyer.driver.frame({});
        EXPECT_TRUE(readings.perched) << c.what;
        EXPECT_EQ(readings.afloat, c.onWater) << c.what;
        EXPECT_EQ(readings.clip, c.onWater ? "SWIM" : "WALK") << c.what << ": no idle groups, the move clip";
    }
}

TEST(KRFlightLocomotion, AscendDuringALandingTakesOffToTheFlareHeight)
{
    Flyer flyer(lowFlyer(), SteeringTerrain::Flat, flightTile(128, 20));
    flyer.driver.run({}, 1.0f);
    ASSERT_TRUE(flyer.runUntil(keysOf(false, false, false, true), FlightState::Landing));
    flyer.driver.run(keysOf(false, false, false, true), 5.0f,
                     [&](const krtest::FrameReadings&) { return flyer.flight.perchHeight() > kFlatGround + 8.0f; });
    ASSERT_EQ(flyer.flight.state(), FlightState::Landing);
    const krtest::FrameReadings first = flyer.driver.frame(keysOf(false, false, true, false));
    EXPECT_EQ(flyer.flight.state(), FlightState::Takeoff);
    EXPECT_EQ(first.clip, "TAKEOFF");
    ASSERT_TRUE(flyer.runUntil(keysOf(false, false, true, false), FlightState::Airborne, 5.0f));
    EXPECT_NEAR(flyer.flight.altitude(), kFlatGround + 14.75f, 12.5f / 60.0f + 1e-3f);
}

TEST(KRFlightLocomotion, ALandingOverGroundFallingAwayIsAbandoned)
{
    Flyer flyer(lowFlyer(), SteeringTerrain::Ramp, flightTile(150, 128), {-1.0f, 0.0f, 0.0f});
    flyer.driver.run({}, 1.5f);
    ASSERT_TRUE(flyer.runUntil(keysOf(false, false, false, true), FlightState::Landing));
    ASSERT_TRUE(flyer.runUntil(keysOf(false, false, false, true), FlightState::Airborne, 15.0f));
    EXPECT_GT(flyer.flight.altitude() - flyer.surface(), 4.5f * 14.75f - 2.0f) << "left off the ramp's top";
    EXPECT_LT(flyer.driver.body.position.x, 140.0f * kFlightTile);
}

TEST(KRFlightLocomotion, PerchedItWalksOffAnEdgeIntoFlightAndStopsAtWaterItMayNotSwimOn)
{
    FlightTuning walker = lowFlyer();
    walker.perch.walkSpeed = 0.5f;
    Flyer cliff(walker, SteeringTerrain::Ramp, flightTile(152, 128), {-1.0f, 0.0f, 0.0f});
    landed(cliff);
    ASSERT_GT(cliff.driver.body.position.x, 141.0f * kFlightTile) << "landed on the plateau";
    EXPECT_TRUE(cliff.runUntil(keysOf(true, false, false, false), FlightState::Airborne, 20.0f));
    EXPECT_GE(cliff.flight.cruiseSpeed(), 0.6f * kBaseSpeed - 1e-4f);
    EXPECT_GT(cliff.flight.altitude(), kPlateau - 30.0f);

    walker.perch.landsOnWater = false;
    Flyer shore(walker, SteeringTerrain::Lake, flightTile(130, 80), {-1.0f, 0.0f, 0.0f});
    landed(shore);
    ASSERT_GT(shore.driver.body.position.x, 102.0f * kFlightTile) << "landed short of the lake's shallow end";
    shore.driver.run(keysOf(true, false, false, false), 15.0f);
    EXPECT_EQ(shore.flight.state(), FlightState::Landed);
    EXPECT_GT(shore.driver.body.position.x, 100.0f * kFlightTile) << "stops at the shore";
    EXPECT_LT(shore.driver.body.position.x, 102.0f * kFlightTile) << "walked up to it";
}

TEST(KRFlightLocomotion, ClipLengthsComeFromTheModel)
{
    Flyer flyer(flyerTuning(), SteeringTerrain::Flat, flightTile(128, 128));
    locomotion::CreatureLocomotionFrame frame;
    frame.body = &flyer.driver.body;
    struct Case {
        const char* clip;
        float seconds;
    };
    const Case cases[] = {{"PREEN", 2.0f}, {"BLINK", 0.05f}, {"STILL", 1.0f}, {"MISSING", 1.0f}, {"", 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(KRFlightLocomotion::clipSeconds(frame, c.clip), c.seconds) << c.clip;
}

TEST(KRFlightLocomotion, DeathFallsAtMost130ASecondAndPerchedDeathIsAtOnce)
{
    Flyer flyer(flyerTuning(), SteeringTerrain::Flat, flightTile(128, 20));
    flyer.driver.run(keysOf(true, false, false, false), 1.0f);
    flyer.driver.beginDeath();
    EXPECT_EQ(flyer.flight.state(), FlightState::Falling);
    float previous = flyer.flight.altitude();
    int frames = 0;
    while (flyer.driver.deathFrame()) {
        EXPECT_LE(previous - flyer.flight.altitude(), 130.0f * LocomotionDriver::kDt + 1e-3f);
        EXPECT_EQ(flyer.driver.lastDeathClip, "FALL");
        previous = flyer.flight.altitude();
        ASSERT_LT(++frames, 600);
    }
    EXPECT_EQ(flyer.flight.state(), FlightState::Dead);
    EXPECT_EQ(flyer.driver.lastDeathClip, "DIE");
    EXPECT_NEAR(flyer.flight.altitude(), flyer.ground(), 1e-3f);
    EXPECT_FALSE(flyer.driver.body.heightFixed);
    EXPECT_FALSE(flyer.driver.deathFrame());
    EXPECT_EQ(flyer.driver.lastDeathClip, "DIE");

    Flyer perched(lowFlyer(), SteeringTerrain::Flat, flightTile(128, 20));
    landed(perched);
    perched.driver.beginDeath();
    EXPECT_EQ(perched.flight.state(), FlightState::Dead);
    EXPECT_FALSE(perched.driver.deathFrame());
    EXPECT_EQ(perched.driver.lastDeathClip, "DIE");
}

TEST(KRFlightLocomotion, NeverBelowTheFloorNorAboveTheCeiling)
{
    FlightTuning lowCeiling = flyerTuning();
    lowCeiling.altitudeLowerThreshold = 10.0f;
    lowCeiling.altitudeUpperThreshold = 20.0f;
    lowCeiling.cruisingAltitude = 16.0f;
    lowCeiling.perch.landAnim.clear();   // it never lands
    struct Leg {
        HeldKeys keys;
        float seconds;
    };
    const Leg legs[] = {{keysOf(true, false, true, false), 8.0f}, {keysOf(true, false, false, true), 12.0f},
                        {keysOf(false, true, false, true), 4.0f}, {keysOf(true, false, true, false), 4.0f}};
    for (SteeringTerrain terrain : {SteeringTerrain::Flat, SteeringTerrain::Ramp}) {
        Flyer flyer(lowCeiling, terrain, flightTile(90, 128), {1.0f, 0.0f, 0.0f});
        float highest = 0.0f;
        float surface = flyer.surface();   // under the body as the frame begins
        for (const Leg& leg : legs) {
            flyer.driver.run(leg.keys, leg.seconds, [&](const krtest::FrameReadings&) {
                const float above = flyer.flight.altitude() - surface;
                EXPECT_GE(above, 4.0f - 1e-3f);
                highest = std::max(highest, above);
                surface = flyer.surface();
                return true;
            });
        }
        EXPECT_LE(highest, 160.0f + 1e-3f) << "the ceiling";
        if (terrain == SteeringTerrain::Flat) EXPECT_GT(highest, 150.0f) << "climbed up to it";
    }
}

TEST(KRFlightLocomotion, TerrainAheadMakesItClimbBeforeItGetsThere)
{
    FlightTuning tuning = lowFlyer();
    tuning.perch.landAnim.clear();
    Flyer flyer(tuning, SteeringTerrain::Ramp, flightTile(90, 128), {1.0f, 0.0f, 0.0f});
    float climbStartsAt = 0.0f;
    flyer.driver.run(keysOf(true, false, false, false), 6.0f, [&](const krtest::FrameReadings&) {
        if (flyer.flight.verticalRate() > 1.0f) climbStartsAt = flyer.driver.body.position.x / kFlightTile;
        return climbStartsAt == 0.0f;
    });
    EXPECT_GT(climbStartsAt, 90.0f);
    EXPECT_LT(climbStartsAt, 100.0f) << "climbing while still over the flat, short of the ramp's foot";
}

TEST(KRFlightLocomotion, ReleaseHandsHeightAndTiltBackToTheBody)
{
    Flyer flyer(flyerTuning(), SteeringTerrain::Flat, flightTile(128, 128));
    flyer.driver.run(keysOf(true, false, true, false), 0.5f);
    flyer.driver.release();
    EXPECT_FALSE(flyer.driver.body.heightFixed);
    EXPECT_FALSE(flyer.driver.body.tiltOverridden);
    EXPECT_FLOAT_EQ(flyer.driver.body.roll, 0.0f);
}

TEST(KRFlightLocomotion, TheDebugSwitchIsTheVariablesPresenceAndItsLinesNameEveryValue)
{
    krtest::ScopedEnvironment environment;
    environment.unset("KR_FLIGHT_DEBUG");
    EXPECT_FALSE(KRFlightLocomotion::debugRequested());
    environment.set("KR_FLIGHT_DEBUG", "");
    EXPECT_TRUE(KRFlightLocomotion::debugRequested()) << "present means on, even empty";

    Flyer flyer(flyerTuning(), SteeringTerrain::Flat, flightTile(128, 20));
    std::ostringstream lines;
    flyer.flight.setDebugStream(&lines);
    flyer.driver.frame({});
    const std::string cruise = lines.str();
    std::size_t at = 0;
    for (const char* field : {"[Flight] t=", " y=", " body=", " surface=", " agl=", " rate=", " avoid=", " speed=",
                              " bend=", " bank="}) {
        at = cruise.find(field, at);
        ASSERT_NE(at, std::string::npos) << field << " in " << cruise;
    }
    EXPECT_EQ(cruise.back(), '\n');
    EXPECT_EQ(std::count(cruise.begin(), cruise.end(), '\n'), 1);

    flyer.flight.setDebugStream(nullptr);
    flyer.driver.run({}, 1.5f);
    lines.str("");
    flyer.flight.setDebugStream(&lines);
    flyer.driver.frame(keysOf(false, true, true, false));
    const std::string loop = lines.str();
    at = 0;
    for (const char* field : {"[Flight] loop t=", " sense=", " path=", " y=", " surface=", " agl=", " speed=", " along=",
                              " rate=", " exit=0", " pitch=", " rollOut="}) {
        at = loop.find(field, at);
        ASSERT_NE(at, std::string::npos) << field << " in " << loop;
    }
}

TEST(KRFlightLocomotion, TheIdleClipsFollowTheSeededPerchGenerator)
{
    FlightTuning tuning = lowFlyer();
    locomotion::IdleGroup preen;
    preen.anims = {"PREEN", "BLINK", "SHAKE"};
    preen.endChance = 0.5f;
    preen.randomEnding = true;
    locomotion::IdleGroup rest;
    rest.anims = {"BLINK", "PREEN"};
    rest.endChance = 0.3f;
    tuning.perch.landedIdleGroups = {preen, rest};
    const auto idleClips = [&](std::uint32_t seed) {
        Flyer flyer(tuning, SteeringTerrain::Flat, flightTile(128, 20));
        flyer.flight.seedPerchRandom(seed);
        landed(flyer);
        std::vector<std::string> clips;
        flyer.driver.run({}, 40.0f, [&](const krtest::FrameReadings& r) {
            if (clips.empty() || clips.back() != r.clip) clips.push_back(r.clip);
            return true;
        });
        return clips;
    };
    const std::vector<std::string> first = idleClips(7u);
    EXPECT_GT(first.size(), 5u);
    for (const std::string& clip : first) EXPECT_TRUE(clip == "PREEN" || clip == "BLINK" || clip == "SHAKE") << clip;
    EXPECT_EQ(idleClips(7u), first) << "the same seed, the same idles";
    EXPECT_NE(idleClips(99u), first);
}

} // namespace
