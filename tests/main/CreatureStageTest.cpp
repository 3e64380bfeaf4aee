// The creature stage: its counters per frame, the spike line of a stalled step, and creatures that
// end the same whether the pool or the calling thread ran them.
#include "main/KRCreatureStage.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRDeferredAudioQueue.h"
#include "ai/KRLightSense.h"
#include "ai/KRPackManager.h"
#include "ai/KRThreadPool.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "physics/KRPhysicsWorld.h"
#include "platform/KRProfiler.h"
#include "support/CreatureTestWorld.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingAudioManager.h"
#include "support/RecordingDevice.h"
#include "support/ScriptedFoliageSpread.h"
#include "support/ScriptedClock.h"
#include "support/TempDirectory.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <tuple>

namespace {

using krtest::CreatureTestWorld;

// A flat map, the test world's model and creatures of three archetypes spread over the map.
class StageRig {
public:
    StageRig() : world(folder.path())
    {
        KRTexture::setDevice(&device);
        const auto path = world.writeMap(CreatureTestWorld::Map::Flat);
        testing::internal::CaptureStdout();
        model = std::make_shared<V2CarFile>(world.writeModel().string());
        resources = std::make_shared<V2MapRscFile>(device, CreatureTestWorld::mapType(CreatureTestWorld::Map::Flat),
                                                   CreatureTestWorld::rscPathOf(path).string(), folder.path().string());
        map = std::make_shared<V2MapFile>(CreatureTestWorld::mapType(CreatureTestWorld::Map::Flat), path.string(),
                                          resources, false);
        testing::internal::GetCapturedStdout();
    }
    ~StageRig()
    {
        KRClassicAIController::s_geoTemplateCache.clear();
        KRTexture::setDevice(nullptr);
    }

    // Creatures with ids from firstId on, so two herds made one after the other are alike.
    std::vector<std::unique_ptr<KRClassicAIController>> herd(std::size_t count, std::uint64_t firstId)
    {
        static constexpr BehaviorType kinds[] = {BehaviorType::PURE_HERBIVORE, BehaviorType::AGGRESSIVE_PREDATOR,
                                                 BehaviorType::FLYING_AMBIENT};
        KRClassicAIController::s_nextUniqueID = firstId;
        std::vector<std::unique_ptr<KRClassicAIController>> made;
        testing::internal::CaptureStdout();
        for (std::size_t i = 0; i < count; ++i) {
            auto creature = std::make_unique<KRClassicAIController>(CreatureTestWorld::record(kinds[i % 3]), nullptr,
                                                                    model, map, resources);
            const auto column = static_cast<float>(8 + i % 240);
            const auto row = static_cast<float>(8 + (i / 240) * 7 + i % 5);
            creature->setPosition({column * 16.0f + 3.0f, 0.0f, row * 16.0f + 5.0f});
            made.push_back(std::move(creature));
        }
        testing::internal::GetCapturedStdout();
        return made;
    }

    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    krtest::RecordingDevice device;
    CreatureTestWorld world;
    std::shared_ptr<V2CarFile> model;
    std::shared_ptr<V2MapRscFile> resources;
    std::shared_ptr<V2MapFile> map;
};

std::vector<KRClassicAIController*> listOf(const std::vector<std::unique_ptr<KRClassicAIController>>& herd)
{
    std::vector<KRClassicAIController*> list;
    for (const auto& creature : herd) list.push_back(creature.get());
    return list;
}

// What a creature's step leaves that another run must match.
auto outcomeOf(const KRClassicAIController& c)
{
    return std::make_tuple(c.uniqueId, c.position.x, c.position.y, c.position.z, c.alpha, c.tgalpha,
                           static_cast<int>(c.phase), static_cast<int>(c.state), c.currentAnimation, c.frameCounter,
                           c.inDeepWater, c.despawnRequested, c.dead, c.lastProcessTime);
}

} // namespace

TEST(CreatureStage, CountersStartEveryFrameAtZeroAndReachTheProfilerUnderTheirNames)
{
    KRProfiler profiler(0.0);
    KRCreatureStage stage;
    KRClassicAIController::s_profile.add(KRCreatureStageCounters::Behavior, 5'000'000);
    stage.process({}, KRServiceSeams{}, 1.0, 1.0 / 30.0);
    KRCreatureStage::reportStageTimes(profiler);
    stage.process({}, KRServiceSeams{}, 1.1, 1.0 / 30.0);
    KRCreatureStage::reportStageTimes(profiler);
    const char* expected[] = {"AI.AnimateChar", "AI.Behavior",  "AI.ChannelNav",   "AI.PathRouting",
                              "AI.Detection",   "AI.Collision", "AI.Movement",     "AI.Proximity",
                              "AI.AudioAlerts", "AI.TerrainSlope", "AI.PlayerPos"};
    ASSERT_EQ(profiler.scopes().size(), std::size(expected));
    for (const char* name : expected) {
        SCOPED_TRACE(name);
        const auto found = profiler.scopes().find(name);
        ASSERT_NE(found, profiler.scopes().end());
        EXPECT_EQ(found->second.calls, 2);
        EXPECT_EQ(found->second.total, 0.0) << "a frame starts from zero";
    }
}

