#include "ai/KRCreatureRecordLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>

using ::testing::HasSubstr;
using nlohmann::json;

namespace {

struct Loaded {
    KRCreatureRecordLoader::Result result;
    std::string log;

    const ClassicAIConfig& config() const { return result.record->config; }
};

Loaded loadRecord(const json& record, const KRCreatureRecordLoader::Context& context = {})
{
    testing::internal::CaptureStdout();
    Loaded loaded{KRCreatureRecordLoader::load(record, context), ""};
    loaded.log = testing::internal::GetCapturedStdout();
    return loaded;
}

Loaded loadText(const std::string& text, const KRCreatureRecordLoader::Context& context = {})
{
    return loadRecord(json::parse(text), context);
}

// One loaded number: the record, what to read of the result, and the value it must hold.
struct NumberRow {
    const char* record;
    const char* field;
    std::function<double(const KRCreatureRecord&)> read;
    double expected;
};

#define KR_FIELD(name) #name, [](const KRCreatureRecord& r) { return double(r.config.name); }

void expectNumbers(const std::vector<NumberRow>& rows)
{
    for (const NumberRow& row : rows) {
        const Loaded loaded = loadText(row.record);
        ASSERT_TRUE(loaded.result.record) << row.record << ": " << loaded.result.error;
        EXPECT_NEAR(row.read(*loaded.result.record), row.expected, 1e-4 * std::max(1.0, std::abs(row.expected)))
            << row.field << " of " << row.record;
    }
}

} // namespace

// The built-in values stay where an object is missing; a present object that lacks the key
// gives the loader's own default, which differs for several fields.
TEST(KRCreatureRecordLoader, BuiltInValuesAgainstKeyDefaults)
{
    expectNumbers({
        {R"({})", KR_FIELD(walkSpeed), 1.6},
        {R"({})", KR_FIELD(runSpeed), 5.0},
        {R"({"character": {}})", KR_FIELD(walkSpeed), 0.428},
        {R"({"character": {}})", KR_FIELD(runSpeed), 1.2},
        {R"({})", KR_FIELD(avoidsWater), 1},
        {R"({})", KR_FIELD(zigBlockThreshold), 5},
        {R"({})", KR_FIELD(zigBlockWindow), 3.0},
        {R"({})", KR_FIELD(chaseMaxDist), 320},
        {R"({"behavior": {}})", KR_FIELD(avoidsWater), 0},
        {R"({"behavior": {}})", KR_FIELD(zigBlockThreshold), 3},
        {R"({"behavior": {}})", KR_FIELD(zigSuppressCooldownGrowth), 1.5},
        {R"({"behavior": {}})", KR_FIELD(chaseMaxDist), 400},
        {R"({})", KR_FIELD(audioMaxDistance), 2000},
        {R"({})", KR_FIELD(idleOdds), 0.0625},
        {R"({})", KR_FIELD(agitationRadius), 160},
        {R"({})", KR_FIELD(idleStayChance), 0},
        {R"({"behaviorType": "APEX_PREDATOR"})", KR_FIELD(idleStayChance), 0},
        {R"({"behaviorType": "PURE_HERBIVORE"})", KR_FIELD(idleStayChance), 0.75},
        {R"({})", KR_FIELD(waterMaxDepth), FLT_MAX},
        {R"({"character": {"hitHeight": 100}})", KR_FIELD(hitCenterY), 50},
        {R"({})", KR_FIELD(hitCenterY), 156},
        {R"({})", KR_FIELD(flyUpSpeed), 1.5 * 1.8},
        {R"({})", KR_FIELD(dangerous), 1},
        {R"({"behaviorType": "WATER_AMBIENT"})", KR_FIELD(dangerous), 0},
        {R"({"behaviorType": "WATER_AMBIENT"})", KR_FIELD(waterMinDepth), 1},
        {R"({"behaviorType": "WATER_AMBIENT", "behavior": {"waterMinDepth": 3}})", KR_FIELD(waterMinDepth), 3},
    });
}

