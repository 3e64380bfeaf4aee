// Where a creature's feet meet the ground: probes from the bottom of a legacy or glTF body, the
// animated feet of the walking clip stamped into the trail as they come down, the body's ground
// contact and height, and the tilt line of the debug window.
#include "ai/core/KRGaitTable.h"
#include "render/core/KRPBRMaterial.h"
#include "support/CreatureMapRig.h"
#include "support/FourFootedGlb.h"
#include "support/RecordingTrailMap.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"
#include "world/KRAIRenderBackendGLB.h"
#include "world/KRGLTFCharacterModel.h"
#include "world/KRTrailMap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using krtest::LegacyCarWriter;
using Map = CreatureTestWorld::Map;

// A block standing on pointed feet at the given (x, z) places: each foot a pyramid from its tip on
// the ground to a base 2 units up, the block from 2 to 12 units. Its clips never move; with fewer
// than three feet nothing of it is low enough to find a gait in.
LegacyCarWriter standingBlock(const std::vector<glm::vec2>& feet)
{
    LegacyCarWriter writer;
    writer.name("Block").box({-8, 2, -12}, {8, 12, 12}, 0);
    for (const glm::vec2& foot : feet) {
        const int tip = writer.vertexCount();
        writer.vertex({foot.x, 0, foot.y});
        for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
            writer.vertex({foot.x + corner.x, 2, foot.y + corner.y});
        }
        for (int side = 0; side < 4; ++side) writer.face(tip, tip + 1 + side, tip + 1 + (side + 1) % 4);
        writer.face(tip + 1, tip + 3, tip + 2).face(tip + 1, tip + 4, tip + 3);
    }
    std::vector<glm::vec3> pose;
    for (const auto& vertex : writer.vertices()) pose.push_back(vertex.position);
    writer.texture(1);
    writer.animation("WALK", 10, std::vector<std::vector<glm::vec3>>(4, pose));
    writer.animation("IDLE", 10, std::vector<std::vector<glm::vec3>>(4, pose));
    return writer;
}

nlohmann::json herbivoreRecord()
{
    return CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
}

} // namespace

TEST(CreatureGait, ProbesComeFromTheBottomOfALegacyOrGlbBody)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    const struct {
        const char* name;
        std::vector<glm::vec2> feet;
        std::size_t probes;
    } bodies[] = {
        {"four corner feet", {{-6, -10}, {6, -10}, {-6, 10}, {6, 10}}, 4},
        {"feet in the middle band", {{-6, 0}, {6, 0}}, 2},
    };
    for (const auto& row : bodies) {
        SCOPED_TRACE(row.name);
        auto block = rig.creature(herbivoreRecord(), 100, 100, rig.model(standingBlock(row.feet), std::string(row.name) + ".CAR"));
        block->computeGroundContactProbes();
        ASSERT_EQ(block->contactProbes.size(), row.probes);
        for (const auto& probe : block->contactProbes) {
            const auto near = std::find_if(row.feet.begin(), row.feet.end(), [&](const glm::vec2& foot) {
                return std::hypot(probe.x - foot.x, probe.z - foot.y) < 0.25f;   // the loader centres the model a little
            });
            EXPECT_NE(near, row.feet.end()) << "a probe sits under a foot at " << probe.x << ", " << probe.z;
        }
        block->nearestPlayerTiles = 5.0f;
        block->ProcessMovement(0.02, 20.0f);
        EXPECT_EQ(block->contactHeightInUse, row.probes > 2) << "two probes give no plane";
    }

    LegacyCarWriter flat;
    flat.name("Flat").vertex({0, 0, 0}).vertex({4, 0, 0}).vertex({0, 0, 4}).face(0, 1, 2).texture(1);
    flat.animation("WALK", 10, std::vector<std::vector<glm::vec3>>(2, {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}}));
    auto sheet = rig.creature(herbivoreRecord(), 100, 100, rig.model(flat, "FLAT.CAR"));
    testing::internal::CaptureStdout();
    sheet->computeGroundContactProbes();
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::ContainsRegex("\\[ContactProbes\\] TestPURE_HERBIVORE: skipping, degenerate model bounds "
                                       "\\([0-9.]+ x 0 x [0-9.]+\\)\n"));
    EXPECT_TRUE(sheet->contactProbes.empty());
    EXPECT_TRUE(sheet->contactProbesBuilt);

    krtest::RecordingDevice device;
    auto character = std::make_shared<KRGLTFCharacterModel>(device);
    ASSERT_TRUE(character->addAnimation("WALK", krtest::fourFootedGlb(device), 10, nullptr));
    auto glb = rig.creature(herbivoreRecord(), 100, 100);
    glb->setRenderBackend(std::make_unique<KRAIRenderBackendGLB>(character));
    glb->computeGroundContactProbes();
    ASSERT_EQ(glb->contactProbes.size(), 4u) << "the glTF mesh, not the legacy model, gives the probes";
    EXPECT_NEAR(glb->contactProbes[0].x, -5.0f, 1e-4f);
    EXPECT_NEAR(glb->contactProbes[0].z, -10.0f, 1e-4f);
    EXPECT_NEAR(glb->contactProbes[3].x, 5.0f, 1e-4f);
    EXPECT_NEAR(glb->contactProbes[3].z, 10.0f, 1e-4f);
    glb.reset();
    KRPBRMaterial::releaseShaders();
    KRPBRMaterial::setShaderDevice(nullptr);
}

