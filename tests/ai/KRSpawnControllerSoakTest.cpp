// A minute of a hunt on a 1024-tile map with slopes, a cliff, three pools, mortal fog, landings
// and objects, with fixed seeds and a player walking a scripted path past an attended host: the
// caps hold and the fair batch fills them, every creature stands where its rule allows, sleepers
// lie only in inactive cells, attendants come within range and go beyond range + 8, and two runs
// log the same lines.
#include "ai/KRSpawnController.h"

#include "ai/KRClassicAIController.h"
#include "config/KRGameConfiguration.h"
#include "legacy/assets/V2MapFile.h"
#include "SpawnControllerLines.h"
#include "SpawnerTestRig.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscModelWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace soak {

using Category = KRDensityMeter::Category;
using krtest::CreatureTestWorld;

constexpr int kSide = 1024;
constexpr glm::ivec2 kChief{300, 512};
constexpr float kGuardRange = 30.0f;

// The soak map: flat ground with a band of slopes steepening toward a cliff, three pools of
// different depths, a square of mortal fog, a row of objects and four landings.
std::filesystem::path writeSoakMap(const std::filesystem::path& folder)
{
    krtest::LegacyMapWriter map(KRMapType::V2);
    map.fillHeight(40);
    for (int x = 600; x < 680; ++x) {
        const int step = x < 640 ? 2 : 6;   // gentle, then steep
        const int rise = x < 640 ? (x - 600) * step : 80 + (x - 640) * step;
        for (int z = 0; z < kSide; ++z) map.height(x, z, static_cast<std::uint8_t>(std::min(40 + rise, 250)));
    }
    for (int x = 680; x < kSide; ++x) {
        for (int z = 0; z < kSide; ++z) map.height(x, z, 30);   // the cliff's foot
    }
    const int beds[3] = {31, 30, 25};
    for (int pool = 0; pool < 3; ++pool) {
        for (int x = 100 + pool * 150; x < 130 + pool * 150; ++x) {
            for (int z = 700; z < 730; ++z) map.height(x, z, static_cast<std::uint8_t>(beds[pool])).water(x, z, static_cast<std::uint8_t>(pool));
        }
    }
    for (int x = 400; x < 440; x += 2) {
        for (int z = 200; z < 240; z += 2) map.fog(x / 2, z / 2, 1);
    }
    for (int x = 200; x < 260; ++x) map.object(x, 600, CreatureTestWorld::kBlockObject);
    for (const glm::ivec2 landing : {glm::ivec2{300, 540}, glm::ivec2{500, 500}, glm::ivec2{800, 300}, glm::ivec2{150, 900}}) {
        map.landing(landing.x, landing.y);
    }
    const std::filesystem::path path = folder / "SOAK.MAP";
    map.writeTo(path);
    krtest::LegacyRscWriter(static_cast<int>(KRMapType::V2))
        .texture(0x3DEF)
        .model(krtest::LegacyRscModelWriter::block({16.0f, 48.0f, 16.0f}, 0x4210))
        .water(0, 40, 0.5f, 0x304050)
        .water(0, 42, 0.5f, 0x304050)
        .water(0, 50, 0.5f, 0x304050)
        .fog(0x808080, 4000.0f, 1, 0.5f, 4000.0f)
        .writeTo(CreatureTestWorld::rscPathOf(path));
    return path;
}


class Soak {
public:
    Soak() : rig(CreatureTestWorld::Map::Flat) {}   // the rig's model, record and seeded packs

    ConfigSpawn spawn(const std::string& name, BehaviorType archetype, const nlohmann::json& spawner) const
    {
        ConfigSpawn made;
        made.json = rig.record(archetype, spawner);
        made.file = rig.modelFile();
        made.animation = "IDLE";
        made.controller = "ClassicAI";
        made.name = name;
        made.spawnId = "soak." + name;
        return made;
    }

    std::vector<ConfigSpawn> spawns() const
    {
        std::vector<ConfigSpawn> list;
        for (const char* name : {"A", "B", "C"}) {
            list.push_back(spawn(name, BehaviorType::PURE_HERBIVORE, {{"radius", -1}, {"dormant", true}}));
            list.back().huntable = true;
            list.back().huntRole = 1;
            list.back().huntableIndex = static_cast<std::int32_t>(list.size()) - 1;
        }
        list.push_back(spawn("Grazer", BehaviorType::PURE_HERBIVORE,
                             {{"radius", -1}, {"initial", 6}, {"maxActive", 8}, {"frequency", 1000}, {"unmetered", true}}));
        list.push_back(spawn("Swimmer", BehaviorType::WATER_AMBIENT,
                             {{"radius", -1}, {"terrain", "water"}, {"initial", 3}, {"unmetered", true}}));
        list.push_back(spawn("Chief", BehaviorType::PURE_HERBIVORE, nullptr));
        list.back().position = {kChief.x, kChief.y};
        list.push_back(spawn("Guard", BehaviorType::PURE_HERBIVORE, nullptr));
        list.back().json["spawnWith"] = {{"spawn", "Chief"}, {"count", 2}, {"radius", 3}, {"range", kGuardRange}};
        return list;
    }

