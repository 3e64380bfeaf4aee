// The whole creature AI soaked headless: three hundred creatures of all six kinds on the generated
// lake map with four scripted hunters (one walking, one standing, one with a torch, one firing)
// for 2,000 frames on the AI worker pool. Every frame every creature keeps inside the map's
// border, a living swimmer keeps to the water, the state is one the machine knows and the health
// stays under the feeding cap; and the pool ends where the same creatures run one after another
// end (packs and the path service off, as they are in a test without a session).
#include "ai/AudioAlertManager.h"
#include "ai/KRLightSense.h"
#include "ai/KRThreadPool.h"
#include "legacy/assets/V2MapFile.h"
#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"
#include "support/ScriptedHunter.h"

#include <gtest/gtest.h>

#include <random>

namespace ai_soak_test {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using krtest::ScriptedHunter;
using Map = CreatureTestWorld::Map;

constexpr int kCreatures = 300;
constexpr int kFrames = 2000;
constexpr int kBorderTiles = 4;
constexpr double kGunshotSeconds = 3.0;

glm::vec3 tile(float column, float row)
{
    return CreatureMapRig::tileCentre(column, row);
}

// The four hunters: walking a square round the lake, standing west of it, holding a torch south
// of it, and firing north of it.
struct Hunters {
    ScriptedHunter walker{1, {tile(80, 80), tile(180, 80), tile(180, 180), tile(80, 180), tile(80, 80)}, 40.0f};
    ScriptedHunter stander{2, {tile(60, 128)}};
    ScriptedHunter torchBearer{3, {tile(128, 190)}};
    ScriptedHunter shooter{4, {tile(128, 60)}};

