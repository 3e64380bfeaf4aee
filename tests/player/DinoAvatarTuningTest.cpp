// Reading a playable creature's tuning from its spawn arguments, and which locomotion it gets.
#include "player/DinoAvatarTuning.h"

#include "config/core/KRConfigSection.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using nlohmann::json;

TEST(DinoAvatarTuning, EmptyArgumentsGiveTheDefaultRecordWhichCountsAsASwimmer)
{
    for (const json& args : {json::object(), json::array(), json(nullptr)}) {
        const DinoAvatarTuning tuning = DinoAvatarTuning::fromSpawnArgs(args, 1u);
        EXPECT_EQ(tuning.name, "creature");
        EXPECT_EQ(tuning.behaviorType, "AGGRESSIVE_PREDATOR");
        EXPECT_TRUE(tuning.walkClip.empty() && tuning.runClip.empty() && tuning.restClip.empty());
        EXPECT_FALSE(tuning.hasRestClip);
        EXPECT_FLOAT_EQ(tuning.scale, 1.0f);
        EXPECT_FLOAT_EQ(tuning.flight.cruisingAltitude, 253.0f);
        EXPECT_FLOAT_EQ(tuning.flight.altitudeUpperThreshold, 175.0f);
        EXPECT_FLOAT_EQ(tuning.flight.altitudeLowerThreshold, 112.5f);
        EXPECT_FLOAT_EQ(tuning.flight.ascentRate, 6.0f);
        EXPECT_FLOAT_EQ(tuning.flight.flySpeedMultiplier, 1.8f);
        EXPECT_EQ(tuning.flight.perch, locomotion::PerchTuning{});
        // Without a behaviour block the creature needs water, so it swims when possessed.
        EXPECT_FLOAT_EQ(tuning.swim.waterMinDepth, 1.0f);
        EXPECT_EQ(tuning.locomotionKind(), locomotion::Kind::Swim);
    }
}

TEST(DinoAvatarTuning, ClipsFillTheCreatureAndBothLocomotionTunings)
{
    const json args = json::parse(R"({
        "animations": {"WALK": "walk", "SWIM": "swim", "DIE": "die1", "REST": "idle",
                       "FLY": "fly", "GLIDE": "glide", "FALL": "fall", "DIVE": "dive"},
        "flyDownAnim": "swoop", "diveAnim": "stoop"})");
    const DinoAvatarTuning tuning = DinoAvatarTuning::fromSpawnArgs(args, 1u);
    EXPECT_EQ(tuning.runClip, "walk") << "no run clip: the walk clip runs";
    EXPECT_EQ(tuning.restClip, "idle");
    EXPECT_TRUE(tuning.hasRestClip);
    EXPECT_EQ(tuning.flight.flyAnimation, "fly");
    EXPECT_EQ(tuning.flight.glideAnimation, "swoop") << "the top-level key replaces GLIDE";
    EXPECT_EQ(tuning.flight.fallAnimation, "fall");
    EXPECT_EQ(tuning.flight.diveAnimation, "stoop");
    EXPECT_EQ(tuning.flight.deathAnimation, "die1");
    EXPECT_EQ(tuning.swim.swimAnimation, "swim");
    EXPECT_EQ(tuning.swim.walkAnimation, "walk");
    EXPECT_EQ(tuning.swim.runAnimation, "walk");
    EXPECT_EQ(tuning.swim.restAnimation, "idle");
    EXPECT_EQ(tuning.swim.deathAnimation, "die1");
}

TEST(DinoAvatarTuning, ARestClipNamingDeathOrTheWalkIsNoRestOfItsOwn)
{
    struct Case {
        const char* rest;
        bool logged;
        const char* what;
    };
    const Case cases[] = {{"slow_die", true, "contains die"},
                          {"Collapse", true, "equals the death clip"},
                          {"walk", false, "equals the walk clip"},
                          {"", false, "none given"}};
    for (const Case& c : cases) {
        const json args = {{"name", "rex"}, {"animations", {{"WALK", "walk"}, {"DIE", "Collapse"}, {"REST", c.rest}}}};
        testing::internal::CaptureStdout();
        const DinoAvatarTuning tuning = DinoAvatarTuning::fromSpawnArgs(args, 1u);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(tuning.restClip, "walk") << c.what;
        EXPECT_FALSE(tuning.hasRestClip) << c.what;
        EXPECT_EQ(tuning.swim.restAnimation, "walk") << c.what;
        const std::string line = "[Possess] rex names death clip '" + std::string(c.rest) + "' as its rest; ignoring it\n";
        EXPECT_EQ(out, c.logged ? line : "") << c.what;
    }
}

TEST(DinoAvatarTuning, FlightNumbersTakeTheTopLevelOverTheCharacterBlock)
{
    const json args = json::parse(R"({
        "character": {"ascentRate": 9, "descentRate": 20, "flyUpSpeed": 2.5, "flyDownSpeed": 2},
        "descentRate": 30, "flyDownSpeed": 0.5,
        "cruisingAltitude": 10, "minAltitude": 40, "altitudeUpperThreshold": 200,
        "flyOscillationPeriod": 3, "perch": {"flareHeight": 20}})");
    const FlightTuning flight = DinoAvatarTuning::fromSpawnArgs(args, 1u).flight;
    EXPECT_FLOAT_EQ(flight.ascentRate, 9.0f);
    EXPECT_FLOAT_EQ(flight.descentRate, 30.0f);
    EXPECT_FLOAT_EQ(flight.flyUpSpeed, 2.5f);
    EXPECT_FLOAT_EQ(flight.flyDownSpeed, 0.5f);
    EXPECT_FLOAT_EQ(flight.cruisingAltitude, 40.0f) << "raised to the minimum altitude";
    EXPECT_FLOAT_EQ(flight.altitudeUpperThreshold, 200.0f);
    EXPECT_FLOAT_EQ(flight.flyOscillationPeriod, 3.0f);
    EXPECT_FLOAT_EQ(flight.perch.flareHeight, 20.0f);
}