TEST(KRCreatureRecordLoader, LimitsAndDerivedValues)
{
    expectNumbers({
        // flight keys: "character" first, the top level wins, speeds times the multiplier
        {R"({"flyUpSpeed": 2, "character": {"flyUpSpeed": 1}})", KR_FIELD(flyUpSpeed), 3.6},
        {R"({"character": {"flyUpSpeed": 1, "flySpeedMultiplier": 2}})", KR_FIELD(flyUpSpeed), 2},
        {R"({"flyLevelFraction": 1.5})", KR_FIELD(flyLevelFraction), 0.9},
        {R"({"homeRadius": -4})", KR_FIELD(homeRadius), 0},
        // the "character" object
        {R"({"character": {"chaseStuckFrames": 0}})", KR_FIELD(chaseStuckFrames), 1},
        {R"({"character": {"chaseStuckFrames": 1}})", KR_FIELD(chaseStuckFrames), 1},
        {R"({"character": {"chaseStuckFrames": 2}})", KR_FIELD(chaseStuckFrames), 2},
        {R"({"character": {"chaseStuckFrames": 7.9}})", KR_FIELD(chaseStuckFrames), 7},
        {R"({"character": {"chaseStuckFrames": 1e30}})", KR_FIELD(chaseStuckFrames), 2147483647},
        {R"({"character": {"swiftness": 0}})", KR_FIELD(swiftness), 0.1},
        {R"({"character": {"accelTime": 40}})", KR_FIELD(accelTime), 10},
        {R"({"character": {"armorMapMax": 0.5}})", KR_FIELD(armorMapMax), 1},
        {R"({"character": {"pounceKillFaceAngle": 9}})", KR_FIELD(pounceKillFaceAngle), 3.1415927},
        {R"({"character": {"scaleMin": 0.8}})", KR_FIELD(scale), 1},
        {R"({"character": {"scaleMin": 0.8, "scale": 1.3}})", KR_FIELD(nominalScale), 1.3},
        {R"({"character": {"scaleMin": 0.8, "scaleMax": 1.2}})", KR_FIELD(nominalScale), 1.0},
        {R"({"character": {"facing": "north"}})", KR_FIELD(facingSet), 0},
        {R"({"character": {"facing": 90}})", KR_FIELD(facing), 90},
        {R"({"character": {"mortalHitOnly": true, "weight": true}})", KR_FIELD(weight), 1},
        // the "behavior" object
        {R"({"behavior": {"threat": -3}})", KR_FIELD(threat), -3},
        {R"({"behavior": {"threat": 0}})", KR_FIELD(threat), 0.05},
        {R"({"behavior": {"threat": 500}})", KR_FIELD(threat), 100},
        {R"({"behavior": {"aggression": 1.4}})", KR_FIELD(aggression), 1.4},
        {R"({"behavior": {"aggression": 1.4}})", KR_FIELD(aggressionClamped), 1.0},
        {R"({"behavior": {"aggression": 1.4}})", KR_FIELD(chaseMaxDist), 544},
        {R"({"behavior": {"aggression": 1.4}, "character": {"chaseMaxDist": 200}})", KR_FIELD(chaseMaxDist), 200},
        {R"({"behavior": {"waterOnly": true, "waterMinDepth": 2}})", KR_FIELD(waterMinDepth), 2},
        {R"({"behavior": {"waterOnly": true}})", KR_FIELD(waterMinDepth), 1},
        {R"({"behavior": {"jumpMinDist": 60, "jumpMaxDist": 30}})", KR_FIELD(jumpMinDist), 60},
        {R"({"behavior": {"jumpMinDist": 60, "jumpMaxDist": 30}})", KR_FIELD(jumpMaxDist), 60},
        {R"({"behavior": {"contactCooldown": 0}})", KR_FIELD(contactCooldown), 0.1},
        {R"({"behavior": {"contactKnockdown": 3}})", KR_FIELD(contactKnockdown), 1},
        {R"({"behavior": {"distantShot": "approach"}})", KR_FIELD(approachOnDistantShot), 1},
        {R"({"behavior": {"distantShot": "charge"}})", KR_FIELD(approachOnDistantShot), 0},
        {R"({"chargeThresholdDist": 99, "behavior": {}})", KR_FIELD(chargeThresholdDist), 99},
        {R"({"chargeThresholdDist": 99, "behavior": {"chargeThresholdDist": 7}})", KR_FIELD(chargeThresholdDist), 7},
        // the "victimBody" object
        {R"({"victimBody": {"trampleWeightMin": 5, "trampleWeightMax": 3}})", KR_FIELD(trampleWeightMin), 5},
        {R"({"victimBody": {"trampleWeightMin": 5, "trampleWeightMax": 3}})", KR_FIELD(trampleWeightMax), 5},
        {R"({"victimBody": {"trampleWeightMin": 0}})", KR_FIELD(trampleWeightMin), 0.001},
        {R"({"victimBody": {"trampleCarry": -1, "trampleMaxSpeed": -2}})", KR_FIELD(trampleMaxSpeed), 0},
        {R"({"victimBody": {"anchorPoint": "origin", "anchorBone": 4}})", KR_FIELD(anchorBone), -2},
        {R"({"victimBody": {"anchorBone": 4}})", KR_FIELD(anchorBone), 4},
        {R"({"victimBody": {"rotation": 0}})", KR_FIELD(orientationSet), 1},
        {R"({"victimBody": {}})", KR_FIELD(orientationSet), 0},
        {R"({"victimBody": {"deathOffset": [1, 2]}})", KR_FIELD(deathOffset.x), 0},
        {R"({"victimBody": {"deathOffset": [1, 2, 3, "x"]}})", KR_FIELD(deathOffset.z), 3},
        {R"({"victimBody": {"bloodFountain": {"seconds": 20}}})", KR_FIELD(holdFountain.seconds), 10},
        // audio, glow and blood
        {R"({"audioMaxDistance": 0})", KR_FIELD(audioMaxDistanceSet), 0},
        {R"({"audioMaxDistance": 300})", KR_FIELD(audioMaxDistanceSet), 1},
        {R"({"glow": {}})", KR_FIELD(glowEnabled), 1},
        {R"({"glow": 3})", KR_FIELD(glowEnabled), 0},
        {R"({"glow": {"size": 0, "pulseDepth": 4}})", KR_FIELD(glowSize), 0.01},
        {R"({"glow": {"size": 0, "pulseDepth": 4}})", KR_FIELD(glowPulseDepth), 1},
        {R"({"glow": {"color": [0.1, 0.2]}})", KR_FIELD(glowColor.g), 0.85},
        {R"({"glow": {"color": [0.1, 0.2, 0.3]}})", KR_FIELD(glowColor.g), 0.2},
        {R"({"glow": {"vertices": [3, 4.5, "x", 7]}})", KR_FIELD(glowVertices.size()), 2},
        {R"({"bloodColor": [200, 10, 5]})", KR_FIELD(bloodColor.r), 200.0 / 255},
        {R"({"bloodColor": [200, 10, 5]})", KR_FIELD(bloodColor.b), 5.0 / 255},
        {R"({"bloodColor": [0.5, 2, 0]})", KR_FIELD(bloodColor.r), 0.5 / 255},
        {R"({"bloodColor": [0.5, 2, 0]})", KR_FIELD(bloodColor.g), 2.0 / 255},
        {R"({"bloodColor": [0.5, -2, 0.25]})", KR_FIELD(bloodColor.g), 0},
        {R"({"bloodColor": [0.5, 0.5]})", KR_FIELD(bloodColorSet), 0},
        // cover scan, alert values and the top level
        {R"({"coverScan": {"rayCount": 12.7}})", KR_FIELD(coverRayCount), 12},
        {R"({"coverScan": {}})", KR_FIELD(coverMinScore), 0.15},
        {R"({"takedownCooldown": 2})", KR_FIELD(takedownCooldown), 5},
        {R"({"takedownCooldown": 2, "animations": {}})", KR_FIELD(takedownCooldown), 2},
    });
}

