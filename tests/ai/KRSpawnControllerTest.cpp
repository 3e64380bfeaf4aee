#include "ai/KRSpawnController.h"

#include "ai/KRClassicAIController.h"
#include "ai/KREngagementDirector.h"
#include "ai/KRPackManager.h"
#include "config/KRGameConfiguration.h"
#include "legacy/assets/V2MapFile.h"
#include "SpawnControllerLines.h"
#include "SpawnerTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Category = KRDensityMeter::Category;
using krtest::CreatureTestWorld;

// A spawn controller on a spawner rig's map, with doubles of the session's two hooks.
class ControllerRig {
public:
    explicit ControllerRig(std::optional<CreatureTestWorld::Map> which = std::nullopt) : rig(which) {}

    KRSpawnController& make(bool multiplayer = false)
    {
        KRSpawnController::Dependencies deps;
        deps.map = rig.map();
        deps.mapResources = rig.resources();
        deps.carPreloader = &rig.preloader;
        deps.multiplayer = multiplayer;
        controller = std::make_unique<KRSpawnController>(std::move(deps));
        controller->reseed(7);
        controller->onCreatureDespawned = [this](std::uint32_t id, std::int32_t) { notices.push_back(id); };
        controller->onCreatureRemoving = [this](KRClassicAIController* creature) {
            removals.push_back(static_cast<std::uint32_t>(creature->uniqueId));
        };
        return *controller;
    }

    ConfigSpawn spawn(const std::string& name, BehaviorType archetype, const nlohmann::json& spawner,
                      const std::string& controllerName = "ClassicAI") const
    {
        ConfigSpawn made;
        made.json = rig.record(archetype, spawner, controllerName);
        made.file = rig.modelFile();
        made.animation = "IDLE";
        made.controller = controllerName;
        made.name = name;
        made.spawnId = "test." + name;
        return made;
    }
    static void huntable(ConfigSpawn& spawn, std::int32_t role, std::int32_t index)
    {
        spawn.huntable = true;
        spawn.huntRole = role;
        spawn.huntableIndex = index;
    }

    // Loads the spawns and returns what the load printed.
    std::string load(const std::vector<ConfigSpawn>& spawns)
    {
        config.spawns = spawns;
        if (!controller) make();
        testing::internal::CaptureStdout();
        controller->loadFromConfig(config);
        return testing::internal::GetCapturedStdout();
    }

    krtest::SpawnerTestRig rig;
    KRGameConfiguration config;
    std::vector<std::uint32_t> notices;    // the hooks' records outlive the controller,
    std::vector<std::uint32_t> removals;   // whose end removes every creature
    std::unique_ptr<KRSpawnController> controller;
};

