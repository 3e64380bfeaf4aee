// Three hundred creatures wandering the generated maps on the AI worker pool keep to the map's
// rules all the way and end exactly where the same creatures, run one after another, end.
#include "ai/KRThreadPool.h"
#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"
#include "support/RecordingTrailMap.h"
#include "support/ScriptedClock.h"
#include "support/ScopedValue.h"
#include "world/KRTrailMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

constexpr int kSoakCreatures = 300;
constexpr int kSoakFrames = 2000;
constexpr std::array<Map, 5> kSoakMaps{Map::Flat, Map::Slopes, Map::Water, Map::NoWayAndBlocked, Map::ObjectWall};
constexpr std::array<BehaviorType, 3> kWalkers{BehaviorType::PURE_HERBIVORE, BehaviorType::AGGRESSIVE_PREDATOR,
                                               BehaviorType::DEFENSIVE_CHARGER};

struct SoakCreature {
    std::unique_ptr<KRClassicAIController> creature;
    std::shared_ptr<V2MapFile> map;
    const V2MapRscFile* resources = nullptr;
    bool swimmer = false;
};

// Marks the tiles round each placed object as blocked for creatures, as the static objects do.
void blockObjectTiles(V2MapFile& map)
{
    for (int column : {40, 60, 80}) {
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                map.setWalkableFlagsAt({static_cast<float>(column + dx), static_cast<float>(CreatureTestWorld::kBlockedRow + dz)}, 2);
            }
        }
    }
}

// The same creatures every call: ids, records and places come from fixed seeds.
std::vector<SoakCreature> makeSoakCreatures(CreatureMapRig& rig)
{
    KRClassicAIController::s_nextUniqueID = 1000;
    std::mt19937 places(7);
    std::vector<SoakCreature> made;
    const int perMap = kSoakCreatures / static_cast<int>(kSoakMaps.size());
    for (Map which : kSoakMaps) {
        const auto map = rig.load(which);
        if (which == Map::NoWayAndBlocked) blockObjectTiles(*map);
        for (int index = 0; index < perMap; ++index) {
            const bool swimmer = which == Map::Water && index % 4 == 0;
            nlohmann::json record = CreatureTestWorld::record(swimmer ? BehaviorType::WATER_AMBIENT
                                                                      : kWalkers[static_cast<std::size_t>(index) % kWalkers.size()]);
            if (swimmer) record["behavior"] = {{"waterMinDepth", 20}};
            std::uniform_int_distribution<int> anywhere(12, 243);
            std::uniform_int_distribution<int> inLake(CreatureTestWorld::kLakeMin + 2, CreatureTestWorld::kLakeMax - 2);
            for (;;) {
                const float column = static_cast<float>(swimmer ? inLake(places) : anywhere(places));
                const float row = static_cast<float>(swimmer ? inLake(places) : anywhere(places));
                auto creature = rig.creature(record, column, row);
                if (creature->CheckPlaceCollision(creature->position, false, true)) continue;
                made.push_back({std::move(creature), map, rig.resources().get(), swimmer});
                break;
            }
        }
    }
    return made;
}

// The wander a behaviour would give: a new target when the last is reached, else head for it.
void wander(KRClassicAIController& creature, double now, double dt)
{
    creature.Process(now, dt);
    if (creature.despawnRequested) return;
    const glm::vec3 to = creature.targetPlace - creature.position;
    if (std::hypot(to.x, to.z) < 28.0f || creature.frameCounter % 200 == 0) creature.SetNewTargetPlace(240.0f);
    if (!creature.escaping) creature.tgalpha = std::atan2(creature.targetPlace.x - creature.position.x,
                                                          creature.targetPlace.z - creature.position.z);
    creature.phase = creature.inDeepWater ? AIPhase::SWIM : AIPhase::WALK;
    const auto dtMs = static_cast<float>(dt * 1000.0);
    creature.ProcessRotation(dt, dtMs, false);
    creature.ProcessMovement(dt, dtMs);
}

