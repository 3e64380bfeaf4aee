#include "ai/KRClassicAIController.h"

#include "ai/AIBehaviorSystem.h"
#include "ai/ISensoryQuery.h"
#include "ai/ITerrainQuery.h"
#include "ai/KRDeferredAudioQueue.h"
#include "ai/KRPackManager.h"
#include "config/core/KRConfigSection.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRClock.h"
#include "rhi/ShaderProgram.h"
#include "support/CreatureTestWorld.h"
#include "support/FrameRunner.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingAudioManager.h"
#include "support/RecordingDevice.h"
#include "support/RecordingTrailMap.h"
#include "support/ScopedValue.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numbers>

namespace {

using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;
using nlohmann::json;

constexpr float kPi = std::numbers::pi_v<float>;

// The creature test world loaded once per test: its model and whichever maps a test asks for.
class CreatureRig {
public:
    CreatureRig() : world(folder.path())
    {
        KRTexture::setDevice(&device);
        testing::internal::CaptureStdout();
        model = std::make_shared<V2CarFile>(world.writeModel().string());
        testing::internal::GetCapturedStdout();
    }
    // Cached creature geometry holds textures of this rig's device: it goes first.
    ~CreatureRig()
    {
        KRClassicAIController::s_geoTemplateCache.clear();
        KRTexture::setDevice(nullptr);
    }

    std::shared_ptr<V2MapFile> map(Map which)
    {
        const auto path = world.writeMap(which);
        testing::internal::CaptureStdout();
        auto resources = std::make_shared<V2MapRscFile>(device, CreatureTestWorld::mapType(which),
                                                        CreatureTestWorld::rscPathOf(path).string(),
                                                        folder.path().string());
        auto loaded = std::make_shared<V2MapFile>(CreatureTestWorld::mapType(which), path.string(), resources, false);
        testing::internal::GetCapturedStdout();
        maps.push_back(resources);
        return loaded;
    }

    std::unique_ptr<KRClassicAIController> creature(const json& record, const std::shared_ptr<V2MapFile>& onMap,
                                                    std::shared_ptr<LocalAudioManager> audio = nullptr)
    {
        return std::make_unique<KRClassicAIController>(record, std::move(audio), model, onMap,
                                                       maps.empty() ? nullptr : maps.back());
    }

    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    krtest::RecordingDevice device;
    CreatureTestWorld world;
    std::shared_ptr<V2CarFile> model;
    std::vector<std::shared_ptr<V2MapRscFile>> maps;
};

glm::vec3 atTile(float column, float row)
{
    return {column * 16.0f + 8.0f, 0.0f, row * 16.0f + 8.0f};
}

// Runs frames of the creature at 30 frames a second on the scripted clock.
void runFrames(KRClassicAIController& creature, int frames)
{
    krtest::FrameRunner runner;
    runner.each([&](const krtest::FrameRunner::Frame& frame) { creature.Process(frame.now, frame.seconds); });
    runner.run(frames);
}

// The last value the shared creature program took for a uniform.
std::vector<float> creatureUniform(const KRClassicAIController& creature, std::string_view name)
{
    const auto* program = dynamic_cast<const krtest::RecordingProgram*>(creature.getGeometry()->shader->program.get());
    return program ? program->last(name) : std::vector<float>{};
}

} // namespace

TEST(KRClassicAIController, CreaturesTakeConsecutiveIdsAndShareOneTemplatePerModel)
{
    CreatureRig rig;
    KRClassicAIController::s_geoTemplateCache.clear();
    testing::internal::CaptureStdout();
    const auto first = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr);
    const auto second = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(second->uniqueId, first->uniqueId + 1);
    EXPECT_GE(first->uniqueId, 1u);
    EXPECT_EQ(log.find("Cached geometry template"), log.rfind("Cached geometry template")) << log;
    EXPECT_NE(log.find("[ClassicAI] Cached geometry template for 'TestPURE_HERBIVORE'"), std::string::npos) << log;
    ASSERT_TRUE(first->getGeometry() && second->getGeometry());
    EXPECT_NE(first->getGeometry(), second->getGeometry());
    EXPECT_EQ(first->getGeometry()->bufferSource, second->getGeometry()->bufferSource);
    EXPECT_EQ(first->currentAnimation, "WALK");
    EXPECT_GT(first->animationDurationMs, 0);
}