#undef KR_FIELD

TEST(KRCreatureRecordLoader, OrbitCentresOnTilesOfTheMap)
{
    struct Case {
        const char* record;
        float tileLength;
        glm::vec2 centre;
        float radius;
        bool clockwise;
    };
    const Case cases[] = {
        {R"({"orbit": {"at": [3, 4], "radius": 2}})", 16.0f, {56, 72}, 32, true},
        {R"({"orbit": {"at": [3, 4], "radius": 2, "clockwise": false}})", 32.0f, {112, 144}, 64, false},
        {R"({"orbit": {"at": [3], "radius": 2}})", 16.0f, {0, 0}, 0, true},
        {R"({"orbit": {"at": [3, 4], "radius": "far", "clockwise": 0}})", 16.0f, {56, 72}, 0, true},
        {R"({"orbit": {"at": [3, 4], "radius": -5}})", 16.0f, {56, 72}, 0, true},
        {R"({"orbit": [3, 4]})", 16.0f, {0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        KRCreatureRecordLoader::Context context;
        context.tileLength = c.tileLength;
        const Loaded loaded = loadText(c.record, context);
        ASSERT_TRUE(loaded.result.record) << loaded.result.error;
        EXPECT_EQ(loaded.config().orbitCenter, c.centre) << c.record;
        EXPECT_FLOAT_EQ(loaded.config().orbitRadius, c.radius) << c.record;
        EXPECT_EQ(loaded.config().orbitClockwise, c.clockwise) << c.record;
    }
}

TEST(KRCreatureRecordLoader, ClipsAndIdleLists)
{
    struct Case {
        const char* record;
        std::function<std::string(const ClassicAIConfig&)> read;
        std::string expected;
    };
    const auto joined = [](const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& clip : list) text += (text.empty() ? "" : ",") + clip;
        return text;
    };
    const Case cases[] = {
        {R"({})", [](const ClassicAIConfig& c) { return c.walkAnim + "|" + c.dieAnim; }, "|"},
        {R"({"animations": {}})", [](const ClassicAIConfig& c) { return c.walkAnim + "|" + c.runAnim + "|" + c.dieAnim; },
         "walk|walk|die"},
        {R"({"animations": {"WALK": "trot"}})", [](const ClassicAIConfig& c) { return c.runAnim; }, "trot"},
        {R"({"animations": {"travelJump": "leap"}})", [](const ClassicAIConfig& c) { return c.travelJumpAnim; }, "leap"},
        {R"({"animations": {"travelJump": "leap", "TRAVELJUMP": "hop"}})",
         [](const ClassicAIConfig& c) { return c.travelJumpAnim; }, "hop"},
        {R"({"animations": {"FLY": "flap"}, "flyUpAnim": "soar"})", [](const ClassicAIConfig& c) { return c.flyUpAnim; },
         "soar"},
        {R"({"flyUpAnim": "soar"})", [](const ClassicAIConfig& c) { return c.flyUpAnim; }, "soar"},
        {R"({"animations": {"EAT": ""}, "killTypes": [{"animation": "bite"}, {"animation": "tear"}]})",
         [](const ClassicAIConfig& c) { return c.eatAnim; }, "bite"},
        {R"({"idleAnims": [], "animations": {"IDLE2": "look", "IDLE5": ""}})",
         [&](const ClassicAIConfig& c) { return joined(c.idleAnims); }, "look"},
        {R"({"idleAnims": ["sniff"], "animations": {"IDLE2": "look"}})",
         [&](const ClassicAIConfig& c) { return joined(c.idleAnims); }, "sniff"},
        {R"({"idleAnims": "sniff"})", [&](const ClassicAIConfig& c) { return joined(c.idleAnims); }, ""},
        {R"({"sightDetectAnims": ["stare"], "animations": {"DETECT_SIGHT": "see", "DETECT_SMELL": "sniff"}})",
         [&](const ClassicAIConfig& c) { return joined(c.sightDetectAnims) + "|" + joined(c.smellDetectAnims); },
         "stare|sniff"},
        {R"({"animations": {"ROAR": "bellow"}})", [](const ClassicAIConfig& c) { return c.roarAnim; }, "bellow"},
        {R"({"roarAnim": "howl", "animations": {"ROAR": "bellow"}})", [](const ClassicAIConfig& c) { return c.roarAnim; },
         "howl"},
        {R"({"name": "Rex"})", [](const ClassicAIConfig& c) { return c.name + "|" + c.displayName; }, "Rex|Rex"},
        {R"({"name": "Rex", "displayName": "T. rex"})", [](const ClassicAIConfig& c) { return c.displayName; }, "T. rex"},
        {R"({"character": {"impactSounds": {"*": ["a", 3, "b"], "#FF0000": "crack", "bone": ["x"]}}})",
         [&](const ClassicAIConfig& c) {
             std::string entries;
             for (const auto& [colour, sounds] : c.impactSounds.entries) entries += std::to_string(colour) + "=" + joined(sounds);
             return joined(c.impactSounds.fallback) + "|" + entries;
         },
         "a,b|16711680=crack"},
    };
    for (const Case& c : cases) {
        const Loaded loaded = loadText(c.record);
        ASSERT_TRUE(loaded.result.record) << loaded.result.error;
        EXPECT_EQ(c.read(loaded.config()), c.expected) << c.record;
    }
}

TEST(KRCreatureRecordLoader, LogLinesNameTheCreature)
{
    struct Case {
        const char* record;
        std::vector<std::string> lines;   // each must appear
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {R"({"name": "Rex"})", {"[ClassicAI] Rex DEBUG=false\n"}, {"behaviorType="}},
        {R"({"name": "Rex", "behaviorType": "pureHerbivore"})",
         {"[ClassicAI] Unknown behaviorType: pureHerbivore, defaulting to AGGRESSIVE_PREDATOR\n",
          "[ClassicAI] Rex behaviorType=pureHerbivore\n"},
         {}},
        {R"({"name": "Rex", "animations": {"IDLE2": "look"}})", {"[ClassicAI] Rex: extracted 1 idle anims from animations block\n"}, {}},
        {R"({"name": "Rex", "behavior": {"distantShot": "charge"}})",
         {"[ClassicAI] Rex: behavior.distantShot 'charge' is neither 'flee' nor 'approach'; fleeing\n"}, {}},
        {R"({"name": "Rex", "behavior": {"distantShot": "flee"}})", {}, {"distantShot"}},
        {R"({"name": "Bull", "behaviorType": "DEFENSIVE_CHARGER", "behavior": {"aggression": 2}})",
         {"[ClassicAI] Bull chargeThresholdDist=256 aggression=1 panicTriggerDist=64\n"}, {}},
        {R"({"name": "Rex", "character": {"impactSounds": {"bone": "x"}}})",
         {"[ClassicAI] 'Rex' impactSounds key 'bone' is not a colour (#RRGGBB) or \"*\"; ignored\n"}, {}},
        {R"({"name": "Rex", "killTypes": {}})", {"[AI] Rex: killTypes is not an array; ignored\n"}, {}},
        {R"({"name": "Rex", "victimBody": {"bloodFountain": {"rate": "lots"}}})",
         {"[ClassicAI] 'Rex' victimBody.bloodFountain.rate is not a number; 300 kept\n"}, {}},
    };
    for (const Case& c : cases) {
        const Loaded loaded = loadText(c.record);
        ASSERT_TRUE(loaded.result.record) << loaded.result.error;
        for (const std::string& line : c.lines) EXPECT_THAT(loaded.log, HasSubstr(line)) << c.record;
        for (const std::string& text : c.absent) EXPECT_THAT(loaded.log, ::testing::Not(HasSubstr(text))) << c.record;
    }
    const Loaded unknown = loadText(R"({"behaviorType": "herbivore"})");
    EXPECT_EQ(unknown.config().behaviorType, BehaviorType::AGGRESSIVE_PREDATOR);
}

TEST(KRCreatureRecordLoader, ScaleIsDrawnFromTheCreaturesOwnStream)
{
    KRCreatureRecordLoader::Context context;
    float next = 0.25f;
    context.uniform = [&] { return next; };
    const json record = json::parse(R"({"character": {"scaleMin": 0.8, "scaleMax": 1.2}})");
    EXPECT_FLOAT_EQ(loadRecord(record, context).config().scale, 0.9f);
    next = 0.75f;
    EXPECT_FLOAT_EQ(loadRecord(record, context).config().scale, 1.1f);
    EXPECT_FLOAT_EQ(loadRecord(record).config().scale, 1.0f);
}

TEST(KRCreatureRecordLoader, SpawnIdentityIsTakenOnlyFromStrings)
{
    const Loaded given = loadText(R"({"__spawnId": "herd-3", "__spawnMod": "IslandPack"})");
    EXPECT_EQ(given.result.record->spawnId, "herd-3");
    EXPECT_EQ(given.result.record->spawnMod, "IslandPack");
    const Loaded numbers = loadText(R"({"__spawnId": 3, "__spawnMod": null})");
    ASSERT_TRUE(numbers.result.record) << numbers.result.error;
    EXPECT_FALSE(numbers.result.record->spawnId);
    EXPECT_FALSE(numbers.result.record->spawnMod);
}

// A record that cannot be loaded gives an error naming the creature and the key's whole path,
// and never throws.
TEST(KRCreatureRecordLoader, HostileRecordsNameTheKey)
{
    struct Case {
        const char* record;
        const char* error;
    };
    const Case cases[] = {
        {R"([1, 2])", "unnamed: record: type must be object, but is array"},
        {R"("Rex")", "unnamed: record: type must be object, but is string"},
        {R"(null)", "unnamed: record: type must be object, but is null"},
        {R"({"name": 7})", "unnamed: name: type must be string, but is number"},
        {R"({"name": "Rex", "DEBUG": 1})", "Rex: DEBUG: type must be boolean, but is number"},
        {R"({"name": "Rex", "behaviorType": 3})", "Rex: behaviorType: type must be string, but is number"},
        {R"({"name": "Rex", "animations": []})", "Rex: animations: type must be object, but is array"},
        {R"({"name": "Rex", "animations": {"WALK": 3}})", "Rex: animations.WALK: type must be string, but is number"},
        {R"({"name": "Rex", "animations": {"IDLE3": false}})", "Rex: animations.IDLE3: type must be string, but is boolean"},
        {R"({"name": "Rex", "idleAnims": ["look", 4]})", "Rex: idleAnims[1]: type must be string, but is number"},
        {R"({"name": "Rex", "coverScan": true})", "Rex: coverScan: type must be object, but is boolean"},
        {R"({"name": "Rex", "coverScan": {"rayCount": "many"}})", "Rex: coverScan.rayCount: type must be number, but is string"},
        {R"({"name": "Rex", "character": 5})", "Rex: character: type must be object, but is number"},
        {R"({"name": "Rex", "character": {"walkSpeed": "fast"}})", "Rex: character.walkSpeed: type must be number, but is string"},
        {R"({"name": "Rex", "character": {"chaseMaxDist": []}})", "Rex: character.chaseMaxDist: type must be number, but is array"},
        {R"({"name": "Rex", "behavior": "calm"})", "Rex: behavior: type must be object, but is string"},
        {R"({"name": "Rex", "behavior": {"fearless": "yes"}})", "Rex: behavior.fearless: type must be boolean, but is string"},
        {R"({"name": "Rex", "behavior": {"distantShot": 1}})", "Rex: behavior.distantShot: type must be string, but is number"},
        {R"({"name": "Rex", "victimBody": []})", "Rex: victimBody: type must be object, but is array"},
        {R"({"name": "Rex", "victimBody": {"deathDurationMs": "long"}})", "Rex: victimBody.deathDurationMs: type must be number, but is string"},
        {R"({"name": "Rex", "victimBody": {"anchorOffset": [1, "up", 3]}})", "Rex: victimBody.anchorOffset[1]: type must be number, but is string"},
        {R"({"name": "Rex", "killTypes": [{"animation": 5}]})", "Rex: killTypes[0].animation: type must be string, but is number"},
        {R"({"name": "Rex", "trail": {"width": "wide"}})", "Rex: trail.width: type must be number, but is string"},
        {R"({"name": "Rex", "glow": {"intensity": {}}})", "Rex: glow.intensity: type must be number, but is object"},
        {R"({"name": "Rex", "bloodColor": [1, "red", 0]})", "Rex: bloodColor[1]: type must be number, but is string"},
        {R"({"name": "Rex", "audioMaxDistance": "far"})", "Rex: audioMaxDistance: type must be number, but is string"},
        {R"({"name": "Rex", "flyUpAnim": 2})", "Rex: flyUpAnim: type must be string, but is number"},
        {R"({"name": "Bird", "behaviorType": "FLYING_AMBIENT", "perch": {"landsOnWater": 1}})",
         "Bird: perch.landsOnWater: type must be boolean, but is number"},
    };
    for (const Case& c : cases) {
        Loaded loaded;
        EXPECT_NO_THROW(loaded = loadText(c.record)) << c.record;
        EXPECT_FALSE(loaded.result.record) << c.record;
        EXPECT_EQ(loaded.result.error, c.error) << c.record;
    }
}

TEST(KRCreatureRecordLoader, FlyerPerchIsCheckedAgainstItsModel)
{
    const json record = json::parse(R"({
        "name": "Gull", "behaviorType": "FLYING_AMBIENT", "flySpeedMultiplier": 2,
        "animations": {"TAKEOFF": "up", "LAND": "down", "WALK": "waddle"},
        "perch": {"landSpeed": 0.5}})");
    KRCreatureRecordLoader::Context context;
    context.modelName = "gull-model-one";
    context.modelHasClip = [](const std::string& clip) { return clip != "waddle"; };
    const Loaded first = loadRecord(record, context);
    ASSERT_TRUE(first.result.record) << first.result.error;
    EXPECT_THAT(first.log, HasSubstr("[ClassicAI] 'Gull' names landing clips its model (gull-model-one) does not "
                                     "have: waddle. It will not land.\n"));
    EXPECT_FLOAT_EQ(first.config().perch.landSpeed, 1.0f);
    EXPECT_TRUE(first.config().perch.walkAnim.empty());
    const Loaded again = loadRecord(record, context);
    EXPECT_THAT(again.log, ::testing::Not(HasSubstr("landing clips")));

    const Loaded walker = loadText(R"({"behaviorType": "PURE_HERBIVORE", "animations": {"TAKEOFF": "up"}})");
    EXPECT_TRUE(walker.config().perch.takeoffAnim.empty());
}