TEST(CreatureStage, AStalledStepPrintsTheSpikeLineAndDormantCreaturesRest)
{
    StageRig rig;
    auto herd = rig.herd(9, 1000);
    herd[4]->dormant = true;
    krtest::ScriptedClock clock(10.0);
    KRServiceSeams services;
    double stall = 0.6;
    services.aiWorkerCount = [] { return std::size_t{3}; };
    services.aiParallelFor = [&](std::size_t count, const KRServiceSeams::Body& body) {
        clock.advance(stall);
        for (std::size_t index = 0; index < count; ++index) body(index);
    };
    KRCreatureStage stage;
    testing::internal::CaptureStdout();
    stage.process(listOf(herd), services, 10.0, 1.0 / 30.0);
    stall = 0.4;
    stage.process(listOf(herd), services, 11.0, 1.0 / 30.0);
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string spike = "\n[AI SPIKE] parallelFor took 600ms with 8 active AIs (of 9 total)\n";
    ASSERT_NE(log.find(spike), std::string::npos) << log;
    EXPECT_EQ(log.find("[AI SPIKE]"), log.rfind("[AI SPIKE]")) << "the 400 ms step is no spike";
    EXPECT_EQ(herd[4]->frameCounter, 0u);
    EXPECT_EQ(herd[5]->frameCounter, 2u);
}

TEST(CreatureStage, ThreeHundredCreaturesEndAlikeOnThePoolAndOnTheCallingThread)
{
    StageRig rig;
    const std::uint64_t seedBefore = KRCreatureRandom::sessionSeed();
    KRCreatureRandom::setSessionSeed(2026);
    auto pooled = rig.herd(300, 50'000);
    auto serial = rig.herd(300, 50'000);
    KRCreatureRandom::setSessionSeed(seedBefore);

    KRThreadPool pool(4);
    KRServiceSeams onPool;
    onPool.aiWorkerCount = [&] { return pool.workerCount(); };
    onPool.aiParallelFor = [&](std::size_t count, const KRServiceSeams::Body& body) { pool.parallelFor(count, body); };
    ASSERT_GT(pool.workerCount(), 0u);
    KRCreatureStage poolStage, serialStage;
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 30; ++frame) {
        const double now = 5.0 + frame / 30.0;
        poolStage.process(listOf(pooled), onPool, now, 1.0 / 30.0);
        serialStage.process(listOf(serial), KRServiceSeams{}, now, 1.0 / 30.0);
    }
    testing::internal::GetCapturedStdout();
    for (std::size_t i = 0; i < pooled.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomeOf(*pooled[i]), outcomeOf(*serial[i]));
        EXPECT_EQ(pooled[i]->frameCounter, 30u);
    }
}

