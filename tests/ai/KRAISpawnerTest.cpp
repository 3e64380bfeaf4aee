// The AI spawner's record, tile rules and driving: defaults without a "spawner" block, refused
// placement rules, the pinned tile, player and landing clearances, the initial attempts of herds,
// the ceiling and what counts against it, fair-spawn-only spawners, and hostile numbers from mod
// records that must neither crash nor hang the host.
#include "SpawnerTestRig.h"

#include "ai/KRClassicAIController.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/DebugConfig.h"
#include "support/ScopedValue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iostream>
#include <utility>

namespace {

using krtest::CreatureTestWorld;
using krtest::SpawnerHuntMap;
using krtest::SpawnerTestRig;
using nlohmann::json;

// Captures what the test prints; printed() hands it over and goes on capturing.
struct Printed {
    Printed() { testing::internal::CaptureStdout(); }
    // Failures are printed on standard output too: they are shown again when the test failed.
    ~Printed()
    {
        const std::string text = testing::internal::GetCapturedStdout();
        if (::testing::Test::HasFailure()) {
            std::cerr << text;
        }
    }
    std::string operator()()
    {
        std::string text = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return text;
    }
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(AISpawner, ARecordWithoutSpawnerSpawnsEveryFiveSecondsNearTheOrigin)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    Printed printed;
    json record = rig.record(BehaviorType::PURE_HERBIVORE, nullptr);
    record["position"] = json::array({"x", 3});
    auto spawner = rig.make(record);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->frequency, 5000.0f);
    EXPECT_EQ(spawner->radius, 10);
    EXPECT_EQ(spawner->initial, 0);
    EXPECT_EQ(spawner->maxActive, -1);
    EXPECT_EQ(spawner->position, glm::vec2(0.0f, 3.0f)) << "a position element that is no number reads 0";
    EXPECT_FALSE(spawner->dangerous);
    EXPECT_EQ(spawner->groupKey, "Test");
    EXPECT_EQ(spawner->spawnInitial(), 0);

    for (double now : {1000.0, 4999.0}) {
        spawner->update(now);
    }
    EXPECT_TRUE(rig.creatures.empty()) << "no spawn before the first 5 s";
    for (double now = 5000.0; now <= 60000.0; now += 100.0) {
        spawner->update(now);
    }
    ASSERT_EQ(rig.creatures.size(), 12u) << "one every 5 s, no ceiling";
    for (const auto& creature : rig.creatures) {
        EXPECT_LE(std::hypot(creature->position.x / 16.0f - 0.5f, creature->position.z / 16.0f - 3.5f), 10.0f);
    }
}

TEST(AISpawner, RecordKeysAndTheDangerOfTheSpecies)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    Printed printed;
    json record = rig.record(BehaviorType::AGGRESSIVE_PREDATOR,
                             {{"frequency", 750}, {"radius", -1}, {"initial", 4}, {"maxActive", 9},
                              {"abundance", 2.5}, {"densityInfluence", 7}, {"dormant", true}, {"chance", 0.25},
                              {"terrain", "coast"}});
    record["position"] = {12.7, 40};
    record["hdMaterials"] = {{"hd", "a.dds"}, {"normal", 3}, {"response", ""}};
    auto spawner = rig.make(record, "Raptor", 4);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->frequency, 750.0f);
    EXPECT_EQ(spawner->radius, -1);
    EXPECT_EQ(spawner->configuredInitial, 4);
    EXPECT_EQ(spawner->configuredMaxActive, 9);
    EXPECT_EQ(spawner->abundance, 2.5f);
    EXPECT_EQ(spawner->densityInfluence, 1.0f) << "clamped to 0..1";
    EXPECT_TRUE(spawner->dormant);
    EXPECT_EQ(spawner->placement.chance, 0.25f);
    EXPECT_EQ(spawner->placement.terrain, "coast");
    EXPECT_EQ(spawner->position, glm::vec2(12.0f, 40.0f)) << "read as integers";
    EXPECT_EQ(spawner->sidecars.hd, "a.dds");
    EXPECT_EQ(spawner->sidecars.normal, "") << "a non-string path is left empty";
    EXPECT_TRUE(spawner->dangerous);
    EXPECT_EQ(spawner->playerClearTiles(), 60.0f);

    struct DangerCase {
        const char* what;
        json attachAI;
        bool dangerous;
    };
    const DangerCase cases[] = {
        {"no attachAI", nullptr, true},
        {"attachAI without args", {{"controller", "ClassicAI"}}, true},
        {"a herbivore", {{"args", {{"behaviorType", "pureHerbivore"}}}}, false},
        {"a flyer that bites", {{"args", {{"behaviorType", "FLYING_AMBIENT"}, {"behavior", {{"damageOnContact", true}}}}}}, true},
        {"args that are no object", {{"args", 5}}, true},
    };
    for (const DangerCase& c : cases) {
        json entry = {{"file", rig.modelFile()}, {"spawner", {{"minPlayerDistance", 75}}}};
        if (!c.attachAI.is_null()) {
            entry["attachAI"] = c.attachAI;
        }
        auto made = rig.make(entry);
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(made->dangerous, c.dangerous) << c.what;
        EXPECT_EQ(made->playerClearTiles(), 75.0f) << c.what << ": minPlayerDistance wins when larger";
    }
}