TEST(KRClassicAIController, MortalHitOnlyOnAModelWithoutMortalPartsIsDroppedWithOneWarningPerModel)
{
    CreatureRig rig;
    json record = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
    record["mortalHitOnly"] = true;
    testing::internal::CaptureStdout();
    const auto first = rig.creature(record, nullptr);
    const auto second = rig.creature(record, nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(first->config.mortalHitOnly);
    EXPECT_FALSE(second->config.mortalHitOnly);
    EXPECT_EQ(log.find("sets mortalHitOnly"), log.rfind("sets mortalHitOnly")) << log;
}

TEST(KRClassicAIController, AWrongTypedKeyThrowsNamingTheCreatureAndThePath)
{
    CreatureRig rig;
    json record = CreatureTestWorld::record(BehaviorType::APEX_PREDATOR);
    record["character"] = {{"walkSpeed", "fast"}};
    try {
        testing::internal::CaptureStdout();
        rig.creature(record, nullptr);
        testing::internal::GetCapturedStdout();
        FAIL() << "a wrong-typed key must not build a creature";
    } catch (const KRConfigTypeError& error) {
        testing::internal::GetCapturedStdout();
        EXPECT_THAT(error.what(), testing::HasSubstr("TestAPEX_PREDATOR"));
        EXPECT_THAT(error.what(), testing::HasSubstr("character.walkSpeed"));
    }
}

TEST(KRClassicAIController, HeadingWrapsAndFacingSetsTheStart)
{
    CreatureRig rig;
    testing::internal::CaptureStdout();
    json facing = CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
    facing["character"] = {{"facing", 90}};
    const auto creature = rig.creature(facing, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(creature->alpha, kPi / 2, 1e-5f);
    EXPECT_FLOAT_EQ(creature->tgalpha, creature->alpha);

    const struct {
        float yaw;
        float alpha;
    } cases[] = {{-kPi / 2, 3 * kPi / 2}, {std::numeric_limits<float>::infinity(), 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {5 * kPi, kPi}, {0.25f, 0.25f}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.yaw);
        creature->setYaw(row.yaw);
        EXPECT_NEAR(creature->alpha, row.alpha, 1e-5f);
        EXPECT_EQ(creature->tgalpha, creature->alpha);
        EXPECT_NEAR(creature->getLookDirection().x, std::sin(row.alpha), 1e-5f);
        EXPECT_NEAR(creature->getLookDirection().z, std::cos(row.alpha), 1e-5f);
    }
}

TEST(KRClassicAIController, HeadingsAndDrawsFollowTheSessionSeedAndTheId)
{
    const std::uint64_t before = KRCreatureRandom::sessionSeed();
    KRCreatureRandom::setSessionSeed(42);
    KRCreatureRandom a(7), b(7), c(8);
    const double first = a.uniform();
    EXPECT_EQ(first, b.uniform());
    EXPECT_NE(first, c.uniform());
    KRCreatureRandom::setSessionSeed(43);
    EXPECT_NE(first, KRCreatureRandom(7).uniform());
    for (int i = 0; i < 1000; ++i) {
        const auto draw = a.between(-50, 49);
        ASSERT_GE(draw, -50);
        ASSERT_LE(draw, 49);
    }
    KRCreatureRandom::setSessionSeed(before);
}

TEST(KRClassicAIController, PlacementByArchetypeAndWater)
{
    CreatureRig rig;
    const auto lake = rig.map(Map::Water);
    const float ground = lake->getInterpolatedGroundHeight(atTile(128, 128).x, atTile(128, 128).z);
    const float surface = lake->getHeightAt(128 + 128 * lake->getWidth()) + lake->getWaterDepth(128, 128, rig.maps.back().get());
    const float dryGround = lake->getInterpolatedGroundHeight(atTile(30, 30).x, atTile(30, 30).z);
    ASSERT_GT(surface, ground + 2.0f);
    testing::internal::CaptureStdout();

    auto swimmer = rig.creature(CreatureTestWorld::record(BehaviorType::WATER_AMBIENT), lake);
    const float between = (ground + 1.0f + surface) / 2.0f;
    swimmer->setPosition(atTile(128, 128) + glm::vec3(0, between, 0));
    EXPECT_FLOAT_EQ(swimmer->position.y, between) << "a swimmer between the bed and the surface keeps its height";
    auto grounded = rig.creature(CreatureTestWorld::record(BehaviorType::WATER_AMBIENT), lake);
    grounded->setPosition(atTile(128, 128) + glm::vec3(0, ground + 1.0f, 0));
    EXPECT_FLOAT_EQ(grounded->position.y, ground + grounded->config.heightOffset);

    for (int i = 0; i < 20; ++i) {
        auto flyer = rig.creature(CreatureTestWorld::record(BehaviorType::FLYING_AMBIENT), lake);
        flyer->setPosition(atTile(30, 30));
        const float above = flyer->position.y - dryGround - flyer->config.cruisingAltitude;
        EXPECT_GE(above, -50.0f);
        EXPECT_LE(above, 49.0f);
        EXPECT_EQ(flyer->phase, AIPhase::FLY_UP);
    }
    testing::internal::GetCapturedStdout();
}

TEST(KRClassicAIController, CreaturesAtTheMapEdgeAskForRemovalAndDoNothingElse)
{
    CreatureRig rig;
    const auto large = rig.map(Map::Large);
    ASSERT_EQ(large->getWidth(), 1024);
    const struct {
        float column;
        bool leaves;
    } cases[] = {{4, true}, {5, false}, {1018, false}, {1019, true}};
    testing::internal::CaptureStdout();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.column);
        auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), large);
        creature->setPosition(atTile(row.column, 512));
        creature->Process(1.0, 1.0 / 30.0);
        EXPECT_EQ(creature->despawnRequested, row.leaves);
        EXPECT_EQ(creature->lastProcessTime, row.leaves ? 0.0 : 1.0);
    }
    testing::internal::GetCapturedStdout();
}