TEST(CreatureStage, EveryStepGetsTheFramesInputsAndTheFrameServicesFollow)
{
    StageRig rig;
    auto herd = rig.herd(9, 2000);
    herd[3]->dormant = true;
    KRServiceSeams services;
    services.aiWorkerCount = [] { return std::size_t{2}; };
    KRCreatureStage::Inputs inputs;
    inputs.windAngle = 1.25f;
    inputs.windStrength = 3.0f;
    inputs.viewer = {10.0f, 20.0f, 30.0f};
    KRClassicAIController::PlayerInfo hunter, hidden, player;
    hunter.id = 130;
    hunter.isHunter = true;
    hidden.id = 2;
    hidden.ignored = true;
    player.id = 1;
    player.position = {100.0f, 5.0f, 200.0f};
    player.eyeHeight = 14.5f;
    player.health = 80.0f;
    inputs.players = {hunter, hidden, player};
    std::vector<KRClassicAIController::EngagementPlayer> engaging;
    std::vector<glm::vec3> streamedAround;
    std::vector<double> routesUpdated;
    inputs.setEngagementPlayers = [&](auto players) { engaging = std::move(players); };
    inputs.syncPhysics = [&](const std::vector<glm::vec3>& around) {
        for (const auto& creature : herd) {
            EXPECT_EQ(creature->frameCounter, creature->dormant ? 0u : 1u) << "after every step";
        }
        streamedAround = around;
    };
    inputs.updateChaseRoutes = [&](double now) { routesUpdated.push_back(now); };

    KRCreatureStage stage;
    stage.process(listOf(herd), services, 3.0, 1.0 / 30.0, inputs);

    EXPECT_EQ(engaging, (std::vector<KRClassicAIController::EngagementPlayer>{{1, player.position, true, 80.0f}}));
    EXPECT_EQ(streamedAround, (std::vector<glm::vec3>{inputs.viewer, {}, {}, {100.0f, 19.5f, 200.0f}}));
    EXPECT_EQ(routesUpdated, std::vector<double>{3.0});
    for (std::size_t i = 0; i < herd.size(); ++i) {
        SCOPED_TRACE(i);
        const bool active = i != 3;
        EXPECT_EQ(herd[i]->processedThisFrame, active);
        EXPECT_EQ(herd[i]->windAngle, active ? 1.25f : 0.0f);
        EXPECT_EQ(herd[i]->windStrength, active ? 1.0f : 0.0f);
        EXPECT_EQ(herd[i]->proximityEntryId, active ? static_cast<std::int32_t>(i) : -1);
    }
    KRCreatureStage::settle(listOf(herd), nullptr);
    for (const auto& creature : herd) EXPECT_FALSE(creature->processedThisFrame);
}

TEST(CreatureStage, SoundsAskedForInTheStepsPlayOnlyWhenTheStageSettles)
{
    StageRig rig;
    auto manager = std::make_shared<krtest::RecordingAudioManager>();
    testing::internal::CaptureStdout();
    KRClassicAIController eater(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), manager, rig.model,
                                rig.map, rig.resources);
    testing::internal::GetCapturedStdout();
    eater.setPosition({100.0f * 16.0f, 0.0f, 100.0f * 16.0f});
    clearAIDeferredAudioQueue();
    KRCreatureStage stage;
    stage.process({&eater}, KRServiceSeams{}, 1.0, 1.0 / 30.0);
    eater.phase = AIPhase::EAT;
    eater.setAnimation("EAT", true);   // as a behaviour of the step would
    EXPECT_TRUE(manager->played().empty());
    KRCreatureStage::settle({&eater}, nullptr);
    EXPECT_TRUE(manager->played().empty()) << "without an audio manager the sound stays queued";
    KRCreatureStage::settle({&eater}, manager.get());
    ASSERT_EQ(manager->played().size(), 1u);
    EXPECT_EQ(manager->played()[0].thread, std::this_thread::get_id());
    eater.currentAnimation = "WALK";
    eater.lastVoicedClip.clear();
    eater.setAnimation("EAT", true);
    EXPECT_EQ(manager->played().size(), 2u) << "outside the stage a creature is heard at once";
}

TEST(CreatureStage, BodiesLeaveTheirPacksFromTheWorkersAndThePacksCloseUpAfterTheSteps)
{
    StageRig rig;
    auto herd = rig.herd(40, 3000);
    KRPackManager& packs = KRPackManager::instance();
    std::vector<std::uint32_t> made;
    for (std::size_t first = 0; first < herd.size(); first += 4) {
        made.push_back(packs.createPack(PackConfig{}));
        for (std::size_t slot = 0; slot < 4; ++slot)
            packs.addMemberToPack(made.back(), herd[first + slot]->uniqueId, static_cast<std::int32_t>(slot));
        herd[first]->config.maxHealth = 0.0f;        // the leader lies dead from the first frame
        herd[first + 2]->config.maxHealth = 0.0f;    // and so does one follower
    }
    KRThreadPool pool(4);
    KRServiceSeams onPool;
    onPool.aiWorkerCount = [&] { return pool.workerCount(); };
    onPool.aiParallelFor = [&](std::size_t count, const KRServiceSeams::Body& body) { pool.parallelFor(count, body); };
    KRCreatureStage stage;
    testing::internal::CaptureStdout();
    stage.process(listOf(herd), onPool, 2.0, 1.0 / 30.0);
    testing::internal::GetCapturedStdout();
    for (std::size_t first = 0; first < herd.size(); first += 4) {
        SCOPED_TRACE(first);
        EXPECT_FALSE(packs.getPackId(herd[first]->uniqueId));
        EXPECT_FALSE(packs.getPackId(herd[first + 2]->uniqueId));
        const Pack* pack = packs.getPack(made[first / 4]);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->members, (std::vector<std::uint64_t>{herd[first + 1]->uniqueId, herd[first + 3]->uniqueId}))
            << "the living close up behind the new leader";
    }
    for (const auto& creature : herd) packs.removeMember(creature->uniqueId);
    packs.pruneEmptyPacks();
}