TEST(AISpawner, AMistypedPlacementKeyRefusesTheSpawnerNamingTheKey)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    Printed printed;
    for (const char* key : {"terrain", "minHeight", "maxHeight", "minDepth", "maxDepth", "coastRadius",
                            "respectDanger", "chance", "minPlayerDistance"}) {
        json spawner = {{"initial", 1}};
        spawner[key] = json::array({"wrong"});
        EXPECT_EQ(rig.make(rig.record(BehaviorType::PURE_HERBIVORE, spawner), "Broken"), nullptr) << key;
        const std::string said = printed();
        EXPECT_TRUE(contains(said, std::string("\"") + key + "\"")) << said;
        EXPECT_TRUE(contains(said, "spawn Broken")) << said;
    }
    auto sound = rig.make(rig.record(BehaviorType::PURE_HERBIVORE, {{"frequency", "often"}, {"initial", "two"}}));
    ASSERT_NE(sound, nullptr) << "other malformed spawner keys fall back to their defaults";
    EXPECT_EQ(sound->frequency, 5000.0f);
    EXPECT_EQ(sound->initial, 0);
}

TEST(AISpawner, PinnedTileLogsEveryAttemptUnlessAPlayerIsTheReason)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    Printed printed;
    json record = rig.record(BehaviorType::PURE_HERBIVORE, {{"radius", 0}, {"frequency", 100}, {"minPlayerDistance", 10}});
    record["position"] = {0, 0};
    auto edge = rig.make(record);
    for (double now : {100.0, 200.0, 300.0}) {
        edge->update(now);
    }
    std::string said = printed();
    std::size_t lines = 0;
    for (std::size_t at = said.find("[Spawner] Pinned spawn tile (0, 0) is not safe"); at != std::string::npos;
         at = said.find("[Spawner] Pinned spawn tile (0, 0) is not safe", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 3u) << said;
    EXPECT_TRUE(contains(said, "[Spawner] Cannot spawn - no safe location found"));

    record["position"] = {100, 100};
    auto home = rig.make(record);
    std::vector<glm::vec3> players{{100 * 16.0f + 8.0f, 0.0f, 100 * 16.0f + 8.0f}};
    home->playerPositions = &players;
    home->update(100.0);
    EXPECT_TRUE(home->refusedNearPlayer);
    EXPECT_TRUE(rig.creatures.empty());
    EXPECT_EQ(printed(), "") << "a refusal for a player is temporary and silent";

    players.front().x += 10.0f * 16.0f;   // 10 tiles away: just enough
    home->update(200.0);
    ASSERT_EQ(rig.creatures.size(), 1u);
    EXPECT_EQ(rig.creatures.front()->position.x, 100 * 16.0f + 8.0f);
}