TEST(KRClassicAIController, ZeroMaxHealthLiesAsAFinishedBodyFromTheFirstFrame)
{
    CreatureRig rig;
    const auto flat = rig.map(Map::Flat);
    json record = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
    record["character"] = {{"maxHealth", 0}};
    testing::internal::CaptureStdout();
    auto body = rig.creature(record, flat);
    body->setPosition(atTile(100, 100));
    body->speed = 3.0f;
    const auto before = KRClassicAIController::s_profile.microseconds(KRCreatureStageCounters::AnimateChar);
    runFrames(*body, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(body->dead);
    EXPECT_EQ(body->health, 0.0f);
    EXPECT_EQ(body->speed, 0.0f);
    EXPECT_EQ(body->phase, AIPhase::DIE);
    EXPECT_EQ(body->currentAnimation, "DIE");
    EXPECT_FALSE(body->animationLooping);
    EXPECT_LE(body->animationStartTime + body->animationDurationMs / 1000.0, krClockSeconds() + 1e-9)
        << "the death clip counts as played";
    EXPECT_EQ(KRClassicAIController::s_profile.microseconds(KRCreatureStageCounters::AnimateChar), before) << "a body never runs AnimateCharacter";
}

TEST(KRClassicAIController, EveryArchetypeRunsItsOwnBehaviour)
{
    using C = KRClassicAIController;
    EXPECT_EQ(C::archetypeStepFor(BehaviorType::AGGRESSIVE_PREDATOR), C::archetypeStepFor(static_cast<BehaviorType>(9)));
    EXPECT_EQ(C::archetypeStepFor(BehaviorType::AGGRESSIVE_PREDATOR), C::archetypeStepFor(static_cast<BehaviorType>(-1)));
    EXPECT_EQ(C::archetypeStepFor(BehaviorType::WATER_AMBIENT), C::archetypeStepFor(BehaviorType::PURE_HERBIVORE));
    const BehaviorType distinct[] = {BehaviorType::AGGRESSIVE_PREDATOR, BehaviorType::APEX_PREDATOR,
                                     BehaviorType::DEFENSIVE_CHARGER, BehaviorType::PURE_HERBIVORE,
                                     BehaviorType::FLYING_AMBIENT};
    for (auto a : distinct) {
        for (auto b : distinct) {
            if (a != b) {
                EXPECT_NE(C::archetypeStepFor(a), C::archetypeStepFor(b));
            }
        }
    }
}

TEST(KRClassicAIController, FarCreaturesThinOutTheirExpensiveWorkStaggeredById)
{
    CreatureRig rig;
    testing::internal::CaptureStdout();
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr);
    testing::internal::GetCapturedStdout();
    const struct {
        float tiles;
        std::uint64_t id;
        std::uint32_t frame;
        bool runs;
    } cases[] = {{20, 5, 3, true},  {20, 6, 4, true},  {40, 5, 1, true},  {40, 5, 2, false},
                 {60, 5, 1, true},  {60, 5, 2, false}, {75, 7, 13, true}, {75, 7, 12, false},
                 {75, 7, 3, true},  {61, 0, 10, true}, {61, 0, 5, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.tiles << " tiles, id " << row.id << ", frame " << row.frame);
        creature->nearestPlayerTiles = row.tiles;
        creature->uniqueId = row.id;
        creature->frameCounter = row.frame;
        EXPECT_EQ(creature->shouldRunExpensiveUpdate(), row.runs);
    }
}

TEST(KRClassicAIController, StunAndSwimmerCasesOnTheLake)
{
    CreatureRig rig;
    const auto lake = rig.map(Map::Water);
    testing::internal::CaptureStdout();
    auto stunned = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), lake);
    stunned->setPosition(atTile(40, 40));
    stunned->phase = AIPhase::STUNNED;
    stunned->stunEndTime = 100.0;
    stunned->Process(1.0, 1.0 / 30.0);
    EXPECT_EQ(stunned->phase, AIPhase::STUNNED) << "on land the stun holds";
    stunned->position = atTile(128, 128);
    stunned->Process(1.1, 1.0 / 30.0);
    EXPECT_TRUE(stunned->inDeepWater);
    EXPECT_EQ(stunned->phase, AIPhase::SWIM) << "pushed into deep water it leaves the stun at once and swims";
    EXPECT_EQ(stunned->stunEndTime, 0.0);

    auto swimmer = rig.creature(CreatureTestWorld::record(BehaviorType::WATER_AMBIENT), lake);
    swimmer->setPosition(atTile(128, 128));
    swimmer->state = AIState::ACTIVE;
    swimmer->afraidTimeMs = 5000;
    swimmer->threatPosition = atTile(128, 128);
    swimmer->Process(1.0, 1.0 / 30.0);
    EXPECT_EQ(swimmer->state, AIState::ACTIVE) << "the threat is still in the water";
    swimmer->threatPosition = atTile(40, 40);
    swimmer->Process(1.1, 1.0 / 30.0);
    EXPECT_EQ(swimmer->state, AIState::PASSIVE) << "it cannot follow onto land";
    EXPECT_EQ(swimmer->afraidTimeMs, 0);
    testing::internal::GetCapturedStdout();
}