// What the map forbids the creature where it stands, named; empty when it may stand there.
std::string breach(const SoakCreature& soak)
{
    const KRClassicAIController& creature = *soak.creature;
    const V2MapFile& map = *soak.map;
    const int column = static_cast<int>(creature.position.x / 16.0f);
    const int row = static_cast<int>(creature.position.z / 16.0f);
    if (column < 4 || row < 4 || column >= map.getWidth() - 4 || row >= map.getHeight() - 4) return "inside the border";
    const bool objectTile = (map.getWalkableFlagsAt({static_cast<float>(column), static_cast<float>(row)}) & 2) != 0;
    if (objectTile && creature.state == AIState::PASSIVE && creature.body.radius < 8.0f) return "on an object tile";
    if (map.getSlopeAngleAtWorldPosition(creature.position) > 70.0f) return "on ground steeper than 70 degrees";
    if (creature.checkObjectCollision(creature.position, 0.5f)) return "inside an object";
    const bool wet = map.hasWaterAt(column, row);
    if (soak.swimmer) return wet ? "" : "a swimmer on dry land";
    const float depth = wet ? map.getWaterDepth(column, row, soak.resources) : 0.0f;
    if (creature.config.avoidsWater && creature.escapeLevel < 2 && depth > creature.body.waterline * 0.5f) {
        return "wading too deep";
    }
    return {};
}

// Runs the frames, on the pool when one is given, where it also fails at the first creature that
// stands where it may not.
void runSoak(std::vector<SoakCreature>& creatures, KRThreadPool* pool)
{
    krtest::FrameRunner runner(100.0);
    runner.each([&](const krtest::FrameRunner::Frame& frame) {
        const auto step = [&](std::size_t index) { wander(*creatures[index].creature, frame.now, frame.seconds); };
        if (!pool) {
            for (std::size_t index = 0; index < creatures.size(); ++index) step(index);
            return;
        }
        pool->parallelFor(creatures.size(), step);
        for (std::size_t index = 0; index < creatures.size(); ++index) {
            const std::string found = breach(creatures[index]);
            ASSERT_TRUE(found.empty()) << "creature " << index << " (" << creatures[index].creature->config.name
                                       << ") " << found << " at frame " << frame.index << ", tile "
                                       << creatures[index].creature->position.x / 16.0f << ", "
                                       << creatures[index].creature->position.z / 16.0f;
        }
    });
    runner.run(kSoakFrames);
}

} // namespace

TEST(CreatureSoak, ThreeHundredWanderersKeepToTheMapAndThePoolRunsAsTheSerialOne)
{
    CreatureMapRig rig;
    std::vector<SoakCreature> pooled, serial;
    {
        krtest::ScriptedClock madeAt(100.0);   // both sets start their clips at the same time
        pooled = makeSoakCreatures(rig);
        serial = makeSoakCreatures(rig);
    }
    KRThreadPool pool(4);
    std::vector<krtest::RecordingTrailMap::Stamp> footprints[2];
    for (const bool onPool : {true, false}) {
        krtest::RecordingTrailMap trail;
        krtest::ScopedValue<KRTrailMap*> trailMap(KRClassicAIController::s_trailMap, &trail);
        runSoak(onPool ? pooled : serial, onPool ? &pool : nullptr);
        footprints[onPool ? 0 : 1] = trail.stamps();
    }
    ASSERT_FALSE(footprints[0].empty()) << "the walkers left footprints";
    const auto byPlace = [](const auto& a, const auto& b) { return std::tie(a.x, a.z, a.strength) < std::tie(b.x, b.z, b.strength); };
    for (auto& stamps : footprints) std::sort(stamps.begin(), stamps.end(), byPlace);
    EXPECT_EQ(footprints[0], footprints[1]) << "the pool leaves the serial run's footprints";
    int moved = 0;
    for (std::size_t index = 0; index < pooled.size(); ++index) {
        const KRClassicAIController& a = *pooled[index].creature;
        const KRClassicAIController& b = *serial[index].creature;
        SCOPED_TRACE(index);
        ASSERT_EQ(a.position, b.position);
        ASSERT_EQ(a.alpha, b.alpha);
        ASSERT_EQ(a.speed, b.speed);
        ASSERT_EQ(a.noWayCount, b.noWayCount);
        ASSERT_EQ(a.escapeLevel, b.escapeLevel);
        moved += a.tileHistoryNext != 0 ? 1 : 0;
    }
    EXPECT_GT(moved, kSoakCreatures / 2) << "the creatures wandered";
}