TEST(AISpawner, ClearancesFromPlayersAndLandings)
{
    SpawnerTestRig rig;   // the hunt map and its landings
    Printed printed;
    ASSERT_EQ(SpawnerHuntMap::kLandings[1], glm::ivec2(120, 120));
    std::vector<glm::vec3> players;
    struct ClearCase {
        const char* what;
        BehaviorType species;
        float minPlayerDistance;
        glm::vec2 tile;
        glm::vec2 playerTile;   // negative: no player
        bool safe;
        bool nearPlayer;
    };
    const glm::vec2 far{-1.0f, -1.0f};
    const ClearCase cases[] = {
        {"harmless, 20 from the landing", BehaviorType::PURE_HERBIVORE, 0, {140, 120}, far, true, false},
        {"harmless, 19.5 from the landing", BehaviorType::PURE_HERBIVORE, 0, {139.5f, 120}, far, false, false},
        {"dangerous, 59 from the landing", BehaviorType::APEX_PREDATOR, 0, {120, 179}, far, false, false},
        {"dangerous, 60 from the landing", BehaviorType::APEX_PREDATOR, 0, {120, 180}, far, true, false},
        {"harmless, player 10 tiles off, no distance", BehaviorType::PURE_HERBIVORE, 0, {120, 180}, {130, 180}, true, false},
        {"harmless, player inside minPlayerDistance", BehaviorType::PURE_HERBIVORE, 15, {120, 180}, {130, 180}, false, true},
        {"harmless, player at minPlayerDistance", BehaviorType::PURE_HERBIVORE, 15, {120, 180}, {135, 180}, true, false},
        {"dangerous, player 59 tiles off despite a small distance", BehaviorType::AGGRESSIVE_PREDATOR, 5, {120, 180},
         {179, 180}, false, true},
        {"dangerous, player 60 tiles off", BehaviorType::AGGRESSIVE_PREDATOR, 5, {120, 180}, {180, 180}, true, false},
    };
    for (const ClearCase& c : cases) {
        auto spawner = rig.make(rig.record(c.species, {{"minPlayerDistance", c.minPlayerDistance}}));
        players.clear();
        if (c.playerTile.x >= 0.0f) {
            players.push_back({(c.playerTile.x + 0.5f) * 16.0f, 0.0f, (c.playerTile.y + 0.5f) * 16.0f});
        }
        spawner->playerPositions = &players;
        spawner->refusedNearPlayer = false;
        EXPECT_EQ(spawner->placementSafe(c.tile), c.safe) << c.what;
        EXPECT_EQ(spawner->refusedNearPlayer, c.nearPlayer) << c.what;
    }
}

TEST(AISpawner, HerdSpawnersWithoutARoleTryOnePerPackPlace)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    krtest::ScopedValue debug(DebugConfig::getInstance().aiSpawnerDebug, true);
    Printed printed;
    struct AttemptCase {
        const char* what;
        json herd;
        std::int64_t attempts;
    };
    const AttemptCase cases[] = {
        {"maxSize 4, minSize 2: three places a pack", {{"maxSize", 4}, {"minSize", 2}}, 6},
        {"a member count replaces the size range", {{"maxSize", 4}, {"pack", "p"}, {"role", "member"}, {"count", {1, 5}}}, 10},
        {"a leader makes one attempt a pack", {{"maxSize", 4}, {"pack", "p"}, {"role", "leader"}}, 2},
        {"no herd", {{"maxSize", 1}}, 2},
    };
    for (const AttemptCase& c : cases) {
        json record = rig.record(BehaviorType::PURE_HERBIVORE, {{"initial", 2}});
        record["attachAI"]["args"]["behavior"] = {{"herd", c.herd}};
        auto spawner = rig.make(record);
        spawner->mapFile = nullptr;   // every attempt fails
        EXPECT_EQ(spawner->spawnInitial(), 0) << c.what;
        const std::string said = printed();
        const std::string total = "/" + std::to_string(c.attempts);
        EXPECT_TRUE(contains(said, "[Spawner] Failed to spawn initial entity 2" + total)) << c.what << "\n" << said;
        EXPECT_FALSE(contains(said, "[Spawner] Failed to spawn initial entity 3" + total)) << c.what;
        EXPECT_TRUE(contains(said, "[Spawner] Spawned 0" + total + " initial entities")) << c.what << "\n" << said;
    }
}