TEST(KRClassicAIController, TheBodyPoseBlendsTowardTheSwimPitch)
{
    CreatureRig rig;
    testing::internal::CaptureStdout();
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr);
    testing::internal::GetCapturedStdout();
    creature->position = {100.0f, 20.0f, 300.0f};
    creature->setYaw(0.5f);
    creature->beta = 0.2f;
    creature->gamma = 0.1f;
    creature->swimPitch = -0.4f;
    const struct {
        float blend;
        bool dead;
        glm::vec3 rotation;
    } cases[] = {{0.0f, false, {0.2f, 0.5f + kPi, -0.1f}},
                 {1.0f, false, {-0.4f, 0.5f + kPi, 0.0f}},
                 {0.5f, false, {-0.1f, 0.5f + kPi, -0.05f}},
                 {1.0f, true, {0.0f, 0.5f + kPi, 0.0f}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << row.blend << (row.dead ? " dead" : ""));
        creature->swimBlend = row.blend;
        creature->dead = row.dead;
        const Transform pose = creature->getTransform();
        EXPECT_EQ(pose.position, creature->position);
        EXPECT_NEAR(pose.rotation.x, row.rotation.x, 1e-6f);
        EXPECT_NEAR(pose.rotation.y, row.rotation.y, 1e-6f);
        EXPECT_NEAR(pose.rotation.z, row.rotation.z, 1e-6f);
        EXPECT_EQ(pose.scale, glm::vec3(1.0f));
    }
    creature->speed = 2.0f;
    creature->config.scale = 1.5f;
    EXPECT_NEAR(creature->getWorldVelocity().x, std::sin(0.5f) * 48.0f, 1e-4f);
    EXPECT_NEAR(creature->getWorldVelocity().z, std::cos(0.5f) * 48.0f, 1e-4f);
    EXPECT_EQ(creature->getWorldVelocity().y, 0.0f);
}

TEST(KRClassicAIController, TheFirstCreaturesOfAProcessAreOneAndTwo)
{
    // The threadsafe style runs the statement in a fresh run of this test program, whose
    // counter no other creature has touched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CreatureRig rig;
            testing::internal::CaptureStdout();
            const auto first = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr);
            const auto second = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), nullptr);
            testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "ids %llu %llu\n", static_cast<unsigned long long>(first->uniqueId),
                         static_cast<unsigned long long>(second->uniqueId));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "ids 1 2\n");
}

TEST(KRClassicAIController, DifficultyClampsAndScalesTheHealthOfTheLivingOnly)
{
    CreatureRig rig;
    const struct {
        const char* what;
        float sensitivity, aggression;
        bool dead;
        float maxHealth;   // configured
        float keptSensitivity, keptAggression, newMax, newHealth;
    } cases[] = {
        {"aggression scales", 0.5f, 1.5f, false, 100.0f, 0.5f, 1.5f, 150.0f, 75.0f},
        {"clamped above", 3.0f, 9.0f, false, 100.0f, 2.0f, 2.0f, 200.0f, 100.0f},
        {"below one counts as one", -3.0f, -3.0f, false, 100.0f, -2.0f, -2.0f, 100.0f, 50.0f},
        {"a body keeps its health", 1.0f, 2.0f, true, 100.0f, 1.0f, 2.0f, 100.0f, 50.0f},
        {"no health to lose", 1.0f, 2.0f, false, 0.0f, 1.0f, 2.0f, 0.0f, 50.0f},
    };
    testing::internal::CaptureStdout();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        json record = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
        record["character"] = {{"maxHealth", row.maxHealth}};
        auto creature = rig.creature(record, nullptr);
        creature->health = 50.0f;
        creature->dead = row.dead;
        creature->setDifficultyModifiers(row.sensitivity, row.aggression);
        creature->setDifficultyModifiers(row.sensitivity, row.aggression);   // never compounds
        EXPECT_EQ(creature->aiSensitivity, row.keptSensitivity);
        EXPECT_EQ(creature->aiAggression, row.keptAggression);
        EXPECT_FLOAT_EQ(creature->maxHealth, row.newMax);
        EXPECT_FLOAT_EQ(creature->health, row.newHealth);
    }
    testing::internal::GetCapturedStdout();
}

TEST(KRClassicAIController, ItsSteeringBehavioursFollowItsKindAndRecord)
{
    struct Case {
        BehaviorType type;
        json extra;
        bool predatorWander, herbivoreWander, coverScan;
        const char* what;
    };
    const json cover = {{"coverScan", {{"enabled", true}, {"rayCount", 12}, {"range", 150.0}}}};
    const Case cases[] = {
        {BehaviorType::AGGRESSIVE_PREDATOR, cover, true, false, false, "a predator; cover scans are the apex's"},
        {BehaviorType::APEX_PREDATOR, json::object(), true, false, false, "an apex predator without cover scans"},
        {BehaviorType::APEX_PREDATOR, cover, true, false, true, "an apex predator that scans for cover"},
        {BehaviorType::DEFENSIVE_CHARGER, json::object(), false, true, false, "a charger"},
        {BehaviorType::PURE_HERBIVORE, json::object(), false, true, false, "a herbivore"},
        {BehaviorType::FLYING_AMBIENT, json::object(), false, false, false, "a flyer"},
    };
    CreatureRig rig;
    const auto flat = rig.map(Map::Flat);
    for (const Case& c : cases) {
        json record = CreatureTestWorld::record(c.type);
        record.update(c.extra);
        testing::internal::CaptureStdout();
        const auto creature = rig.creature(record, flat);
        testing::internal::GetCapturedStdout();
        ai::AIBehaviorSystem* system = creature->getBehaviorSystem();
        ASSERT_NE(system, nullptr) << c.what;
        EXPECT_EQ(system->predatorWander() != nullptr, c.predatorWander) << c.what;
        EXPECT_EQ(system->herbivoreWander() != nullptr, c.herbivoreWander) << c.what;
        EXPECT_EQ(system->coverScan() != nullptr, c.coverScan) << c.what;
        const ai::AIBehaviorSystem::Config& config = system->config();
        EXPECT_FLOAT_EQ(config.predatorWander.radius, 500.0f) << c.what << ": the target place range";
        EXPECT_FLOAT_EQ(config.herbivoreWander.arrivalDistance, 28.0f) << c.what << ": the reach distance";
        EXPECT_EQ(config.coverScan.rayCount, c.extra.empty() ? 24 : 12) << c.what;
        EXPECT_FLOAT_EQ(config.coverScan.maxRayLength, c.extra.empty() ? 200.0f : 150.0f) << c.what;
    }

    json swimmer = CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
    swimmer["behavior"] = {{"avoidsWater", false}, {"waterMinDepth", 3.0}, {"waterMaxDepth", 40.0}};
    testing::internal::CaptureStdout();
    const auto fish = rig.creature(swimmer, flat);
    testing::internal::GetCapturedStdout();
    const ai::AIBehaviorSystem::Config& config = fish->getBehaviorSystem()->config();
    EXPECT_FALSE(config.avoidsWater);
    EXPECT_FALSE(config.hazard.avoidsWater) << "the hazard deflection follows";
    EXPECT_FLOAT_EQ(config.minWaterDepth, 3.0f);
    EXPECT_FLOAT_EQ(config.maxWaterDepth, 40.0f);
}