// Night, day and dawn in turn: each starts from the loaded values, so none leaves a trace.
TEST(KRCreatureRecordLoader, TimesOfDayLeaveNoTrace)
{
    const Loaded loaded = loadText(R"({
        "animations": {"WALK": "walk", "RUN": "run"},
        "character": {"walkSpeed": 1, "runSpeed": 4},
        "behavior": {"aggression": 0.5, "vision": 60},
        "timeOfDayOverrides": {
            "night": {"animations": {"WALK": "prowl"}, "walkSpeed": 0.5,
                      "behavior": {"vision": 20, "aggression": 0.9, "hearingRange": 90}},
            "dawn": {"roarAnim": "dawnCall", "behavior": {"smellDetectionThreshold": 0.1}}}})");
    ASSERT_TRUE(loaded.result.record) << loaded.result.error;
    KRCreatureRecord record = *loaded.result.record;
    const ClassicAIConfig day = record.config;
    ClassicAIConfig& config = record.config;

    config.isNight = true;
    record.timeOfDay.apply(config, record.chaseMaxDistExplicit);
    EXPECT_EQ(config.walkAnim, "prowl");
    EXPECT_FLOAT_EQ(config.walkSpeed, 0.5f);
    EXPECT_FLOAT_EQ(config.vision, 20.0f);
    EXPECT_FLOAT_EQ(config.hearingRange, 90.0f);
    EXPECT_FLOAT_EQ(config.aggressionClamped, 0.9f);
    EXPECT_FLOAT_EQ(config.chaseMaxDist, (0.9f * 10 + 20) * 16);
    EXPECT_TRUE(record.timeOfDay.authored().vision);

    config.isNight = false;
    record.timeOfDay.apply(config, record.chaseMaxDistExplicit);
    EXPECT_EQ(config.walkAnim, day.walkAnim);
    EXPECT_FLOAT_EQ(config.walkSpeed, day.walkSpeed);
    EXPECT_FLOAT_EQ(config.vision, day.vision);
    EXPECT_FLOAT_EQ(config.hearingRange, day.hearingRange);
    EXPECT_FLOAT_EQ(config.aggression, day.aggression);
    EXPECT_FLOAT_EQ(config.chaseMaxDist, day.chaseMaxDist);

    config.isDawn = true;
    record.timeOfDay.apply(config, record.chaseMaxDistExplicit);
    EXPECT_EQ(config.roarAnim, "dawnCall");
    EXPECT_EQ(config.walkAnim, "walk");
    EXPECT_FLOAT_EQ(config.vision, 60.0f);
    EXPECT_FLOAT_EQ(config.smellDetectionThreshold, 0.1f);
    EXPECT_TRUE(record.timeOfDay.authored().smell);
    EXPECT_FALSE(record.timeOfDay.authored().aggression);

    config.isNight = true;   // night wins over dawn
    record.timeOfDay.apply(config, record.chaseMaxDistExplicit);
    EXPECT_EQ(config.walkAnim, "prowl");
    EXPECT_TRUE(config.roarAnim.empty());

    record.timeOfDay.sensesDulled = true;
    record.timeOfDay.apply(config, record.chaseMaxDistExplicit);
    EXPECT_FLOAT_EQ(config.vision, 4.0f);
    EXPECT_FALSE(config.useSmellDetection);
}

