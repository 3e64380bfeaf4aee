// The spawn procedure: packs opened and filled to their least size at formation places, leaders
// and members of a named pack, joiners refused for a nearby player or left on their own tile by a
// dead leader, water species given the spawn's depths, pooled bodies taken from and given back to
// the pool, the density gate, and the running spawn names.
#include "SpawnerTestRig.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2MapFile.h"
#include "network/KRRemotePlayerController.h"
#include "platform/DebugConfig.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <iostream>
#include <cmath>

namespace {

using krtest::CreatureTestWorld;
using krtest::SpawnerTestRig;
using nlohmann::json;
using Category = KRDensityMeter::Category;

struct SpawnProcedure : ::testing::Test {
    SpawnProcedure() : rig(CreatureTestWorld::Map::Flat) { testing::internal::CaptureStdout(); }
    // Failures are printed on standard output too: they are shown again when the test failed.
    ~SpawnProcedure() override
    {
        const std::string text = testing::internal::GetCapturedStdout();
        if (HasFailure()) {
            std::cerr << text;
        }
    }

    std::string printed()
    {
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return text;
    }

    // A herbivore spawner around the map's centre with the herd object given.
    std::unique_ptr<KRAISpawner> herdSpawner(const json& herd, const std::string& name,
                                             const std::string& controller = "ClassicAI", json block = json::object())
    {
        if (!block.contains("radius")) {
            block["radius"] = 6;
        }
        json record = rig.record(BehaviorType::PURE_HERBIVORE, block, controller);
        record["position"] = {128, 128};
        record["attachAI"]["args"]["behavior"] = {{"herd", herd}};
        return rig.make(record, name);
    }

    SpawnerTestRig rig;
};

TEST_F(SpawnProcedure, AMemberWithoutAnOpenPackMakesNothingAndSaysNothing)
{
    krtest::ScopedValue debug(DebugConfig::getInstance().aiSpawnerDebug, true);
    auto members = herdSpawner({{"maxSize", 4}, {"pack", "raptors"}, {"role", "member"}}, "Follower");
    printed();
    EXPECT_EQ(members->spawnEntity(), nullptr);
    EXPECT_FALSE(members->spawnedThisCall);
    EXPECT_TRUE(rig.creatures.empty());
    EXPECT_EQ(printed(), "");
}

TEST_F(SpawnProcedure, AHerdWithoutARoleOpensAPackAndFillsItToItsLeastSizeAtOnce)
{
    rig.meter.configure(2000, 256, 256);
    auto herd = herdSpawner({{"minSize", 3}, {"maxSize", 5}, {"density", 1.5}}, "Grazer");
    herd->densityMeter = &rig.meter;
    herd->category = Category::AmbientGround;
    herd->spawnEntity();
    ASSERT_EQ(rig.creatures.size(), 3u);
    const KRClassicAIController& leader = *rig.creatures[0];
    const Pack* pack = KRPackManager::instance().getPack(static_cast<std::uint32_t>(leader.packId));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->members.size(), 3u);
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        const KRClassicAIController& member = *rig.creatures[static_cast<std::size_t>(slot)];
        EXPECT_EQ(member.packSlot, slot);
        EXPECT_EQ(member.packId, leader.packId);
        EXPECT_EQ(pack->members[static_cast<std::size_t>(slot)], member.uniqueId);
        EXPECT_EQ(member.spawnName, "Grazer_" + std::to_string(slot + 1));
        const glm::vec3 place = KRPackManager::calculateFormationPosition(slot, leader.position, 0.0f, 1.5f, false, 0.0f);
        EXPECT_NEAR(member.position.x, place.x, 1e-3f) << "slot " << slot;
        EXPECT_NEAR(member.position.z, place.z, 1e-3f) << "slot " << slot;
    }
    EXPECT_EQ(rig.meter.currentCount(Category::AmbientGround), 1) << "a pack counts once";
    EXPECT_EQ(herd->getActiveCount(), 3);

    auto single = herdSpawner({{"minSize", 1}, {"maxSize", 3}}, "Lone");
    single->spawnEntity();
    EXPECT_EQ(rig.creatures.size(), 4u) << "a least size of 1 makes one creature";
}