TEST(KRClassicAIController, SetUpReachesTheGeometryAndTheModelTables)
{
    CreatureRig rig;
    const auto flat = rig.map(Map::Flat);
    const auto large = rig.map(Map::Large);
    const std::filesystem::path grey = rig.folder.path() / "grey.pgm";
    std::ofstream(grey, std::ios::binary) << "P5\n2 2\n255\n" << std::string(4, '\x80');
    json tabled = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
    tabled["character"] = {{"armorMap", grey.string()}, {"impactSoundMap", grey.string()}};
    KRGeometry::clearAllCaches();
    KRGeometry::setShaderDevice(&rig.device);   // the creatures' program records its uniforms
    KRClassicAIController::s_geoTemplateCache.clear();
    testing::internal::CaptureStdout();
    auto plain = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), flat);
    const std::vector<float> flatWidth = creatureUniform(*plain, "terrainWidth");
    const std::vector<float> flatTile = creatureUniform(*plain, "tileWidth");
    auto withTables = rig.creature(tabled, large);
    testing::internal::GetCapturedStdout();
    EXPECT_THAT(flatWidth, testing::ElementsAre(256.0f));
    EXPECT_THAT(flatTile, testing::ElementsAre(16.0f));
    EXPECT_THAT(creatureUniform(*withTables, "terrainWidth"), testing::ElementsAre(1024.0f))
        << "each creature sets the shared program up for its own map";

    ASSERT_TRUE(plain->getTerrainQuery() && withTables->getTerrainQuery() && plain->getSensoryQuery());
    EXPECT_EQ(plain->getTerrainQuery()->getMapWidth(), 256) << "the queries read the creature's own map";
    EXPECT_EQ(withTables->getTerrainQuery()->getMapWidth(), 1024);
    EXPECT_FALSE(plain->getArmorGreys());
    EXPECT_FALSE(plain->getFaceColours());
    ASSERT_TRUE(withTables->getArmorGreys());
    EXPECT_EQ(withTables->getArmorGreys(), rig.model->armorGreys(grey.string()));
    EXPECT_EQ(withTables->getFaceColours(), rig.model->faceColours(grey.string()));

    plain->setModelFile("RAPTOR.CAR");
    plain->setMaxSpawnDistance(640.0f);
    EXPECT_EQ(plain->modelFile, "RAPTOR.CAR");
    EXPECT_EQ(plain->getGeometry()->modelKey, "RAPTOR.CAR");
    EXPECT_EQ(plain->getGeometry()->maxSpawnDistance, 640.0f);
    EXPECT_EQ(withTables->getGeometry()->maxSpawnDistance, 0.0f) << "clones keep their own settings";
    plain.reset();
    withTables.reset();
    KRClassicAIController::s_geoTemplateCache.clear();
    KRGeometry::clearAllCaches();
}

TEST(KRClassicAIController, ABodyFromTheFirstFrameLeavesItsPackOnTheMainThread)
{
    CreatureRig rig;
    const auto flat = rig.map(Map::Flat);
    json bodyRecord = CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
    bodyRecord["character"] = {{"maxHealth", 0}};
    testing::internal::CaptureStdout();
    auto body = rig.creature(bodyRecord, flat);
    auto mate = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), flat);
    testing::internal::GetCapturedStdout();
    KRPackManager& packs = KRPackManager::instance();
    const std::uint32_t pack = packs.createPack(PackConfig{});
    packs.addMemberToPack(pack, body->uniqueId, 0);
    packs.addMemberToPack(pack, mate->uniqueId, 1);
    body->setPosition(atTile(100, 100));
    body->packId = static_cast<std::int32_t>(pack);
    body->packSlot = 0;

    runFrames(*body, 1);
    EXPECT_TRUE(body->dead);
    EXPECT_EQ(body->packId, -1);
    EXPECT_EQ(body->packSlot, -1);
    EXPECT_EQ(packs.getLeaderId(mate->uniqueId), body->uniqueId) << "the step only asks; the main thread removes";
    packs.applyDeferredRemovals();
    EXPECT_FALSE(packs.getPackId(body->uniqueId));
    EXPECT_EQ(packs.getLeaderId(mate->uniqueId), mate->uniqueId);
    packs.removeMember(mate->uniqueId);
    packs.pruneEmptyPacks();
}