    std::vector<KRClassicAIController::PlayerInfo> bodies(double seconds) const
    {
        return {walker.body(seconds), stander.body(seconds), torchBearer.body(seconds), shooter.body(seconds)};
    }
};

// The creatures, the same every call: ids, records and places come from fixed seeds.
std::vector<std::unique_ptr<KRClassicAIController>> makeCreatures(CreatureMapRig& rig)
{
    KRClassicAIController::s_nextUniqueID = 5000;
    std::mt19937 places(34);
    std::uniform_int_distribution<int> anywhere(12, 243);
    std::uniform_int_distribution<int> inLake(CreatureTestWorld::kLakeMin + 3, CreatureTestWorld::kLakeMax - 3);
    std::vector<std::unique_ptr<KRClassicAIController>> made;
    for (int index = 0; index < kCreatures; ++index) {
        const BehaviorType kind = CreatureTestWorld::kArchetypes[static_cast<std::size_t>(index) % 6];
        const bool swimmer = kind == BehaviorType::WATER_AMBIENT;
        nlohmann::json record = CreatureTestWorld::record(kind);
        if (swimmer) record["behavior"] = {{"waterMinDepth", 20}};
        for (;;) {
            const float column = static_cast<float>(swimmer ? inLake(places) : anywhere(places));
            const float row = static_cast<float>(swimmer ? inLake(places) : anywhere(places));
            auto creature = rig.creature(record, column, row);
            if (!swimmer && rig.map()->hasWaterAt(static_cast<int>(column), static_cast<int>(row))) continue;
            if (creature->CheckPlaceCollision(creature->position, false, true)) continue;
            made.push_back(std::move(creature));
            break;
        }
    }
    return made;
}

// What the creature breaks of the soak's rules, named; empty when it keeps them.
std::string broken(const KRClassicAIController& creature, const V2MapFile& map)
{
    const int column = static_cast<int>(creature.position.x / 16.0f);
    const int row = static_cast<int>(creature.position.z / 16.0f);
    if (column < kBorderTiles || row < kBorderTiles || column >= map.getWidth() - kBorderTiles ||
        row >= map.getHeight() - kBorderTiles) {
        return "outside the border";
    }
    if (creature.behaviorType == BehaviorType::WATER_AMBIENT && !creature.dead && !map.hasWaterAt(column, row)) {
        return "a living swimmer out of the water";
    }
    const auto state = static_cast<int>(creature.state);
    if (state != 0 && state != 1 && state != 2 && state != 5) return "in state " + std::to_string(state);
    if (creature.health > 1.1f * creature.maxHealth) return "healthier than the feeding cap";
    return {};
}

// Runs the frames: on the pool when one is given, checking every creature after every frame.
void runSoak(std::vector<std::unique_ptr<KRClassicAIController>>& creatures, const V2MapFile& map, KRThreadPool* pool)
{
    Hunters hunters;
    auto alerts = std::make_shared<AudioAlertManager>();
    for (auto& creature : creatures) creature->setAudioAlertManager(alerts);
    KRLightSense::Dependencies lighting;
    lighting.collectLights = [&](double, std::vector<KRLightSense::Light>& lights) {
        KRLightSense::Light torch;
        torch.source.position = hunters.torchBearer.at(0.0) + glm::vec3(0.0f, ScriptedHunter::kEyeHeight, 0.0f);
        torch.source.intensity = 2.4f;
        torch.source.range = 200.0f;
        torch.ownerId = 3;
        lights.push_back(torch);
    };
    KRLightSense light(lighting);
    double nextShot = 100.0;
    krtest::FrameRunner runner(100.0);
    runner.each([&](const krtest::FrameRunner::Frame& frame) {
        if (frame.now >= nextShot) {
            alerts->triggerAlert(hunters.shooter.at(frame.now), AudioAlertType::Gunshot, frame.now);
            nextShot += kGunshotSeconds;
        }
        alerts->update(frame.now);
        light.update(frame.now);
        const std::vector<KRClassicAIController::PlayerInfo> bodies = hunters.bodies(frame.now - 100.0);
        const auto step = [&](std::size_t index) {
            KRClassicAIController& creature = *creatures[index];
            creature.senseLight(light, frame.now);
            creature.updateAllPlayerPositions(bodies, frame.now);
            creature.Process(frame.now, frame.seconds);
        };
        if (!pool) {
            for (std::size_t index = 0; index < creatures.size(); ++index) step(index);
            return;
        }
        pool->parallelFor(creatures.size(), step);
        for (std::size_t index = 0; index < creatures.size(); ++index) {
            const std::string found = broken(*creatures[index], map);
            ASSERT_TRUE(found.empty()) << "creature " << index << " (" << creatures[index]->config.name << ") " << found
                                       << " at frame " << frame.index;
        }
    });
    testing::internal::CaptureStdout();
    runner.run(kFrames);
    testing::internal::GetCapturedStdout();
}

TEST(CreatureAISoak, ThreeHundredCreaturesOfEveryKindWithFourHuntersKeepTheRulesAndThePoolRunsAsTheSerialOne)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Water);
    std::vector<std::unique_ptr<KRClassicAIController>> pooled, serial;
    {
        krtest::ScriptedClock madeAt(100.0);
        pooled = makeCreatures(rig);
        serial = makeCreatures(rig);
    }
    KRThreadPool pool(4);
    runSoak(pooled, *map, &pool);
    runSoak(serial, *map, nullptr);
    int alarmed = 0;
    for (std::size_t index = 0; index < pooled.size(); ++index) {
        const KRClassicAIController& a = *pooled[index];
        const KRClassicAIController& b = *serial[index];
        SCOPED_TRACE(index);
        ASSERT_EQ(a.position, b.position);
        ASSERT_EQ(a.alpha, b.alpha);
        ASSERT_EQ(a.state, b.state);
        ASSERT_EQ(a.phase, b.phase);
        ASSERT_EQ(a.health, b.health);
        ASSERT_EQ(a.afraidTimeMs, b.afraidTimeMs);
        alarmed += a.state != AIState::PASSIVE || a.afraidTimeMs > 0 || a.kill.pending ? 1 : 0;
    }
    EXPECT_GT(alarmed, 0) << "the hunters alarmed some of the creatures";
}

} // namespace ai_soak_test