TEST(DinoAvatarTuning, SwimTuningTakesWaterNeedsAndTheSpeedsBeforeTheCharacterBlock)
{
    struct Case {
        const char* args;
        float minDepth;
        bool wades;
    };
    const Case cases[] = {
        {R"({})", 1.0f, false},
        {R"({"behavior": {}})", 0.0f, false},
        {R"({"behavior": {"waterOnly": true}})", 1.0f, false},
        {R"({"behavior": {"waterOnly": true, "waterMinDepth": -2}})", 1.0f, false},
        {R"({"behavior": {"waterOnly": true, "waterMinDepth": 3}})", 3.0f, false},
        {R"({"behavior": {"waterMinDepth": 2, "wades": true}})", 2.0f, true},
    };
    for (const Case& c : cases) {
        const SwimTuning swim = DinoAvatarTuning::fromSpawnArgs(json::parse(c.args), 1u).swim;
        EXPECT_FLOAT_EQ(swim.waterMinDepth, c.minDepth) << c.args;
        EXPECT_EQ(swim.wades, c.wades) << c.args;
    }
    const json args = {{"character", {{"walkSpeed", 3.0}, {"runSpeed", 9.0}, {"swimHeightOffset", 4.0}}}};
    const DinoAvatarTuning tuning = DinoAvatarTuning::fromSpawnArgs(args, 1u);
    EXPECT_FLOAT_EQ(tuning.walkSpeed, 3.0f);
    EXPECT_FLOAT_EQ(tuning.swim.cruiseSpeed, 1.6f);
    EXPECT_FLOAT_EQ(tuning.swim.sprintSpeed, 5.0f);
    EXPECT_FLOAT_EQ(tuning.swim.swimHeightOffset, 4.0f);
}

TEST(DinoAvatarTuning, AScaleRangeDrawsFromTheSeededGeneratorAroundItsMean)
{
    const json ranged = {{"character", {{"scaleMin", 0.8}, {"scaleMax", 1.2}, {"scale", 5.0}}}};
    std::set<float> drawn;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        const DinoAvatarTuning tuning = DinoAvatarTuning::fromSpawnArgs(ranged, seed);
        EXPECT_GE(tuning.scale, 0.8f);
        EXPECT_LT(tuning.scale, 1.2f);
        EXPECT_FLOAT_EQ(tuning.nominalScale, 1.0f);
        EXPECT_EQ(DinoAvatarTuning::fromSpawnArgs(ranged, seed).scale, tuning.scale) << "the same seed, the same size";
        drawn.insert(tuning.scale);
    }
    EXPECT_GT(drawn.size(), 4u);
    const DinoAvatarTuning unseeded = DinoAvatarTuning::fromSpawnArgs(ranged);
    EXPECT_GE(unseeded.scale, 0.8f);
    EXPECT_LT(unseeded.scale, 1.2f);

    const DinoAvatarTuning halfRange = DinoAvatarTuning::fromSpawnArgs(
        json{{"character", {{"scaleMin", 0.8}, {"scale", 1.5}}}}, 1u);
    EXPECT_FLOAT_EQ(halfRange.scale, 1.5f);
    EXPECT_FLOAT_EQ(halfRange.nominalScale, 1.5f);
}

TEST(DinoAvatarTuning, FlyersFlyWadersWalkAndWaterCreaturesSwim)
{
    using locomotion::Kind;
    struct Case {
        const char* args;
        Kind kind;
    };
    const Case cases[] = {
        {R"({"behaviorType": "FLYING_AMBIENT", "behavior": {"wades": true}})", Kind::Flight},
        {R"({"behaviorType": "WATER_AMBIENT", "behavior": {"wades": true}})", Kind::Ground},
        {R"({"behaviorType": "WATER_AMBIENT", "behavior": {}})", Kind::Swim},
        {R"({"behaviorType": "PURE_HERBIVORE", "behavior": {"waterMinDepth": 0.5}})", Kind::Swim},
        {R"({"behaviorType": "PURE_HERBIVORE", "behavior": {}})", Kind::Ground},
        {R"({"behaviorType": "flying_ambient", "behavior": {}})", Kind::Ground},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DinoAvatarTuning::fromSpawnArgs(json::parse(c.args), 1u).locomotionKind(), c.kind) << c.args;
    }
}

TEST(DinoAvatarTuning, AKeyOfTheWrongTypeNamesItsPath)
{
    const json args = {{"character", {{"runSpeed", "fast"}}}};
    try {
        DinoAvatarTuning::fromSpawnArgs(args, 1u);
        ADD_FAILURE() << "a text speed was accepted";
    } catch (const KRConfigTypeError& error) {
        EXPECT_NE(std::string(error.what()).find("character.runSpeed"), std::string::npos) << error.what();
    }
}

} // namespace