TEST_F(SpawnProcedure, LeadersOpenPacksAndMembersJoinBesideThem)
{
    auto leaders = herdSpawner({{"maxSize", 4}, {"pack", "raptors"}, {"role", "leader"}}, "Boss");
    auto members = herdSpawner({{"maxSize", 4}, {"pack", "raptors"}, {"role", "member"}, {"count", {1, 2}}}, "Minion");
    ASSERT_EQ(members->packKind.maxCount, 2);
    EXPECT_EQ(members->packKind.name, "Minion");
    leaders->spawnEntity();
    ASSERT_EQ(rig.creatures.size(), 1u) << "a leader opens its pack alone";
    const KRClassicAIController& boss = *rig.creatures[0];
    EXPECT_EQ(boss.packSlot, 0);

    members->spawnEntity();
    ASSERT_EQ(rig.creatures.size(), 2u);
    const KRClassicAIController& joiner = *rig.creatures[1];
    EXPECT_EQ(joiner.packId, boss.packId);
    EXPECT_EQ(joiner.packSlot, 1);
    EXPECT_EQ(joiner.spawnName, "Minion_1");
    const glm::vec3 beside = KRPackManager::calculateFormationPosition(1, boss.position, boss.alpha, 2.0f, false, 0.0f);
    EXPECT_NEAR(joiner.position.x, beside.x, 1e-3f);
    EXPECT_NEAR(joiner.position.z, beside.z, 1e-3f);
    leaders->spawnEntity();
    EXPECT_EQ(rig.creatures.back()->spawnName, "Boss_2") << "names run on per spawner";
}

TEST_F(SpawnProcedure, AJoinerRefusedBesideTheLeaderForAPlayerMakesNothingAndGivesItsBodyBack)
{
    auto leaders = herdSpawner({{"maxSize", 4}, {"pack", "herd"}, {"role", "leader"}}, "Lead");
    leaders->spawnEntity();
    ASSERT_EQ(rig.creatures.size(), 1u);
    const glm::vec3 leaderAt = rig.creatures[0]->position;

    KRAIEntityPool::PoolConfig warm;
    warm.modelFile = rig.modelFile();
    warm.animation = "IDLE";
    warm.prewarmCount = 1;
    rig.pool->prewarm(warm);
    auto bodies = herdSpawner({{"maxSize", 4}, {"pack", "herd"}, {"role", "member"}}, "Pooled", "Body",
                              {{"minPlayerDistance", 40}, {"radius", 60}});
    std::vector<glm::vec3> players{leaderAt};
    bodies->playerPositions = &players;
    EXPECT_EQ(bodies->spawnEntity(), nullptr);
    EXPECT_TRUE(bodies->refusedNearPlayer);
    EXPECT_FALSE(bodies->spawnedThisCall);
    EXPECT_TRUE(rig.bodies.empty());
    const PoolStats stats = rig.pool->getStats(rig.modelFile());
    EXPECT_EQ(stats.hits, 1);
    EXPECT_EQ(stats.released, 1) << "the body went back";
    EXPECT_EQ(stats.available, 1);
}

TEST_F(SpawnProcedure, ADeadLeaderLeavesJoinersOnTheirOwnTileStillInItsPack)
{
    auto leaders = herdSpawner({{"maxSize", 4}, {"pack", "herd"}, {"role", "leader"}}, "Lead");
    auto members = herdSpawner({{"maxSize", 4}, {"pack", "herd"}, {"role", "member"}}, "Member");
    leaders->spawnEntity();
    ASSERT_EQ(rig.creatures.size(), 1u);
    rig.creatures[0]->dead = true;
    EXPECT_FALSE(members->besideOpenPackLeader(0.0f));
    members->spawnEntity();
    ASSERT_EQ(rig.creatures.size(), 2u);
    const KRClassicAIController& joiner = *rig.creatures[1];
    EXPECT_EQ(joiner.packId, rig.creatures[0]->packId);
    const float tileX = (joiner.position.x - 8.0f) / 16.0f, tileZ = (joiner.position.z - 8.0f) / 16.0f;
    EXPECT_LE(std::hypot(tileX - 128.0f, tileZ - 128.0f), 6.0f) << "placed by its own tile search";
}