TEST(KRClassicAIController, ABodyDragMarksTheGroundUnderItsContactsUnlessCarried)
{
    CreatureRig rig;
    const auto flat = rig.map(Map::Flat);
    krtest::RecordingTrailMap trail;
    krtest::ScopedValue<KRTrailMap*> trailMap(KRClassicAIController::s_trailMap, &trail);
    const struct {
        const char* what;
        float weight;
        bool carried;
        float strength;
    } cases[] = {{"light", 0.2f, false, 0.35f}, {"middling", 3.0f, false, 0.54f}, {"heavy", 9.0f, false, 0.65f},
                 {"carried", 3.0f, true, 0.0f}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        json record = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
        record["character"] = {{"maxHealth", 0}, {"scale", 2.0}, {"weight", row.weight}};
        testing::internal::CaptureStdout();
        auto body = rig.creature(record, flat);
        testing::internal::GetCapturedStdout();
        body->setPosition(atTile(100, 100));
        body->setYaw(kPi / 2);   // model +x points along world -z, model +z along world +x
        body->carried = row.carried;
        body->contactProbes = {{8.0f, 16.0f, 1.0f, 10.0f}, {-8.0f, 0.0f, 1.0f, 2.0f}};
        body->contactProbesBuilt = true;
        const std::size_t before = trail.stamps().size();
        body->Process(1.0, 1.0 / 30.0);
        const auto all = trail.stamps();
        const std::vector<krtest::RecordingTrailMap::Stamp> stamps(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        if (row.carried) {
            EXPECT_TRUE(stamps.empty());
            continue;
        }
        ASSERT_EQ(stamps.size(), 2u);
        const glm::vec3 at = body->position;
        EXPECT_NEAR(stamps[0].x, at.x + 2.0f, 1e-3f);   // scale 2: one model unit is 1/8 of a world unit
        EXPECT_NEAR(stamps[0].z, at.z - 1.0f, 1e-3f);
        EXPECT_NEAR(stamps[0].radius, 10.0f / 8.0f * 1.6f, 1e-5f);
        EXPECT_NEAR(stamps[1].x, at.x, 1e-3f);
        EXPECT_NEAR(stamps[1].z, at.z + 1.0f, 1e-3f);
        EXPECT_EQ(stamps[1].radius, 0.5f) << "a small contact still leaves a mark";
        for (const auto& stamp : stamps) {
            EXPECT_NEAR(stamp.strength, row.strength, 1e-5f);
            EXPECT_EQ(stamp.type, TrailStampType::Drag);
        }
    }
}

TEST(KRClassicAIController, TranquilisedBodiesFallAsleepWhenTheirDeathIsOver)
{
    CreatureRig rig;
    const auto flat = rig.map(Map::Flat);
    const struct {
        const char* what;
        bool tranquilized, ragdoll, knockOut, resting, sleepClip;
        double sinceDeath;   // seconds, against the DIE clip's length
        AIPhase phase;
        const char* clip;
        const char* line;
    } cases[] = {
        {"shot dead", false, false, false, false, true, 100.0, AIPhase::DIE, "DIE", ""},
        {"still dying", true, false, false, false, true, 0.0, AIPhase::DIE, "DIE", ""},
        {"asleep", true, false, false, false, true, 100.0, AIPhase::SLEEP, "SLEEP",
         "AI 'TestAGGRESSIVE_PREDATOR' tranquilized - entering sleep phase with looping sleep animation\n"},
        {"no sleep clip", true, false, false, false, false, 100.0, AIPhase::SLEEP, "DIE",
         "AI 'TestAGGRESSIVE_PREDATOR' tranquilized - entering sleep phase with frozen death animation\n"},
        {"ragdoll moving", true, true, true, false, true, 100.0, AIPhase::DIE, "DIE", ""},
        {"ragdoll at rest", true, true, true, true, true, 0.0, AIPhase::SLEEP, "SLEEP",
         "AI 'TestAGGRESSIVE_PREDATOR' knocked out - at rest, asleep\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        json record = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
        record["character"] = {{"maxHealth", 0}};
        testing::internal::CaptureStdout();
        auto body = rig.creature(record, flat);
        testing::internal::GetCapturedStdout();
        if (!row.sleepClip) body->config.sleepAnim.clear();
        body->setPosition(atTile(100, 100));
        body->Process(1.0, 1.0 / 30.0);   // becomes a body lying in its DIE clip
        body->tranquilized = row.tranquilized;
        body->ragdollDriven = row.ragdoll;
        body->knockOutKill = row.knockOut;
        body->ragdollResting = row.resting;
        // The death clip started sinceDeath seconds before the frame, on the frame's own clock.
        const double now = 2.0;
        body->animationStartTime = now - row.sinceDeath;
        testing::internal::CaptureStdout();
        body->Process(now, 1.0 / 30.0);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(body->phase, row.phase);
        EXPECT_EQ(body->currentAnimation, row.clip);
        EXPECT_EQ(body->animationLooping, std::string(row.clip) == "SLEEP");
        EXPECT_EQ(log, row.line);
        EXPECT_EQ(body->lastProcessTime, 2.0);
    }
}

TEST(KRClassicAIController, BodiesSettleOnTheGroundUnlessTheyFallFloatOrAreHeld)
{
    CreatureRig rig;
    const auto lake = rig.map(Map::Water);
    const glm::vec3 overLake = atTile(128, 128);
    const glm::vec3 onLand = atTile(40, 40);
    const float lakeBed = lake->getInterpolatedGroundHeight(overLake.x, overLake.z);
    const float land = lake->getInterpolatedGroundHeight(onLand.x, onLand.z);
    const float surface = lake->getHeightAt(128 + 128 * lake->getWidth()) + lake->getWaterDepth(128, 128, rig.maps.back().get());
    constexpr float kFrame = 1.0f / 30.0f;
    const struct {
        const char* what;
        BehaviorType type;
        AIPhase phase;
        glm::vec3 place;
        bool carried, ragdoll;
        float height;   // NAN: where it was
    } cases[] = {
        {"on the ground", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::DIE, onLand, false, false, land},
        {"on the lake bed", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::DIE, overLake, false, false, lakeBed},
        {"a predator never falls as a body", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::FALL, onLand, false, false, land},
        // A sinking swimmer gains 28 units/s a second and a falling flyer 200: one frame's drop.
        {"a swimmer sinks", BehaviorType::WATER_AMBIENT, AIPhase::FALL, overLake, false, false,
         overLake.y + 300.0f - 28.0f * kFrame * kFrame},
        {"a flyer falls", BehaviorType::FLYING_AMBIENT, AIPhase::FALL, onLand, false, false,
         onLand.y + 300.0f - 200.0f * kFrame * kFrame},
        {"a flyer floats on the lake", BehaviorType::FLYING_AMBIENT, AIPhase::DIE, overLake, false, false,
         surface - 40.0f / 16.0f * 2.0f},
        {"a flyer on land", BehaviorType::FLYING_AMBIENT, AIPhase::DIE, onLand, false, false, land},
        {"carried", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::DIE, onLand, true, false, NAN},
        {"in a ragdoll", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::DIE, onLand, false, true, NAN},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        json record = CreatureTestWorld::record(row.type);
        testing::internal::CaptureStdout();
        auto body = rig.creature(record, lake);
        testing::internal::GetCapturedStdout();
        body->config.scale = 2.0f;
        body->config.heightOffset = 0.0f;
        body->config.perch.takeoffAnim = "WALK";
        body->config.perch.landAnim = "WALK";
        body->config.perch.swimAnim = "SWIM";
        body->dead = true;
        body->phase = row.phase;
        body->carried = row.carried;
        body->ragdollDriven = row.ragdoll;
        body->speed = 1.0f;
        body->position = row.place + glm::vec3(0.0f, 300.0f, 0.0f);
        body->Process(1.0, 1.0 / 30.0);
        // A carried body still takes its movement step, whose height settles by 2 x scale a step.
        const float heldHeight = row.place.y + 300.0f - (row.carried ? 2.0f * body->config.scale : 0.0f);
        const float expected = std::isnan(row.height) ? heldHeight : row.height;
        EXPECT_NEAR(body->position.y, expected, 1e-3f);
        const bool floats = std::string(row.what) == "a flyer floats on the lake";
        EXPECT_EQ(body->speed == 0.0f, floats) << "only a floating flyer stops here";
        const bool fallsAsBody = row.phase == AIPhase::FALL && row.type != BehaviorType::AGGRESSIVE_PREDATOR;
        EXPECT_EQ(body->lastProcessTime, fallsAsBody ? 0.0 : 1.0);
    }
}

TEST(KRClassicAIController, TheEatClipIsVoicedOnceWithTheKillsLoopAndReach)
{
    CreatureRig rig;
    const auto flat = rig.map(Map::Flat);
    const struct {
        const char* what;
        AIPhase phase;
        float weight;
        bool eatOnce, takedown;
        std::int32_t killType;   // 0 feeds, 1 ragdolls, -1 none
        bool plays, loops;
        int reach;
    } cases[] = {
        {"feeding", AIPhase::EAT, 1.0f, false, false, -1, true, true, 700},
        {"heavy", AIPhase::EAT, 2.0f, false, false, 0, true, true, 989},
        {"huge", AIPhase::EAT, 9.0f, false, false, 0, true, true, 1400},
        {"feather", AIPhase::EAT, 0.01f, false, false, 0, true, true, 700},
        {"eats once", AIPhase::EAT, 1.0f, true, false, -1, true, false, 700},
        {"a kill left lying", AIPhase::EAT, 1.0f, false, false, 1, true, false, 700},
        {"a takedown", AIPhase::EAT, 1.0f, false, true, 0, true, false, 700},
        {"not eating", AIPhase::RUN, 1.0f, false, false, -1, false, false, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        auto manager = std::make_shared<krtest::RecordingAudioManager>();
        json record = CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR);
        record["character"] = {{"weight", row.weight}};
        record["eatAnimOnce"] = row.eatOnce;
        record["killTypes"] = json::array({{{"animation", "EAT"}, {"then", "feed"}},
                                           {{"animation", "EAT"}, {"then", "ragdoll"}}});
        testing::internal::CaptureStdout();
        auto creature = rig.creature(record, flat, manager);
        testing::internal::GetCapturedStdout();
        creature->setPosition(atTile(100, 100));
        creature->phase = row.phase;
        creature->takedownKill = row.takedown;
        creature->killTypeIndex = row.killType;
        creature->setAnimation("EAT", true);
        creature->currentAnimation = "WALK";
        creature->setAnimation("EAT", true);   // the clip voiced last is not voiced again
        const auto played = manager->played();
        ASSERT_EQ(played.size(), row.plays ? 1u : 0u);
        if (!row.plays) continue;
        EXPECT_EQ(played[0].source->isLooped(), row.loops);
        EXPECT_EQ(played[0].source->getMaxDistance(), static_cast<float>(row.reach));
        EXPECT_EQ(played[0].source->getPosition(), creature->position);
        EXPECT_EQ(creature->lastVoicedClip, "EAT");
    }
}

TEST(KRClassicAIController, AnEatVoiceAskedForOnAWorkerWaitsForTheMainThread)
{
    CreatureRig rig;
    const auto flat = rig.map(Map::Flat);
    auto manager = std::make_shared<krtest::RecordingAudioManager>();
    testing::internal::CaptureStdout();
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), flat, manager);
    testing::internal::GetCapturedStdout();
    clearAIDeferredAudioQueue();
    creature->phase = AIPhase::EAT;
    creature->setDeferAudio(true);
    creature->setAnimation("EAT", true);
    EXPECT_TRUE(manager->played().empty());
    getAIDeferredAudioQueue().flush(manager.get());
    ASSERT_EQ(manager->played().size(), 1u);
    EXPECT_EQ(manager->played()[0].thread, std::this_thread::get_id());
}