template <typename Call>
std::string printed(Call&& call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

bool says(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


const nlohmann::json kWholeMap = {{"radius", -1}};

// ---- set-up ----

TEST(KRSpawnControllerTest, DensityMultiplierFollowsDensityAndMapSize)
{
    ControllerRig small;
    ControllerRig large(CreatureTestWorld::Map::Large);
    struct Case {
        ControllerRig* rig;
        std::int32_t density;
        float multiplier;
    };
    for (const Case& c : {Case{&small, 2048, 0.5f}, Case{&large, 2048, 1.0f}, Case{&large, 4096, 2.0f}}) {
        c.rig->config.map.maxDensity = c.density;
        c.rig->load({});
        EXPECT_EQ(c.rig->controller->computeDensityMultiplier(), c.multiplier) << c.density;
    }
}

TEST(KRSpawnControllerTest, ClassifiesSpawnsIntoDensityCategories)
{
    ControllerRig rig;
    KRSpawnController& controller = rig.make();
    struct Case {
        const char* what;
        ConfigSpawn spawn;
        Category category;
    };
    ConfigSpawn picked = rig.spawn("Picked", BehaviorType::PURE_HERBIVORE, kWholeMap);
    ControllerRig::huntable(picked, 1, 0);
    ConfigSpawn bonus = picked;
    bonus.huntRole = 0;
    ConfigSpawn lateRole = picked;
    lateRole.huntRole = 3;
    ConfigSpawn swarm = rig.spawn("Swarm", BehaviorType::PURE_HERBIVORE, nullptr);
    swarm.json["playerRelativeSpawner"] = {{"swarm", true}, {"terrain", "water"}};
    ConfigSpawn flyer = rig.spawn("Flyer", BehaviorType::FLYING_AMBIENT, {{"terrain", "water"}});
    ConfigSpawn swimmer = rig.spawn("Swimmer", BehaviorType::WATER_AMBIENT, {{"terrain", "water"}});
    ConfigSpawn relativeWins = swimmer;
    relativeWins.json["playerRelativeSpawner"] = {{"terrain", "land"}};
    const std::vector<Case> cases{
        {"picked huntable", picked, Category::HuntablePrimary},
        {"huntable not picked", bonus, Category::HuntableBonus},
        {"huntable of role 3", lateRole, Category::AmbientGround},
        {"swarm", swarm, Category::None},
        {"flyer", flyer, Category::AmbientFlying},
        {"swimmer", swimmer, Category::AmbientWater},
        {"player-relative terrain first", relativeWins, Category::AmbientGround},
    };
    for (const Case& c : cases) EXPECT_EQ(controller.classifySpawnCategory(c.spawn), c.category) << c.what;
}

TEST(KRSpawnControllerTest, ScalesFixedSpawnerCountsByDensity)
{
    struct Case {
        const char* what;
        nlohmann::json spawner;
        std::int32_t density;
        std::int32_t initial;
        std::int32_t maxActive;
    };
    // The hunt map is small: 2048 gives a multiplier of 0.5, 4000 one of 0.977.
    const std::vector<Case> cases{
        {"raised to 1", {{"radius", -1}, {"initial", 3}, {"abundance", 0.6}}, 2048, 1, -1},
        {"zero stays zero", {{"radius", -1}, {"initial", 0}, {"maxActive", 10}, {"abundance", 0.6}}, 2048, 0, 3},
        {"count table", {{"radius", -1}, {"initial", 4}, {"densityCounts", {{"initial", {1, 2, 3}}, {"maxActive", {4, 5, 6}}}}}, 2048, 2, 5},
        {"count table too short", {{"radius", -1}, {"initial", 4}, {"densityCounts", {{"initial", {1, 2, 3}}, {"maxActive", {4, 5, 6}}}}}, 4000, 3, -1},
        {"exact stays scaled", {{"radius", -1}, {"initial", 4}, {"exact", true}}, 2048, 2, -1},
        {"unmetered is not scaled", {{"radius", -1}, {"initial", 4}, {"unmetered", true}}, 2048, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        rig.config.map.maxDensity = c.density;
        rig.load({rig.spawn("Grazer", BehaviorType::PURE_HERBIVORE, c.spawner)});
        ASSERT_EQ(rig.controller->spawners().size(), 1u);
        EXPECT_EQ(rig.controller->spawners()[0]->initial, c.initial);
        EXPECT_EQ(rig.controller->spawners()[0]->maxActive, c.maxActive);
        EXPECT_EQ(rig.controller->creatures().size(), static_cast<std::size_t>(c.initial));
    }
}

TEST(KRSpawnControllerTest, RedirectsDangerousPlayerRelativeSpawnsToFixedSpawners)
{
    ControllerRig rig;
    ConfigSpawn hunter = rig.spawn("Rex", BehaviorType::APEX_PREDATOR, nullptr);
    hunter.json["playerRelativeSpawner"] = {{"terrain", "land"}};
    ConfigSpawn both = rig.spawn("Grazer", BehaviorType::PURE_HERBIVORE, kWholeMap);
    both.json["playerRelativeSpawner"] = {{"targetCount", 6}};
    const std::string log = rig.load({hunter, both});
    EXPECT_TRUE(says(log, "WARNING: Dangerous creature \"Rex\" (APEX_PREDATOR) uses playerRelativeSpawner"));
    ASSERT_EQ(rig.controller->spawners().size(), 1u);
    const KRAISpawner& fallback = *rig.controller->spawners()[0];
    EXPECT_EQ(fallback.frequency, 60000.0f);
    EXPECT_EQ(fallback.configuredInitial, 4);
    EXPECT_EQ(fallback.configuredMaxActive, 8);
    EXPECT_EQ(fallback.radius, -1);
    ASSERT_EQ(rig.controller->playerRelativeEntries().size(), 1u);
    EXPECT_EQ(rig.controller->playerRelativeEntries()[0].spawner->name, "Grazer");
}

TEST(KRSpawnControllerTest, PlacesADirectSpawnAtItsTileCentre)
{
    ControllerRig rig;
    ConfigSpawn direct = rig.spawn("Statue", BehaviorType::PURE_HERBIVORE, nullptr);
    direct.position = {10, 20};
    ConfigSpawn unknown = rig.spawn("Odd", BehaviorType::PURE_HERBIVORE, nullptr, "Other");
    unknown.position = {10, 20};
    ConfigSpawn nowhere = rig.spawn("Nowhere", BehaviorType::PURE_HERBIVORE, nullptr);
    const std::string log = rig.load({direct, unknown, nowhere});
    ASSERT_EQ(rig.controller->creatures().size(), 1u);
    EXPECT_EQ(rig.controller->creatures()[0]->position.x, 168.0f);   // the creature finds its own ground
    EXPECT_EQ(rig.controller->creatures()[0]->position.z, 328.0f);
    EXPECT_TRUE(says(log, "Unknown AI controller type: Other - only ClassicAI is supported"));
    EXPECT_TRUE(says(log, "Skipping direct spawn - missing position for: "));
    EXPECT_EQ(rig.controller->spawnsPlaced(), 0);
}

TEST(KRSpawnControllerTest, StopsAPassAtTheSpawnLimitKeepingTheSpawnerThatCrossedIt)
{
    ControllerRig rig;
    const nlohmann::json block = {{"radius", -1}, {"initial", 260}, {"unmetered", true}};
    const std::string log = rig.load({rig.spawn("A", BehaviorType::PURE_HERBIVORE, block),
                                      rig.spawn("B", BehaviorType::PURE_HERBIVORE, block),
                                      rig.spawn("C", BehaviorType::PURE_HERBIVORE, block)});
    EXPECT_TRUE(says(log, "Max spawn limit (512) reached!"));
    EXPECT_EQ(rig.controller->spawners().size(), 2u);
    EXPECT_EQ(rig.controller->spawnsPlaced(), 520);
}

TEST(KRSpawnControllerTest, FairBatchesShareTheHuntableCapacity)
{
    ControllerRig rig;
    std::vector<ConfigSpawn> spawns;
    for (const char* name : {"A", "B", "C"}) {
        spawns.push_back(rig.spawn(name, BehaviorType::PURE_HERBIVORE, kWholeMap));
        ControllerRig::huntable(spawns.back(), 1, static_cast<std::int32_t>(spawns.size()) - 1);
    }
    const std::string log = rig.load(spawns);
    EXPECT_TRUE(says(log, "with 0 initial entities (density: 50%, bucket: HuntablePrimary, fair-batch)"));
    const int cap = rig.controller->meter().cap(Category::HuntablePrimary);
    EXPECT_TRUE(says(log, "Fair spawn batch: " + std::to_string(cap) + " spawns across 3 huntable spawners"));
    ASSERT_EQ(rig.controller->creatures().size(), static_cast<std::size_t>(cap));

    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < 7; ++i) ids.push_back(static_cast<std::uint32_t>(rig.controller->creatures()[i]->uniqueId));
    for (const std::uint32_t id : ids) ASSERT_TRUE(rig.controller->removeEntity(id, 0));
    const std::string batch = printed([&] {
        rig.controller->resyncDensityMeter();
        rig.controller->runFairSpawnBatch();
    });
    EXPECT_TRUE(says(batch, "Fair spawn batch: 7 spawns across 3 huntable spawners (huntable=" + std::to_string(cap) +
                                "/" + std::to_string(cap)));
    EXPECT_EQ(rig.controller->creatures().size(), static_cast<std::size_t>(cap));
    EXPECT_EQ(rig.controller->getLiveHuntableConfigIDs(), (std::set<std::int32_t>{0, 1, 2}));
}

TEST(KRSpawnControllerTest, RefusesBadModBlocksAndGoesOn)
{
    ControllerRig rig;
    ConfigSpawn host = rig.spawn("Chief", BehaviorType::PURE_HERBIVORE, {{"radius", -1}, {"initial", 1}});
    const auto attendant = [&](const std::string& name, const nlohmann::json& block) {
        ConfigSpawn made = rig.spawn(name, BehaviorType::PURE_HERBIVORE, nullptr);
        made.json["spawnWith"] = block;
        return made;
    };
    ConfigSpawn badPlacement = rig.spawn("Rocky", BehaviorType::PURE_HERBIVORE, {{"radius", -1}, {"minHeight", "low"}});
    const std::string log =
        rig.load({attendant("WrongType", {{"spawn", "Chief"}, {"minHeight", "low"}}),
                  attendant("Many", {{"spawn", "Chief"}, {"count", 100}}),
                  attendant("BadPath", {{"spawn", "mod://other/Chief"}}),
                  attendant("Self", {{"spawn", "Self"}}), badPlacement, host});
    EXPECT_TRUE(says(log, "'WrongType' is not spawned: ")) << log;
    EXPECT_TRUE(says(log, "minHeight")) << log;
    EXPECT_TRUE(says(log, "'BadPath' is not spawned: spawnWith.spawn is not mod://<mod id>/spawns/<Name>"));
    EXPECT_TRUE(says(log, "'Self' is not spawned: spawnWith.spawn names the spawn itself"));
    ASSERT_EQ(rig.controller->attendantService().rules().size(), 1u);
    EXPECT_EQ(rig.controller->attendantService().rules()[0].countMax, 64);
    ASSERT_EQ(rig.controller->spawners().size(), 1u);   // the host; the rocky spawner was refused
    EXPECT_EQ(rig.controller->creatures().size(), 1u);
    // The session goes on: the attendant scan spawns by the host.
    const glm::vec3 near = rig.controller->creatures()[0]->position;
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(rig.controller->update(6000.0, near));
    testing::internal::GetCapturedStdout();
    EXPECT_GT(rig.controller->creatures().size(), 1u);
}

// ---- removal and restaging ----

TEST(KRSpawnControllerTest, DespawnsFlaggedCreaturesThroughBothHooks)
{
    ControllerRig rig;
    rig.load({rig.spawn("Grazer", BehaviorType::PURE_HERBIVORE, {{"radius", -1}, {"initial", 3}, {"unmetered", true}})});
    const auto& creatures = rig.controller->creatures();
    creatures[0]->despawnRequested = true;
    creatures[2]->despawnRequested = true;
    creatures[2]->takenByShip = true;
    const auto first = static_cast<std::uint32_t>(creatures[0]->uniqueId);
    const auto third = static_cast<std::uint32_t>(creatures[2]->uniqueId);
    std::uint32_t removed = 0;
    const std::string log = printed([&] { removed = rig.controller->processDespawns(); });
    EXPECT_EQ(removed, 2u);
    EXPECT_TRUE(says(log, "Despawning AI the trophy ship took (UniqueID=" + std::to_string(third) + ")"));
    EXPECT_TRUE(says(log, "Removed 2 AI entities that reached map edge"));
    EXPECT_EQ(rig.notices, (std::vector<std::uint32_t>{first, third}));
    EXPECT_EQ(rig.removals, rig.notices);
    EXPECT_FALSE(rig.controller->removeEntity(first, 0));
    EXPECT_EQ(rig.notices.size(), 2u);
}

TEST(KRSpawnControllerTest, EveryRestageThatRemovesCreaturesSendsTheDespawnNotice)
{
    struct Case {
        const char* what;
        std::function<void(KRSpawnController&)> restage;
    };
    const std::vector<Case> cases{
        {"spawn group", [](KRSpawnController& c) { c.setActiveSpawnGroup("night"); }},
        {"force reset", [](KRSpawnController& c) { c.forceReset(); }},
        {"wildlife", [](KRSpawnController& c) { c.applyWildlife(1024, {}); }},
        {"suspension", [](KRSpawnController& c) { c.suspendSpawning(); }},
        {"suspension keeping nothing", [](KRSpawnController& c) { c.suspendSpawning([](const ConfigSpawn&) { return false; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        rig.load({rig.spawn("Grazer", BehaviorType::PURE_HERBIVORE, {{"radius", -1}, {"initial", 2}, {"unmetered", true}})});
        std::set<std::uint32_t> before;
        for (const auto& creature : rig.controller->creatures()) before.insert(static_cast<std::uint32_t>(creature->uniqueId));
        ASSERT_EQ(before.size(), 2u);
        printed([&] { c.restage(*rig.controller); });
        EXPECT_EQ(std::set<std::uint32_t>(rig.notices.begin(), rig.notices.end()), before);
        EXPECT_EQ(std::set<std::uint32_t>(rig.removals.begin(), rig.removals.end()), before);
    }
}

TEST(KRSpawnControllerTest, SuspensionHoldsTheMapUntilResumed)
{
    ControllerRig rig;
    rig.load({rig.spawn("Grazer", BehaviorType::PURE_HERBIVORE, {{"radius", -1}, {"initial", 2}, {"unmetered", true}})});
    printed([&] { rig.controller->suspendSpawning(); });
    EXPECT_TRUE(rig.controller->creatures().empty());
    const std::string held = printed([&] {
        rig.controller->suspendSpawning();
        rig.controller->forceReset();
        rig.controller->applyWildlife(4096, {"test.Grazer"});
    });
    EXPECT_TRUE(says(held, "Force reset refused: a mission holds the map"));
    EXPECT_TRUE(says(held, "Wildlife: density 4096 (Extreme), 1 species switched off"));
    EXPECT_TRUE(says(held, "Wildlife change remembered; applied when the mission ends"));
    const std::string resumed = printed([&] { rig.controller->resumeSpawning(); });
    EXPECT_TRUE(says(resumed, "Wildlife filter: 0 of 1 species enabled"));
    EXPECT_TRUE(rig.controller->creatures().empty());
    EXPECT_EQ(printed([&] { rig.controller->resumeSpawning(); }), "");
}

TEST(KRSpawnControllerTest, NamesGroupsAndListsWildlifeRows)
{
    struct Case {
        const char* spawnId;
        const char* group;
    };
    const std::map<std::string, std::string> modNames{{"mymod", "My Mod"}};
    for (const Case& c : {Case{"CANONICAL.Rex", "Base Game"}, Case{"mymod.Rex", "My Mod"},
                          Case{"a.b.Rex", "a.b"}, Case{"Rex", "Base Game"}}) {
        ConfigSpawn spawn;
        spawn.spawnId = c.spawnId;
        EXPECT_EQ(KRSpawnController::groupName(spawn, modNames), c.group) << c.spawnId;
    }
    ControllerRig rig;
    ConfigSpawn a = rig.spawn("A", BehaviorType::PURE_HERBIVORE, kWholeMap);
    ConfigSpawn b = rig.spawn("B", BehaviorType::PURE_HERBIVORE, kWholeMap);
    ControllerRig::huntable(a, 1, 0);
    ControllerRig::huntable(b, 1, 1);
    ConfigSpawn c = rig.spawn("C", BehaviorType::PURE_HERBIVORE, kWholeMap);
    ConfigSpawn d = rig.spawn("D", BehaviorType::PURE_HERBIVORE, kWholeMap);
    rig.config.map.trophyMode = true;   // only the list matters here
    rig.load({c, a, d, b});
    const auto rows = rig.controller->wildlifeSpeciesOptions(
        nullptr, [](const ConfigSpawn& s) { return s.name == "C" ? std::string("Forest") : std::string("Lake"); });
    using Row = KRSpawnController::WildlifeSpeciesOption;
    EXPECT_EQ(rows, (std::vector<Row>{{"", "Quarry", true}, {"test.A", "A", false}, {"test.B", "B", false},
                                      {"", "Forest wildlife", true}, {"test.C", "C", false},
                                      {"", "Lake wildlife", true}, {"test.D", "D", false}}));
}

// ---- on demand ----

TEST(KRSpawnControllerTest, CapsHostileRadiiAtTheMapSide)
{
    ControllerRig rig;
    KRSpawnController& controller = rig.make();
    ConfigSpawn nowhere = rig.spawn("Nowhere", BehaviorType::WATER_AMBIENT, {{"terrain", "water"}, {"minDepth", 1e6}});
    struct Case {
        float radius;
        const char* range;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{1e9f, "256..256 tiles"}, Case{infinity, "256..256 tiles"},
                          Case{std::numeric_limits<float>::quiet_NaN(), "0..0 tiles"}}) {
        std::uint64_t id = 1;
        const std::string log = printed([&] {
            id = controller.spawnCreatureNear(nowhere, {128.0f * 16.0f, 0.0f, 128.0f * 16.0f}, c.radius, c.radius,
                                              "__mission", nullptr, nullptr);
        });
        EXPECT_EQ(id, 0u);
        EXPECT_TRUE(says(log, std::string("No tile for 'Nowhere' within ") + c.range)) << log;
        EXPECT_TRUE(says(log, "not safe ground for the species"));
    }
}

TEST(KRSpawnControllerTest, SpawnsOnDemandInsideTheRing)
{
    ControllerRig rig;
    KRSpawnController& controller = rig.make();
    ConfigSpawn grazer = rig.spawn("Grazer", BehaviorType::PURE_HERBIVORE, nullptr);
    const glm::vec3 centre{100.0f * 16.0f + 8.0f, 0.0f, 120.0f * 16.0f + 8.0f};
    for (int i = 0; i < 10; ++i) {
        const std::uint64_t id = controller.spawnCreatureNear(grazer, centre, 5.0f, 2.0f, "__mission", nullptr, nullptr);
        ASSERT_NE(id, 0u);
        const glm::vec3 at = controller.creatures().back()->position;
        const float tiles = std::hypot(std::floor(at.x / 16.0f) - 100.0f, std::floor(at.z / 16.0f) - 120.0f);
        EXPECT_NEAR(tiles, 5.0f, 1.5f);
    }
    EXPECT_EQ(controller.creatures().back()->spawnName, "__mission_Grazer_10");
    const nlohmann::json patch = {{"__spawnId", "forged"}};
    const glm::vec3 exact{500.0f, 12.0f, 700.0f};
    ASSERT_NE(controller.spawnCreatureNear(grazer, centre, 0.0f, 0.0f, "with", &patch, &exact), 0u);
    EXPECT_EQ(controller.creatures().back()->position.x, exact.x);   // the creature finds its own ground
    EXPECT_EQ(controller.creatures().back()->position.z, exact.z);
    EXPECT_EQ(*controller.spawnKeyOf(controller.creatures().back()->uniqueId), "test.Grazer");
    ConfigSpawn noArgs = grazer;
    noArgs.json["attachAI"].erase("args");
    EXPECT_TRUE(says(printed([&] { controller.spawnCreatureNear(noArgs, centre, 0.0f, 2.0f, "m", nullptr, nullptr); }),
                     "Cannot spawn 'Grazer' on demand: not a ClassicAI spawn"));
}

TEST(KRSpawnControllerTest, ClearsTheLandingOfDangerousCreaturesWithTheNotice)
{
    ControllerRig rig;
    ConfigSpawn rex = rig.spawn("Rex", BehaviorType::APEX_PREDATOR, nullptr);
    rex.position = {100, 100};
    ConfigSpawn fallen = rex;
    fallen.position = {110, 100};
    rig.load({rex, fallen});
    ASSERT_EQ(rig.controller->creatures().size(), 2u);
    rig.controller->creatures()[1]->dead = true;
    const glm::vec3 deadOne = rig.controller->creatures()[1]->position;
    const auto rexId = static_cast<std::uint32_t>(rig.controller->creatures()[0]->uniqueId);
    std::string log = printed([&] { rig.controller->pickSafeLanding([&] { return deadOne; }, 16.0f, 20.0f, 10); });
    EXPECT_TRUE(says(log, "- cleared"));
    EXPECT_TRUE(says(log, "[Spawn] Despawned 1 dangerous AI near landing zone"));
    EXPECT_EQ(rig.notices, std::vector<std::uint32_t>{rexId});
    EXPECT_EQ(rig.removals, std::vector<std::uint32_t>{rexId});
    log = printed([&] { rig.controller->pickSafeLanding([&] { return deadOne; }, 16.0f, 20.0f, 1); });
    EXPECT_TRUE(says(log, "- safe"));   // the dead one never blocks
}

// ---- grids and dormancy ----

TEST(KRSpawnControllerTest, SpatialGridActivatesFiveCellsAroundAPlayer)
{
    KRAISpatialGrid grid;
    grid.size(1024, 1024);
    EXPECT_EQ(grid.cellsX, 11);
    EXPECT_EQ(grid.cellsZ, 11);
    grid.updateActiveCells({{512.0f * 16.0f, 0.0f, 512.0f * 16.0f}}, 16.0f, 150.0f);
    for (int cz = 0; cz < 11; ++cz) {
        for (int cx = 0; cx < 11; ++cx) {
            EXPECT_EQ(grid.active[static_cast<std::size_t>(cx + 11 * cz)], cx >= 3 && cx <= 7 && cz >= 3 && cz <= 7);
        }
    }
    EXPECT_FALSE(grid.isActive(grid.cellOf(100.0f * 16.0f, 100.0f * 16.0f, 16.0f)));
    EXPECT_EQ(grid.cellOf(-100.0f, 0.0f, 16.0f), 0);
    EXPECT_EQ(grid.cellOf(-1700.0f, 0.0f, 16.0f), -1);
}

TEST(KRSpawnControllerTest, FarCreaturesSleepUnlessBusy)
{
    for (const bool multiplayer : {false, true}) {
        SCOPED_TRACE(multiplayer);
        ControllerRig rig(CreatureTestWorld::Map::Large);
        rig.make(multiplayer);
        std::vector<ConfigSpawn> spawns;
        for (const char* name : {"Eligible", "Chasing", "Idle"}) {
            spawns.push_back(rig.spawn(name, BehaviorType::PURE_HERBIVORE, nullptr));
            spawns.back().position = {100, 100};
        }
        rig.load(spawns);
        const auto& creatures = rig.controller->creatures();
        creatures[0]->dormancyEligible = true;
        creatures[0]->state = AIState::ACTIVE;
        creatures[1]->state = AIState::ACTIVE;
        printed([&] { rig.controller->update(100.0, {512.0f * 16.0f, 0.0f, 512.0f * 16.0f}); });
        EXPECT_TRUE(creatures[0]->dormant);
        EXPECT_FALSE(creatures[1]->dormant);
        EXPECT_EQ(creatures[2]->dormant, !multiplayer);
        printed([&] { rig.controller->update(200.0, {110.0f * 16.0f, 0.0f, 100.0f * 16.0f}); });
        EXPECT_FALSE(creatures[0]->dormant);
        EXPECT_FALSE(creatures[2]->dormant);
        EXPECT_EQ(rig.controller->proximityIndex().entries().size(), 3u);
    }
}

// ---- prewarm and anchors ----

TEST(KRSpawnControllerTest, PrewarmCountsOfPooledSpawns)
{
    struct Case {
        nlohmann::json source;
        std::pair<std::int32_t, std::int32_t> counts;
    };
    const std::vector<Case> cases{
        {{{"spawner", {{"initial", 3}, {"maxActive", 6}}}}, {11, 16}},
        {{{"spawner", {{"initial", 30}, {"maxActive", 40}}}}, {20, 30}},
        {{{"spawner", {{"initial", 3}}}}, {11, 20}},
        {{{"playerRelativeSpawner", {{"targetCount", 4}}}}, {8, 12}},
        {{{"playerRelativeSpawner", {{"targetCount", 15}}}}, {20, 30}},
        {nlohmann::json::object(), {3, 10}},
    };
    for (const Case& c : cases) EXPECT_EQ(KRSpawnController::poolCounts(c.source), c.counts) << c.source.dump();
}

TEST(KRSpawnControllerTest, AnchorSeedsAndTargetsRepeatFromTheHuntSeed)
{
    ::setenv("KR_HUNT_SEED", "42", 1);
    EXPECT_EQ(KRSpawnController::environmentHuntSeed(), 42u);
    EXPECT_EQ(KRSpawnController::chooseHuntSeed(), 42u);
    EXPECT_EQ(KRSpawnController::anchorSeed(42, 0), 42u ^ 0x9E3779B97F4A7C15ull);
    EXPECT_EQ(KRSpawnController::anchorSeed(42, 1), 42u ^ 0x3C6EF372FE94F82Aull);

    ControllerRig large(CreatureTestWorld::Map::Large);
    const auto relative = [&](const std::string& name, const nlohmann::json& block) {
        ConfigSpawn made = large.spawn(name, BehaviorType::PURE_HERBIVORE, nullptr);
        made.json["playerRelativeSpawner"] = block;
        return made;
    };
    large.load({relative("Few", {{"targetCount", 10}, {"maxRadius", 35}}),
                relative("Many", {{"targetCount", 30}, {"maxRadius", 0}}),
                relative("Swarm", {{"targetCount", 12}, {"swarm", true}, {"maxRadius", 20}})});
    ::unsetenv("KR_HUNT_SEED");
    const auto& entries = large.controller->playerRelativeEntries();
    ASSERT_EQ(entries.size(), 3u);
    const double cap = large.controller->meter().neighbourhoodCap(Category::AmbientGround);
    EXPECT_DOUBLE_EQ(entries[0].target, std::min(cap * 10.0 / 40.0, 10.0));
    EXPECT_DOUBLE_EQ(entries[1].target, std::min(cap * 30.0 / 40.0, 30.0));
    EXPECT_DOUBLE_EQ(entries[2].target, 12.0);
    EXPECT_EQ(entries[1].seed, 42u ^ 0x3C6EF372FE94F82Aull);
    EXPECT_EQ(large.controller->seedOfHunt(), 42u);
    EXPECT_EQ(large.controller->playerRelativeCullRadiusTiles(), 20.0f);
}

TEST(KRSpawnControllerTest, PlayerRelativeHerdsStandUpAroundThePlayerWithinTheFrameBudget)
{
    ::unsetenv("KR_HUNT_SEED");
    ControllerRig rig(CreatureTestWorld::Map::Flat);
    KRSpawnController::Dependencies deps;
    deps.map = rig.rig.map();
    deps.mapResources = rig.rig.resources();
    deps.carPreloader = &rig.rig.preloader;
    deps.deviceSeed = [] { return std::uint64_t{0xABCDEF}; };
    rig.controller = std::make_unique<KRSpawnController>(std::move(deps));
    std::vector<std::uint32_t> stoodDown;
    rig.controller->onCreatureDespawned = [&stoodDown](std::uint32_t id, std::int32_t) { stoodDown.push_back(id); };
    ConfigSpawn grazers = rig.spawn("Grazer", BehaviorType::PURE_HERBIVORE, nullptr);
    grazers.json["playerRelativeSpawner"] = {{"targetCount", 12}, {"maxRadius", 30}, {"cover", 0}};
    grazers.json["attachAI"]["args"]["behavior"]["herd"] = {{"minSize", 3}, {"maxSize", 3}};
    const std::string log = rig.load({grazers});
    EXPECT_TRUE(says(log, "[SpawnController] Created player-relative spawner for Grazer (bucket: "));
    EXPECT_EQ(rig.controller->seedOfHunt(), 0xABCDEFu ^ 1u);   // the device seam, KR_HUNT_SEED unset
    const glm::vec3 player{128.0f * 16.0f, 0.0f, 128.0f * 16.0f};
    std::size_t before = 0;
    std::string frames;
    for (int frame = 0; frame < 60; ++frame) {
        frames += printed([&] { rig.controller->update(frame * 33.0, player); });
        const std::size_t now = rig.controller->creatures().size();
        EXPECT_LE(now - before, 6u + 2u);   // six a frame, the last herd standing whole
        before = now;
    }
    EXPECT_TRUE(says(frames, "[SpawnController] Anchors seeded over the map: "));
    ASSERT_GT(rig.controller->creatures().size(), 0u);
    for (const auto& creature : rig.controller->creatures()) {
        EXPECT_LE(glm::distance(glm::vec2(creature->position.x, creature->position.z), glm::vec2(player.x, player.z)),
                  (30.0f + 8.0f) * 16.0f);
    }
    // The player leaves: every herd stands down 3 s later, through the despawn hook.
    const glm::vec3 far{250.0f * 16.0f, 0.0f, 10.0f * 16.0f};
    for (int frame = 60; frame < 200; ++frame) printed([&] { rig.controller->update(frame * 33.0, far); });
    EXPECT_FALSE(stoodDown.empty());
}

// ---- repeatability ----

TEST(KRSpawnControllerTest, TwoRunsWithTheSameSeedsLogTheSameLines)
{
    const auto run = [] {
        ControllerRig rig;
        std::vector<ConfigSpawn> spawns;
        for (const char* name : {"A", "B", "C"}) {
            spawns.push_back(rig.spawn(name, BehaviorType::PURE_HERBIVORE, kWholeMap));
            ControllerRig::huntable(spawns.back(), 1, static_cast<std::int32_t>(spawns.size()) - 1);
        }
        spawns.push_back(rig.spawn("Ambient", BehaviorType::PURE_HERBIVORE, {{"radius", -1}, {"initial", 5}, {"frequency", 500}, {"maxActive", 9}}));
        std::string lines = krtest::spawnControllerLines(rig.load(spawns));
        for (double now = 0.0; now < 20000.0; now += 250.0) {
            const glm::vec3 player{(40.0f + static_cast<float>(now) / 200.0f) * 16.0f, 0.0f, 128.0f * 16.0f};
            lines += krtest::spawnControllerLines(printed([&] { rig.controller->update(now, player); }));
        }
        for (const auto& creature : rig.controller->creatures()) {
            lines += std::to_string(creature->position.x) + "," + std::to_string(creature->position.z) + "\n";
        }
        return lines;
    };
    const std::string first = run();
    EXPECT_EQ(first, run());
}

} // namespace

// ---- engagement ----

TEST(KRSpawnControllerTest, EngagementIsBuiltWhenSwitchedOnAndGrantsTheCreaturesRequests)
{
    for (const bool on : {false, true}) {
        ControllerRig rig;
        rig.config.engagement.enabled = on;
        ConfigSpawn first = rig.spawn("Raptor", BehaviorType::AGGRESSIVE_PREDATOR, nullptr);
        first.position = {10, 20};
        ConfigSpawn second = first;
        second.position = {12, 20};
        rig.load({first, second});
        const auto& creatures = rig.controller->creatures();
        ASSERT_EQ(creatures.size(), 2u);
        const std::uint64_t nearer = creatures[0]->getUniqueId(), farther = creatures[1]->getUniqueId();
        creatures[0]->engagementRequest = KREngagementRequest{nearer, 1, 2.0f, 5.0f * 16.0f, true, 0};
        creatures[1]->engagementRequest = KREngagementRequest{farther, 1, 2.0f, 6.0f * 16.0f, true, 0};
        rig.controller->setEngagementPlayers({{1, glm::vec3(160.0f, 0.0f, 400.0f), true, 100.0f}});
        printed([&] { rig.controller->update(1000.0, glm::vec3(160.0f, 0.0f, 400.0f)); });
        const KREngagementSnapshot* snapshot = rig.controller->engagementSnapshot();
        if (!on) {
            EXPECT_EQ(snapshot, nullptr) << "no director while the section is off";
            EXPECT_EQ(creatures[0]->engagement, nullptr);
            continue;
        }
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(creatures[0]->engagement, snapshot) << "every creature is handed the snapshot";
        EXPECT_TRUE(snapshot->grantOf(nearer)->granted);
        EXPECT_FALSE(snapshot->grantOf(farther)->granted) << "2 + 2 is over the budget of 3";

        creatures[0]->dead = true;
        creatures[0]->engagementRequest.reset();
        printed([&] { rig.controller->update(1100.0, glm::vec3(160.0f, 0.0f, 400.0f)); });
        EXPECT_TRUE(snapshot->grantOf(farther)->granted) << "the fallen attacker's place is free";
        EXPECT_FALSE(snapshot->grantOf(nearer).has_value());
        ASSERT_EQ(rig.controller->engagement()->clusters().size(), 1u);
        EXPECT_GT(rig.controller->engagement()->clusters()[0].meter, 0.0f) << "its fall raised the meter";
    }
}