TEST(AISpawner, HostileNumbersNeitherCrashNorHangTheHost)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    Printed printed;
    struct HostileCase {
        const char* what;
        json spawner;
        json herd;
    };
    const HostileCase cases[] = {
        {"radius whose hundredfold wraps 32 bits to 0", {{"radius", 1 << 30}, {"initial", 2}}, nullptr},
        {"largest radius", {{"radius", INT_MAX}, {"initial", 2}}, nullptr},
        {"radius past the int range", {{"radius", 1e300}, {"initial", 1}}, nullptr},
        {"smallest radius searches the map", {{"radius", -1e300}, {"initial", 1}}, nullptr},
        {"initial times pack size past 64 bits of int32 products",
         {{"initial", INT_MAX}, {"radius", 5}},
         {{"maxSize", INT_MAX}, {"minSize", INT_MIN}}},
        {"huge initial without a herd", {{"initial", 1e18}, {"radius", 5}, {"maxActive", 1}}, nullptr},
        {"negative initial", {{"initial", -5}}, {{"maxSize", 3}}},
        {"zero frequency and chance", {{"frequency", 0}, {"chance", 0}}, nullptr},
        {"a herd spread wider than any map", {{"initial", 1}, {"radius", 5}},
         {{"minSize", 3}, {"maxSize", 3}, {"density", 1e38}}},
    };
    for (const HostileCase& c : cases) {
        json record = rig.record(BehaviorType::PURE_HERBIVORE, c.spawner);
        record["position"] = c.herd.contains("density") ? json{128, 128} : json{-5000, -5000};   // off the map: searches fail quickly
        if (!c.herd.is_null()) {
            record["attachAI"]["args"]["behavior"] = {{"herd", c.herd}};
        }
        auto spawner = rig.make(record);
        ASSERT_NE(spawner, nullptr) << c.what;
        const std::int64_t made = spawner->spawnInitial();
        EXPECT_LE(made, KRAISpawner::kMostInitialAttempts) << c.what;
        for (double now = 0.0; now < 3000.0; now += 500.0) {
            spawner->update(now);
        }
        for (const auto& creature : rig.creatures) {
            EXPECT_TRUE(std::isfinite(creature->position.x) && std::isfinite(creature->position.z)) << c.what;
        }
        rig.creatures.clear();
        printed();
    }
}

struct Counting : ::testing::Test {
    Counting() : rig(CreatureTestWorld::Map::Flat) {}
    std::unique_ptr<KRAISpawner> spawner(const json& block)
    {
        json record = rig.record(BehaviorType::PURE_HERBIVORE, block);
        record["position"] = {128, 128};
        return rig.make(record);
    }
    SpawnerTestRig rig;
    Printed printed;
};

TEST_F(Counting, AKilledCreatureStopsCountingOneBegunAsABodyDoesNot)
{
    auto made = spawner({{"initial", 3}});
    ASSERT_EQ(made->spawnInitial(), 3);
    EXPECT_EQ(made->getActiveCount(), 3);
    rig.creatures[0]->dead = true;
    EXPECT_EQ(made->getActiveCount(), 2) << "at once, before any clean-up";
    rig.creatures[1]->dead = true;
    rig.creatures[1]->startedAsBody = true;
    EXPECT_EQ(made->getActiveCount(), 2);
    made->cleanupDeadEntities();
    EXPECT_EQ(made->spawnedIds.size(), 2u);
    EXPECT_EQ(made->spawnedIds.count(rig.creatures[0]->uniqueId), 0u);
    rig.creatures.erase(rig.creatures.begin() + 2);
    EXPECT_EQ(made->getActiveCount(), 1) << "a creature gone from the list no longer counts";
}

TEST_F(Counting, AtTheCeilingTheNextSpawnFollowsADeathWithoutWaiting)
{
    auto made = spawner({{"frequency", 1000}, {"maxActive", 2}});
    for (double now : {1000.0, 2000.0, 3000.0, 3500.0}) {
        made->update(now);
    }
    EXPECT_EQ(rig.creatures.size(), 2u);
    EXPECT_EQ(made->lastSpawnTime, 2000.0) << "a capped frame leaves the spawn time";
    EXPECT_FALSE(made->canSpawn());
    rig.creatures[0]->dead = true;
    made->update(3600.0);
    EXPECT_EQ(rig.creatures.size(), 3u) << "the death frees a place at once";
    EXPECT_EQ(made->lastSpawnTime, 3600.0);
}

TEST_F(Counting, FairSpawnOnlySpawnersSpawnOnlyInTheBatch)
{
    auto made = spawner({{"frequency", 10}, {"maxActive", 2}});
    made->fairSpawnOnly = true;
    for (double now = 0.0; now < 5000.0; now += 100.0) {
        made->update(now);
    }
    EXPECT_TRUE(rig.creatures.empty());
    EXPECT_TRUE(made->tryFairSpawn());
    EXPECT_TRUE(made->tryFairSpawn());
    EXPECT_FALSE(made->tryFairSpawn()) << "the ceiling holds for the batch too";
    EXPECT_EQ(rig.creatures.size(), 2u);
}

TEST_F(Counting, AMissedChanceWaitsAnotherInterval)
{
    auto made = spawner({{"frequency", 1000}, {"chance", 0}});
    made->update(1000.0);
    EXPECT_TRUE(rig.creatures.empty());
    EXPECT_EQ(made->lastSpawnTime, 1000.0);
}

} // namespace