TEST(SpawnProcedureWater, WaterSpeciesTakeTheSpawnsDepths)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Water);
    testing::internal::CaptureStdout();
    const float depth = rig.map()->getWaterDepth(128, 128, rig.resources().get());
    ASSERT_GT(depth, 0.5f);
    struct DepthCase {
        const char* what;
        BehaviorType species;
        json spawner;
        float minDepth, maxDepth;
    };
    const DepthCase cases[] = {
        {"no depths anywhere", BehaviorType::PURE_HERBIVORE, json::object(), 1.0f, FLT_MAX},
        {"the spawn's depths", BehaviorType::PURE_HERBIVORE, {{"minDepth", 0.5}, {"maxDepth", depth + 1}}, 0.5f, depth + 1},
        {"its own least depth is kept", BehaviorType::WATER_AMBIENT, {{"maxDepth", depth + 2}}, 2.0f, depth + 2},
    };
    for (const DepthCase& c : cases) {
        json block = c.spawner;
        block["terrain"] = "water";
        block["radius"] = 20;
        json record = rig.record(c.species, block);
        record["position"] = {128, 128};
        auto spawner = rig.make(record);
        spawner->spawnEntity();
        ASSERT_TRUE(spawner->spawnedThisCall) << c.what;
        const KRClassicAIController& swimmer = *rig.creatures.back();
        EXPECT_EQ(swimmer.config.waterMinDepth, c.minDepth) << c.what;
        EXPECT_EQ(swimmer.config.waterMaxDepth, c.maxDepth) << c.what;
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(SpawnProcedure, PooledBodiesComeFromThePoolAndGoBackWithTheirSpawner)
{
    krtest::ScriptedClock clock(40.0);
    rig.meter.configure(2000, 256, 256);
    KRAIEntityPool::PoolConfig warm;
    warm.modelFile = rig.modelFile();
    warm.animation = "IDLE";
    warm.prewarmCount = 2;
    rig.pool->prewarm(warm);
    json record = rig.record(BehaviorType::PURE_HERBIVORE, {{"radius", 4}}, "RemoteBody");
    record["position"] = {128, 128};
    record["attachAI"]["args"]["character"] = {{"heightOffset", 5.0}};
    auto spawner = rig.make(record);
    spawner->densityMeter = &rig.meter;
    spawner->category = Category::AmbientFlying;

    KRAISpawner::Body body = spawner->spawnEntity();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(spawner->spawnedThisCall);
    ASSERT_EQ(rig.bodies.size(), 1u);
    EXPECT_EQ(rig.bodies[0], body);
    EXPECT_EQ(body->densityCategory, static_cast<std::uint8_t>(Category::AmbientFlying));
    EXPECT_EQ(body->animationStartTime, 40.0) << "its clip starts as it is placed";
    const glm::vec3 at = body->getPosition();
    EXPECT_FLOAT_EQ(at.y, rig.map()->getHeightAtWorldPosition(at) - 0.75f + 5.0f);
    EXPECT_EQ(rig.meter.currentCount(Category::AmbientFlying), 1);
    EXPECT_EQ(spawner->totalSpawned, 1);
    EXPECT_EQ(spawner->getActiveCount(), 1);
    EXPECT_EQ(rig.pool->getStats(rig.modelFile()).available, 1);

    body.reset();
    spawner.reset();
    EXPECT_EQ(rig.pool->getStats(rig.modelFile()).available, 2) << "the spawner's bodies go back to the pool";

    auto unpooled = KRAISpawner::create(record, rig.map(), rig.resources(), &rig.preloader, nullptr, nullptr, nullptr,
                                        &rig.bodies, nullptr, "Unpooled", &rig.creatures, -1);
    EXPECT_NE(unpooled->spawnEntity(), nullptr) << "without a pool the body is made from the model";
}

TEST_F(SpawnProcedure, TheDensityGateWaitsForCapacityButNotForAnOpenPack)
{
    rig.meter.configure(0, 256, 256);   // Low: flying cap 1
    auto herd = herdSpawner({{"minSize", 2}, {"maxSize", 3}, {"sizeWeights", {0, 1}}}, "Flock");
    herd->densityMeter = &rig.meter;
    herd->category = Category::AmbientFlying;
    herd->spawnEntity();
    EXPECT_EQ(rig.creatures.size(), 2u) << "a new pack of three filled to its least size";
    EXPECT_FALSE(rig.meter.hasCapacity(Category::AmbientFlying));
    herd->spawnEntity();
    EXPECT_EQ(rig.creatures.size(), 3u) << "joining the open pack needs no capacity";
    EXPECT_EQ(rig.meter.currentCount(Category::AmbientFlying), 1);
    herd->spawnEntity();
    EXPECT_EQ(rig.creatures.size(), 3u) << "a new pack waits for capacity";
}

TEST_F(SpawnProcedure, AModelThatDoesNotLoadEndsTheAttempt)
{
    json record = rig.record(BehaviorType::PURE_HERBIVORE, {{"radius", 4}});
    record["position"] = {128, 128};
    record["file"] = "missing.car";
    auto spawner = rig.make(record, "Ghost");
    printed();
    spawner->spawnEntity();
    EXPECT_NE(printed().find("[Spawner] Cannot spawn ClassicAI - failed to load CAR file: missing.car"),
              std::string::npos);
    EXPECT_FALSE(spawner->spawnedThisCall);
    EXPECT_EQ(spawner->totalSpawned, 1);

    record["attachAI"]["controller"] = "Other";
    auto body = rig.make(record, "GhostBody");
    body->pool = nullptr;
    body->spawnEntity();
    EXPECT_NE(printed().find("[Spawner] Cannot spawn - failed to load CAR file: missing.car"), std::string::npos);

    record["attachAI"]["controller"] = "ClassicAI";
    record["attachAI"]["args"] = {{"behavior", "not an object but a text"}, {"name", 5}};
    record["file"] = rig.modelFile();
    auto broken = rig.make(record, "Broken");
    broken->spawnEntity();
    const std::string said = printed();
    EXPECT_NE(said.find("[Spawner] Failed to spawn entity: "), std::string::npos) << said;
    EXPECT_FALSE(broken->spawnedThisCall);
}

} // namespace