namespace {

// Resources with one leafy model (index 1): a canopy 32 units across the anchor, 25 high.
std::shared_ptr<V2MapRscFile> bushResources()
{
    auto rsc = std::make_shared<V2MapRscFile>();
    KRWorldModel::ObjectInfo info;
    info.radius = 40 * 16;
    info.yHi = 25 * 16;
    auto bush = std::make_unique<KRWorldModel>(info);
    bush->foliageShare = 0.5f;
    bush->boundsMin = {-512.0f, 0.0f, -512.0f};
    bush->boundsMax = {512.0f, 400.0f, 512.0f};
    std::vector<std::unique_ptr<KRWorldModel>> models;
    models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
    models.push_back(std::move(bush));
    rsc->setWorldModels(std::move(models));
    return rsc;
}

} // namespace

TEST(CreatureStage, TheSessionsLightsPlayersCoverAndPhysicsReachTheCreatures)
{
    StageRig rig;
    auto herd = rig.herd(9, 4000);
    KRPhysicsWorld world;
    testing::internal::CaptureStdout();
    for (const auto& creature : herd) creature->initializeCollision(&world);
    testing::internal::GetCapturedStdout();
    KRClassicAIController& watcher = *herd[0];
    KRClassicAIController& neighbour = *herd[1];

    // A torch ten units before the watcher's eyes; a player in a bush beside the neighbour and one
    // in the open beside it.
    std::vector<double> gathered;
    KRLightSense::Dependencies lighting;
    lighting.collectLights = [&](double now, std::vector<KRLightSense::Light>& lights) {
        gathered.push_back(now);
        KRLightSense::Light torch;
        torch.source.position = watcher.position + glm::vec3(0.0f, 20.0f, 0.0f) + watcher.getLookDirection() * 10.0f;
        torch.source.intensity = 2.4f;
        torch.source.range = 200.0f;
        torch.ownerId = 3;
        lights.push_back(torch);
    };
    KRLightSense light(lighting);
    const auto resources = bushResources();
    krtest::ScriptedFoliageSpread foliage;
    const glm::vec3 bush = neighbour.position + glm::vec3(16.0f, 0.0f, 0.0f);
    foliage.add(1, bush);
    KRCreatureStage::Session session;
    session.lightSense = &light;
    session.players = [&] {
        KRClassicAIController::PlayerInfo hidden, open;
        hidden.id = 1;
        hidden.position = bush;
        open.id = 2;
        open.position = neighbour.position + glm::vec3(-40.0f, 0.0f, 0.0f);
        return std::vector<KRClassicAIController::PlayerInfo>{hidden, open};
    };
    session.map = rig.map.get();
    session.resources = resources.get();
    session.foliage = &foliage;
    session.physics = &world;

    // The neighbour was moved after its blocker was made, a player beside it: only the flush
    // takes the box along.
    neighbour.position.x += 8.0f;
    neighbour.nearestPlayerTiles = 5.0f;
    KRCreatureStage::Inputs inputs;
    bool blockersFlushedFirst = false;
    inputs.syncPhysics = [&](const std::vector<glm::vec3>& around) {
        const auto box = world.aiBodyBlocker(neighbour.blockerId);
        blockersFlushedFirst = box && box->center.x == neighbour.position.x;
        EXPECT_EQ(around.size(), 3u) << "the viewer and both players";
    };
    KRCreatureStage stage;
    testing::internal::CaptureStdout();
    stage.process(listOf(herd), KRServiceSeams{}, 4.0, 1.0 / 30.0, session, inputs);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(gathered, std::vector<double>{4.0}) << "the lights are gathered once, before the steps";
    EXPECT_TRUE(watcher.lit);
    EXPECT_GT(watcher.lightLevel, 0.0f);
    for (const auto& creature : herd) {
        ASSERT_EQ(creature->players.size(), 2u);
        EXPECT_FLOAT_EQ(creature->players[0].coverFactor, 1.0f) << "standing at the bush's anchor";
        EXPECT_EQ(creature->players[1].coverFactor, 0.0f);
    }
    EXPECT_TRUE(blockersFlushedFirst) << "the blockers are flushed before the frame's own sync";
    const auto box = world.aiBodyBlocker(neighbour.blockerId);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->inWorld) << "a player stands within 24 tiles";
    EXPECT_FLOAT_EQ(box->center.x, neighbour.position.x);
    EXPECT_FLOAT_EQ(box->center.z, neighbour.position.z);
    for (const auto& creature : herd) creature->cleanupCollision(&world);
}