TEST(CreatureGait, AWalkingCreatureStampsEachAnimatedFootAsItComesDown)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(10.0);
    krtest::RecordingTrailMap trail;
    krtest::ScopedValue<KRTrailMap*> trailMap(KRClassicAIController::s_trailMap, &trail);
    auto walker = rig.creature(herbivoreRecord(), 100, 100);
    ASSERT_NE(walker->gaitTable(), nullptr);
    walker->phase = AIPhase::WALK;
    walker->setAnimation("WALK", true);
    walker->speed = 0.3f;
    walker->tgalpha = walker->alpha;
    const int cycleFrames = 16 * 3;   // one second of a 16-frame clip at 48 steps a second
    std::size_t stamped = 0;
    std::vector<int> stampsPerContact;
    for (int frame = 0; frame < cycleFrames; ++frame) {
        clock.advance(1.0 / 48.0);
        walker->ProcessMovement(1.0 / 48.0, 1000.0f / 48.0f);
        const KRGaitContactTracker& feet = walker->gaitTracker;
        ASSERT_TRUE(feet.valid());
        stampsPerContact.resize(feet.contactPositions().size());
        const auto stamps = trail.stamps();
        for (std::size_t s = stamped; s < stamps.size(); ++s) {
            const auto& stamp = stamps[s];
            const auto& places = feet.contactPositions();
            const auto at = std::find_if(places.begin(), places.end(), [&](const glm::vec3& p) {
                return std::fabs(p.x - stamp.x) < 1e-3f && std::fabs(p.z - stamp.z) < 1e-3f;
            });
            ASSERT_NE(at, places.end()) << "a stamp lies under an animated foot";
            const auto i = static_cast<std::size_t>(at - places.begin());
            EXPECT_GE(feet.contactWeights()[i], 0.55f);
            EXPECT_FLOAT_EQ(stamp.radius, feet.contactRadii()[i]);
            EXPECT_FLOAT_EQ(stamp.strength, 0.31f * feet.contactWeights()[i]);
            EXPECT_EQ(stamp.type, TrailStampType::Light);
            ++stampsPerContact[i];
        }
        stamped = stamps.size();
    }
    EXPECT_GT(stamped, 0u);
    EXPECT_LT(stamped, static_cast<std::size_t>(cycleFrames) * stampsPerContact.size() / 4)
        << "a foot is stamped as it comes down, not on every step";
    EXPECT_THAT(stampsPerContact, testing::Each(testing::Le(6))) << "each foot comes down a few times a cycle";
    EXPECT_FALSE(walker->contactDown.empty());

    walker->phase = AIPhase::IDLE;
    walker->speed = 0.0f;
    walker->ProcessMovement(1.0 / 48.0, 1000.0f / 48.0f);
    EXPECT_TRUE(walker->contactDown.empty()) << "no footprints this frame forgets which feet were down";
}

TEST(CreatureGait, WithoutAGaitTableACreatureLeavesFootprintsAtItsProbesEveryStride)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(10.0);
    krtest::RecordingTrailMap trail;
    krtest::ScopedValue<KRTrailMap*> trailMap(KRClassicAIController::s_trailMap, &trail);
    const struct {
        float weight;
        AIPhase phase;
        TrailStampType type;
        float strength;
    } walkers[] = {
        {1.0f, AIPhase::WALK, TrailStampType::Light, 0.31f},
        {2.0f, AIPhase::RUN, TrailStampType::Run, 0.37f},
        {5.0f, AIPhase::WALK, TrailStampType::Run, 0.55f},
        {5.0f, AIPhase::RUN, TrailStampType::HeavyRun, 0.55f},
    };
    const auto block = rig.model(standingBlock({{-6, -10}, {6, 10}}), "BLOCK.CAR");
    std::size_t before = 0;
    for (const auto& row : walkers) {
        SCOPED_TRACE(row.weight);
        auto walker = rig.creature(herbivoreRecord(), 100, 100, block);
        ASSERT_EQ(walker->gaitTable(), nullptr);
        walker->config.weight = row.weight;
        walker->phase = row.phase;
        walker->speed = 1.0f;
        walker->tgalpha = walker->alpha;
        for (int frame = 0; frame < 30; ++frame) walker->ProcessMovement(1.0 / 30.0, 1000.0f / 30.0f);
        const auto stamps = trail.stamps();
        ASSERT_FALSE(walker->contactProbes.empty());
        ASSERT_GT(stamps.size(), before);
        EXPECT_EQ((stamps.size() - before) % walker->contactProbes.size(), 0u) << "every probe stamps together";
        EXPECT_EQ(stamps.back().type, row.type);
        EXPECT_FLOAT_EQ(stamps.back().strength, row.strength);
        before = stamps.size();
    }
}