TEST(KRClassicAIController, TheCurrentClipIsVoicedAndRepeatedByPhase)
{
    CreatureRig rig;
    const auto lake = rig.map(Map::Water);
    const glm::vec3 land = atTile(40, 40), water = atTile(128, 128);
    const struct {
        const char* what;
        BehaviorType type;
        AIPhase phase;
        const char* clip;
        bool eatOnce, takedown;
        std::int32_t killType;
        glm::vec3 place, hunter;
        int plays;   // at the clip change, and once more a clip's length later when it repeats
    } cases[] = {
        {"walking", BehaviorType::PURE_HERBIVORE, AIPhase::WALK, "WALK", false, false, -1, land, land, 2},
        {"feeding", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::EAT, "EAT", false, false, -1, land, land, 2},
        {"feeding on its kill", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::EAT, "EAT", false, false, 0, land, land, 2},
        {"eating once", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::EAT, "EAT", true, false, -1, land, land, 1},
        {"a kill left lying", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::EAT, "EAT", false, false, 1, land, land, 1},
        {"a takedown", BehaviorType::AGGRESSIVE_PREDATOR, AIPhase::EAT, "EAT", false, true, 0, land, land, 1},
        {"asleep", BehaviorType::PURE_HERBIVORE, AIPhase::SLEEP, "SLEEP", false, false, -1, land, land, 2},
        {"stunned", BehaviorType::PURE_HERBIVORE, AIPhase::STUNNED, "STUN", false, false, -1, land, land, 1},
        {"swimming after a swimmer", BehaviorType::WATER_AMBIENT, AIPhase::SWIM, "SWIM", false, false, -1, water, water, 2},
        {"walking in the water", BehaviorType::WATER_AMBIENT, AIPhase::WALK, "WALK", false, false, -1, water, water, 0},
        {"its hunter on land", BehaviorType::WATER_AMBIENT, AIPhase::SWIM, "SWIM", false, false, -1, water, land, 0},
        {"eating whatever the hunter does", BehaviorType::WATER_AMBIENT, AIPhase::EAT, "EAT", false, false, -1, water, land, 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        auto manager = std::make_shared<krtest::RecordingAudioManager>();
        json record = CreatureTestWorld::record(row.type);
        record["eatAnimOnce"] = row.eatOnce;
        record["killTypes"] = json::array({{{"animation", "EAT"}, {"then", "feed"}},
                                           {{"animation", "EAT"}, {"then", "ragdoll"}}});
        testing::internal::CaptureStdout();
        auto creature = rig.creature(record, lake, manager);
        testing::internal::GetCapturedStdout();
        creature->position = row.place;
        creature->playerPosition = row.hunter;
        creature->inDeepWater = row.place == water;
        creature->phase = row.phase;
        creature->takedownKill = row.takedown;
        creature->killTypeIndex = row.killType;
        creature->currentAnimation = row.clip;
        creature->animationLooping = true;
        creature->animationDurationMs = rig.model->getAnimationDurationMs(row.clip);
        ASSERT_GT(creature->animationDurationMs, 0);
        const glm::vec2 listener = creature->getWorldPosition();
        const double start = creature->spawnTime + 2.0;
        creature->updateAudio(start, listener);
        creature->updateAudio(start + creature->animationDurationMs / 1000.0 + 0.01, listener);
        EXPECT_EQ(static_cast<int>(manager->played().size()), row.plays);
    }
}