    krtest::SpawnerTestRig rig;
};

// Runs the soak on its own map with the soak's model; returns the controller's lines, the counts of
// every frame and where every creature stood.
std::string runSoak(const std::filesystem::path& folder, Soak& soak)
{
    krtest::CreatureMapRig maps;
    maps.load(writeSoakMap(folder), KRMapType::V2);
    soak.rig.random().seed(2907);   // the pack manager's draws start over
    KRSpawnController::Dependencies deps;
    deps.map = maps.map();
    deps.mapResources = maps.resources();
    deps.carPreloader = &soak.rig.preloader;
    KRSpawnController controller(std::move(deps));
    controller.reseed(33);
    KRGameConfiguration config;
    config.spawns = soak.spawns();
    testing::internal::CaptureStdout();
    controller.loadFromConfig(config);
    std::string lines = krtest::spawnControllerLines(testing::internal::GetCapturedStdout());

    const int cap = controller.meter().cap(Category::HuntablePrimary);
    std::size_t huntables = 0;
    for (const auto& creature : controller.creatures()) huntables += creature->kindIndex >= 0 ? 1 : 0;
    EXPECT_EQ(huntables, static_cast<std::size_t>(cap)) << "the fair batch fills the cap";

    std::set<std::uint64_t> checked;
    bool attendedNear = false;
    for (double now = 0.0; now <= 60000.0; now += 250.0) {
        const float chiefTiles = static_cast<float>(now) / 400.0f;   // the player walks east from the chief
        const glm::vec3 player{(static_cast<float>(kChief.x) + chiefTiles) * 16.0f + 8.0f, 0.0f,
                               static_cast<float>(kChief.y) * 16.0f + 8.0f};
        testing::internal::CaptureStdout();
        controller.update(now, player);
        lines += krtest::spawnControllerLines(testing::internal::GetCapturedStdout());

        EXPECT_LE(controller.meter().currentCount(Category::HuntablePrimary), cap);
        std::size_t attendants = 0;
        for (const auto& creature : controller.creatures()) {
            const glm::vec2 tile{std::floor(creature->position.x / 16.0f), std::floor(creature->position.z / 16.0f)};
            if (creature->dormant) {
                EXPECT_FALSE(controller.dormancyGrid().isActive(
                    controller.dormancyGrid().cellOf(creature->position.x, creature->position.z, 16.0f)));
            }
            attendants += creature->spawnName.rfind("with_", 0) == 0 ? 1 : 0;
            if (!checked.insert(creature->uniqueId).second) continue;
            const std::string* key = controller.spawnKeyOf(creature->uniqueId);
            EXPECT_NE(key, nullptr);
            if (!key || *key == "soak.Chief") continue;   // a direct spawn stands where it is told
            for (const ConfigSpawn& entry : config.spawns) {
                if (entry.spawnId != *key) continue;
                std::string problem;
                const auto rule = KRSpawnerPlacement::parse(KRSpawnController::placementBlockOf(entry.json), problem);
                EXPECT_TRUE(rule && rule->isTileSafe(tile, maps.map(), maps.resources(), {})) << *key << " at " << tile.x << "," << tile.y;
            }
        }
        if (now >= 250.0 && chiefTiles < kGuardRange - 1.0f) {
            EXPECT_GT(attendants, 0u) << now;
            attendedNear = true;
        }
        if (chiefTiles > kGuardRange + 8.0f + 1.0f) {
            EXPECT_EQ(attendants, 0u) << now;
        }
        lines += std::to_string(controller.creatures().size()) + " " + std::to_string(attendants) + "\n";
    }
    EXPECT_TRUE(attendedNear);
    for (const auto& creature : controller.creatures()) {
        lines += std::to_string(creature->position.x) + "," + std::to_string(creature->position.z) + "\n";
    }
    return lines;
}

TEST(KRSpawnControllerSoakTest, AMinuteOfHuntKeepsEveryRuleAndRepeats)
{
    krtest::TempDirectory folder;
    Soak soak;   // one model file for both runs: the lines name it
    const std::string first = runSoak(folder.path(), soak);
    EXPECT_EQ(first, runSoak(folder.path(), soak));
}

} // namespace soak