TEST(CreatureGait, TheFeetDecideGroundContactAndTheBodyItsHeight)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(10.0);
    auto walker = rig.creature(herbivoreRecord(), 100, 100);
    walker->config.scale = 2.0f;
    walker->setYaw(1.0f);
    walker->setAnimation("WALK", true);
    const glm::mat4 placed = walker->buildContactTransform();
    EXPECT_NEAR(placed[3].x, walker->position.x, 1e-4f);
    EXPECT_NEAR(placed[3].z, walker->position.z, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(placed[0])), 2.0f / 16.0f, 1e-5f) << "the model's scale";
    const glm::vec3 forward = glm::vec3(placed * glm::vec4(0, 0, -1, 0));
    EXPECT_NEAR(std::atan2(forward.x, forward.z), walker->alpha, 1e-4f) << "the model faces -z, turned half round";

    const KRGaitContactTracker& feet = walker->updateAnimatedContacts();
    ASSERT_TRUE(feet.valid());
    for (const glm::vec3& foot : feet.contactPositions()) {
        EXPECT_LT(std::hypot(foot.x - walker->position.x, foot.z - walker->position.z), 2.0f) << "under the body";
    }
    EXPECT_TRUE(walker->hasGroundContact());
    walker->position.y += 40.0f;
    walker->updateAnimatedContacts();
    EXPECT_FALSE(walker->hasGroundContact()) << "the feet hang far above the ground";
    EXPECT_NE(walker->getFootprintShapes(), nullptr);

    const auto rest = walker->getGeometry()->GetRestPoseBounds();
    EXPECT_FLOAT_EQ(walker->modelHeightWorld(), (rest.second.y - rest.first.y) * 2.0f / 16.0f) << "before measuring";
    walker->ProcessMovement(0.02, 20.0f);
    EXPECT_FLOAT_EQ(walker->modelHeightWorld(), walker->body.height);

    testing::internal::CaptureStdout();
    auto bodiless = std::make_unique<KRClassicAIController>(herbivoreRecord(), nullptr, nullptr, rig.map(), rig.resources());
    bodiless->setPosition(CreatureMapRig::tileCentre(90, 90));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(bodiless->modelHeightWorld(), 0.0f);
    EXPECT_TRUE(bodiless->hasGroundContact());
    EXPECT_EQ(bodiless->gaitTable(), nullptr);
    EXPECT_EQ(bodiless->getFootprintShapes(), nullptr);
    EXPECT_FALSE(bodiless->updateAnimatedContacts().valid());
    bodiless->ProcessMovement(0.02, 20.0f);
    EXPECT_FLOAT_EQ(bodiless->modelHeightWorld(), 35.0f * bodiless->config.scale) << "the default body";
    EXPECT_TRUE(bodiless->hasGroundContact());

    auto block = rig.creature(herbivoreRecord(), 100, 100, rig.model(standingBlock({{-6, -10}, {6, 10}}), "STILL.CAR"));
    EXPECT_EQ(block->gaitTable(), nullptr) << "no foot ever lifts";
    EXPECT_FALSE(block->updateAnimatedContacts().valid());
}

TEST(CreatureGait, TheDebugWindowGetsTheTiltEverySixtiethStepAndTheGroundSamples)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Flat);
    krtest::ScriptedClock clock(10.0);
    nlohmann::json record = herbivoreRecord();
    record["name"] = "TiltReporter";
    record["DEBUG"] = true;
    auto walker = rig.creature(record, 100, 100);
    walker->setYaw(0.0f);
    walker->phase = AIPhase::IDLE;
    for (int step = 0; step < 120; ++step) walker->ProcessMovement(0.02, 20.0f);
    const float ground = map->getHeightAtWorldPosition(walker->position);
    EXPECT_FLOAT_EQ(walker->tiltSamples.front, ground);
    EXPECT_FLOAT_EQ(walker->tiltSamples.left, ground);
    EXPECT_EQ(walker->tiltSamples.pitchTarget, 0.0f);

    const auto window = KRAIDebugWindow::getOrCreateInstance("TiltReporter_ClassicAI");
    std::vector<std::string> tilts;
    for (const AIDebugMessage& message : window->messages()) {
        if (message.text.rfind("Terrain: ", 0) == 0) tilts.push_back(message.text);
    }
    EXPECT_EQ(tilts.size(), 2u);
    EXPECT_THAT(tilts, testing::Each(testing::MatchesRegex(
                           "Terrain: pitch=-?0\\.0+° roll=-?0\\.0+° \\[(contact|normal)\\] probes=[0-9]+")));
    KRAIDebugWindow::cleanup();
}