TEST(KRCreatureRecordLoader, ExplicitChaseDistanceOutlastsNightAggression)
{
    const Loaded loaded = loadText(R"({"character": {"chaseMaxDist": 200},
        "timeOfDayOverrides": {"night": {"behavior": {"aggression": 1}}}})");
    KRCreatureRecord record = *loaded.result.record;
    EXPECT_TRUE(record.chaseMaxDistExplicit);
    record.config.isNight = true;
    record.timeOfDay.apply(record.config, record.chaseMaxDistExplicit);
    EXPECT_FLOAT_EQ(record.config.aggression, 1.0f);
    EXPECT_FLOAT_EQ(record.config.chaseMaxDist, 200.0f);
}

// A creature with "DEBUG" gets its window only when its whole record loaded.
TEST(KRCreatureRecordLoader, DebugWindowOnlyForARecordThatLoaded)
{
    KRAIDebugWindow::cleanup();
    const Loaded failed = loadText(R"({"name": "Rex", "DEBUG": true, "character": {"walkSpeed": "fast"}})");
    EXPECT_FALSE(failed.result.record);
    EXPECT_EQ(KRAIDebugWindow::instanceCount(), 0u);
    EXPECT_THAT(failed.log, ::testing::Not(HasSubstr("Debug window created")));

    const Loaded loaded = loadText(R"({"name": "Rex", "DEBUG": true})");
    ASSERT_TRUE(loaded.result.record);
    EXPECT_THAT(loaded.log, HasSubstr("[ClassicAI] Rex DEBUG=true\n[ClassicAI] Debug window created for Rex\n"));
    EXPECT_TRUE(loaded.result.record->debugWindow.attached());
    const auto window = KRAIDebugWindow::getOrCreateInstance("Rex_ClassicAI");
    ASSERT_EQ(window->messages().size(), 1u);
    EXPECT_EQ(window->messages()[0].text, "ClassicAI controller initialized");
    EXPECT_FALSE(loadText(R"({"name": "Quiet"})").result.record->debugWindow.attached());
    KRAIDebugWindow::cleanup();
}
