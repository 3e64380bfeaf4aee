// Ten minutes of a host's spawners on the hunt map (flat ground, a lake, a slope, a wall of objects
// and three landings), seeded, with two wandering players and a creature killed every 15 s. After
// every spawner call the creatures it placed are checked: a tile the placement accepts, the
// clearances of dangerous and harmless species from players and landings, water species within
// their depth band, members filled at once at their formation places; after every frame no pack
// outgrows its drawn size and no meter count passes its cap; at the end the spawners' bodies go
// back to the pool.
#include "SpawnerTestRig.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2MapFile.h"
#include "network/KRRemotePlayerController.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

using krtest::SpawnerHuntMap;
using krtest::SpawnerTestRig;
using nlohmann::json;
using Category = KRDensityMeter::Category;

constexpr double kFrameMs = 1000.0 / 30.0;
constexpr double kRunMs = 10.0 * 60.0 * 1000.0;
constexpr double kKillEveryMs = 15000.0;
constexpr float kHostTile = 16.0f;

struct Player {
    glm::vec3 position;
    glm::vec2 waypoint;   // tiles
};

class HostRun {
public:
    HostRun()
    {
        rig.meter.configure(2000, SpawnerHuntMap::kSide, SpawnerHuntMap::kSide);
        KRAIEntityPool::PoolConfig warm;
        warm.modelFile = rig.modelFile();
        warm.animation = "IDLE";
        warm.prewarmCount = 2;
        rig.pool->prewarm(warm);
        lakeDepth = rig.map()->getWaterDepth(60, 60, rig.resources().get());
        for (int i = 0; i < 2; ++i) {
            players.push_back({tileCentre(drawWaypoint()), drawWaypoint()});
        }
        walkPlayers(0.0);
        addSpawners();
    }

    void run()
    {
        for (const auto& spawner : spawners) {
            checkedCall(*spawner, false, [&] { spawner->spawnInitial(); });
        }
        for (double now = kFrameMs; now <= kRunMs; now += kFrameMs) {
            clock.set(now / 1000.0);
            walkPlayers(kFrameMs / 1000.0);
            if (now - lastResync >= 1000.0) {
                resyncMeter();
                lastResync = now;
            }
            if (now - lastKill >= kKillEveryMs) {
                killOne();
                lastKill = now;
            }
            KRPackManager::instance().pruneEmptyPacks();
            for (const auto& spawner : spawners) {
                checkedCall(*spawner, true, [&] { spawner->update(now); });
            }
            checkPacksAndMeter();
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }

    SpawnerTestRig rig;
    krtest::ScriptedClock clock;
    std::vector<std::unique_ptr<KRAISpawner>> spawners;
    std::vector<Player> players;
    std::vector<glm::vec3> playerPositions;
    std::map<const KRAISpawner*, Category> categories;
    float lakeDepth = 0.0f;
    double lastResync = 0.0, lastKill = 0.0;
    int kills = 0, placedBySearch = 0, filled = 0, joined = 0, bodiesPlaced = 0;

private:
    static glm::vec3 tileCentre(const glm::vec2& tile) { return {(tile.x + 0.5f) * kHostTile, 0.0f, (tile.y + 0.5f) * kHostTile}; }

    glm::vec2 drawWaypoint()
    {
        std::uniform_int_distribution<int> tile(20, SpawnerHuntMap::kSide - 20);
        return {static_cast<float>(tile(rig.random())), static_cast<float>(tile(rig.random()))};
    }

    void add(BehaviorType species, const std::string& name, json block, const std::string& controller,
             Category category, json herd = nullptr, glm::ivec2 home = {128, 128})
    {
        json record = rig.record(species, block, controller);
        record["position"] = {home.x, home.y};
        if (!herd.is_null()) {
            record["attachAI"]["args"]["behavior"]["herd"] = herd;
        }
        auto spawner = rig.make(record, name);
        ASSERT_NE(spawner, nullptr) << name;
        spawner->densityMeter = &rig.meter;
        spawner->category = category;
        spawner->playerPositions = &playerPositions;
        categories[spawner.get()] = category;
        spawners.push_back(std::move(spawner));
    }

    void addSpawners()
    {
        add(BehaviorType::AGGRESSIVE_PREDATOR, "Raptor", {{"radius", -1}, {"frequency", 4000}, {"maxActive", 5}, {"initial", 2}},
            "ClassicAI", Category::HuntablePrimary);
        add(BehaviorType::PURE_HERBIVORE, "Grazer",
            {{"radius", 50}, {"frequency", 3000}, {"maxActive", 12}, {"initial", 2}, {"minPlayerDistance", 12}}, "ClassicAI",
            Category::AmbientGround, {{"minSize", 2}, {"maxSize", 4}, {"density", 1.5}}, {110, 150});
        add(BehaviorType::WATER_AMBIENT, "Fish",
            {{"radius", 25}, {"frequency", 2000}, {"maxActive", 4}, {"initial", 1}, {"terrain", "water"},
             {"minDepth", 1.0}, {"maxDepth", lakeDepth + 1.0f}},
            "ClassicAI", Category::AmbientWater, nullptr, {60, 60});
        add(BehaviorType::DEFENSIVE_CHARGER, "Alpha", {{"radius", -1}, {"frequency", 6000}, {"maxActive", 3}}, "ClassicAI",
            Category::HuntableBonus, {{"maxSize", 3}, {"pack", "stags"}, {"role", "leader"}});
        add(BehaviorType::DEFENSIVE_CHARGER, "Hind", {{"radius", -1}, {"frequency", 2000}, {"maxActive", 6}}, "ClassicAI",
            Category::HuntableBonus, {{"maxSize", 3}, {"pack", "stags"}, {"role", "member"}, {"count", {1, 2}}});
        add(BehaviorType::PURE_HERBIVORE, "Bird", {{"radius", -1}, {"frequency", 5000}, {"maxActive", 3}}, "RemoteBody",
            Category::AmbientFlying);
    }

    void walkPlayers(double seconds)
    {
        playerPositions.clear();
        for (Player& player : players) {
            const glm::vec3 target = tileCentre(player.waypoint);
            const glm::vec3 toward = target - player.position;
            const float step = static_cast<float>(3.0 * kHostTile * seconds);
            if (glm::length(toward) <= step) {
                player.position = target;
                player.waypoint = drawWaypoint();
            } else {
                player.position += toward / glm::length(toward) * step;
            }
            playerPositions.push_back(player.position);
        }
    }

    // What the spawn controller's recount does: living creatures by category, a pack once.
    void resyncMeter()
    {
        std::map<Category, int> counts;
        std::set<std::uint32_t> packsSeen;
        for (const auto& creature : rig.creatures) {
            if (creature->dead) {
                continue;
            }
            const std::optional<std::uint32_t> pack = KRPackManager::instance().getPackId(creature->uniqueId);
            if (!pack || packsSeen.insert(*pack).second) {
                ++counts[static_cast<Category>(creature->densityCategory)];
            }
        }
        for (const auto& body : rig.bodies) {
            ++counts[static_cast<Category>(body->densityCategory)];
        }
        for (int category = 1; category <= 5; ++category) {
            rig.meter.setCount(static_cast<Category>(category), counts[static_cast<Category>(category)]);
        }
    }

    // A hunter's kill: a living creature or a body, drawn at random.
    void killOne()
    {
        std::vector<KRClassicAIController*> living;
        for (const auto& creature : rig.creatures) {
            if (!creature->dead) {
                living.push_back(creature.get());
            }
        }
        const std::size_t choices = living.size() + rig.bodies.size();
        if (choices == 0) {
            return;
        }
        const std::size_t victim = std::uniform_int_distribution<std::size_t>(0, choices - 1)(rig.random());
        if (victim < living.size()) {
            living[victim]->dead = true;
            KRPackManager::instance().removeMember(living[victim]->uniqueId);
        } else {
            rig.bodies.erase(rig.bodies.begin() + static_cast<std::ptrdiff_t>(victim - living.size()));
        }
        ++kills;
    }

    template <typename Call>
    void checkedCall(const KRAISpawner& spawner, bool oneSpawn, Call call)
    {
        const std::size_t creaturesBefore = rig.creatures.size(), bodiesBefore = rig.bodies.size();
        call();
        if (rig.creatures.size() > creaturesBefore) {
            checkCreatures(spawner, creaturesBefore, oneSpawn);
        }
        for (std::size_t i = bodiesBefore; i < rig.bodies.size(); ++i) {
            const glm::vec3 at = rig.bodies[i]->getPosition();
            EXPECT_TRUE(acceptedTile(spawner, {(at.x - 8.0f) / kHostTile, (at.z - 8.0f) / kHostTile})) << spawner.spawnName;
            ++bodiesPlaced;
        }
    }

    // Whether the spawner's rules accept the tile now: the placement with the landing clearance
    // of the species and the players' clearance.
    bool acceptedTile(const KRAISpawner& spawner, const glm::vec2& tile) const
    {
        const float landingClear = spawner.dangerous ? 60.0f : 20.0f;
        if (!spawner.placement.isTileSafe(tile, rig.map(), rig.resources(), {true, landingClear})) {
            return false;
        }
        for (const glm::ivec2& landing : SpawnerHuntMap::kLandings) {
            if (std::hypot(landing.x - tile.x, landing.y - tile.y) < landingClear) {
                return false;
            }
        }
        const float minimum = spawner.placement.minPlayerDistance;
        const float playerClear = spawner.dangerous ? std::max(60.0f, minimum) : minimum;
        const glm::vec2 centre = (glm::floor(tile) + 0.5f) * kHostTile;
        return std::none_of(playerPositions.begin(), playerPositions.end(), [&](const glm::vec3& player) {
            return std::hypot(player.x - centre.x, player.z - centre.y) < playerClear * kHostTile;
        });
    }

    // The creatures one call placed: an opener (or a single creature) on a tile its search found,
    // members of a pack it opened at their formation places around it, joiners of an open pack
    // beside its leader or on their own tile. A frame's update opens at most one pack, so there
    // every creature after the first is a member filled at once.
    void checkCreatures(const KRAISpawner& spawner, std::size_t first, bool oneSpawn)
    {
        std::map<std::int32_t, glm::vec3> openers;
        for (std::size_t i = first; i < rig.creatures.size(); ++i) {
            const KRClassicAIController& creature = *rig.creatures[i];
            const glm::vec2 searched{(creature.position.x - 8.0f) / kHostTile, (creature.position.z - 8.0f) / kHostTile};
            const auto opener = openers.find(creature.packId);
            if (creature.packSlot <= 0) {
                EXPECT_TRUE(acceptedTile(spawner, searched)) << spawner.spawnName << " at " << searched.x << ", " << searched.y;
                openers[creature.packId] = creature.position;
                ++placedBySearch;
            } else if (opener != openers.end() && atFormationPlace(creature, opener->second, spawner.herd.density)) {
                ++filled;
            } else {
                EXPECT_FALSE(oneSpawn && i > first) << spawner.spawnName << ": a member not at its formation place";
                const glm::vec2 besideLeader = glm::floor(glm::vec2(creature.position.x, creature.position.z) / kHostTile);
                EXPECT_TRUE(acceptedTile(spawner, besideLeader) || acceptedTile(spawner, searched)) << spawner.spawnName;
                ++joined;
            }
            checkWaterBand(spawner, creature);
        }
    }

    static bool atFormationPlace(const KRClassicAIController& member, const glm::vec3& opener, float density)
    {
        const glm::vec3 place = KRPackManager::calculateFormationPosition(member.packSlot, opener, 0.0f, density, false, 0.0f);
        return std::fabs(member.position.x - place.x) < 1e-2f && std::fabs(member.position.z - place.z) < 1e-2f;
    }

    void checkWaterBand(const KRAISpawner& spawner, const KRClassicAIController& creature) const
    {
        if (spawner.placement.terrain != "water") {
            return;
        }
        const int column = static_cast<int>(creature.position.x / kHostTile), row = static_cast<int>(creature.position.z / kHostTile);
        const float depth = rig.map()->getWaterDepth(column, row, rig.resources().get());
        EXPECT_TRUE(rig.map()->hasWaterAt(column, row)) << spawner.spawnName;
        EXPECT_GE(depth, creature.config.waterMinDepth) << spawner.spawnName;
        EXPECT_LE(depth, creature.config.waterMaxDepth) << spawner.spawnName;
    }

    void checkPacksAndMeter()
    {
        KRPackManager& packs = KRPackManager::instance();
        for (std::uint32_t id : packs.packIds()) {
            const Pack* pack = packs.getPack(id);
            EXPECT_LE(static_cast<std::int64_t>(pack->members.size()), pack->targetSize) << "pack " << id;
        }
        for (int category = 1; category <= 5; ++category) {
            const auto which = static_cast<Category>(category);
            EXPECT_LE(rig.meter.currentCount(which), rig.meter.cap(which)) << KRDensityMeter::categoryName(which);
        }
    }
};

TEST(SpawnerHostRun, TenSeededMinutesKeepEveryPlacementAndCapRule)
{
    HostRun host;
    testing::internal::CaptureStdout();
    host.run();
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(::testing::Test::HasFailure()) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);

    for (const auto& [name, value] : {std::pair{"kills", host.kills}, std::pair{"placedBySearch", host.placedBySearch},
                                      std::pair{"filled", host.filled}, std::pair{"joined", host.joined},
                                      std::pair{"bodiesPlaced", host.bodiesPlaced}}) {
        ::testing::Test::RecordProperty(name, value);
    }
    EXPECT_GE(host.kills, 35);
    EXPECT_GT(host.placedBySearch, 20) << "creatures placed over the run";
    EXPECT_GT(host.filled, 0) << "herds filled at once";
    EXPECT_GT(host.joined, 0) << "members that joined an open pack";
    EXPECT_GT(host.bodiesPlaced, 0) << "pooled bodies placed";
    std::set<std::string> species;
    for (const auto& creature : host.rig.creatures) {
        species.insert(creature->spawnName.substr(0, creature->spawnName.find('_')));
    }
    EXPECT_EQ(species, (std::set<std::string>{"Alpha", "Fish", "Grazer", "Hind", "Raptor"}));

    const PoolStats before = host.rig.pool->getStats(host.rig.modelFile());
    const auto bird = std::find_if(host.spawners.begin(), host.spawners.end(),
                                   [](const auto& spawner) { return spawner->spawnName == "Bird"; });
    ASSERT_NE(bird, host.spawners.end());
    const std::int64_t live = (*bird)->getActiveCount();
    ASSERT_GT(live, 0);
    host.spawners.erase(bird);
    const PoolStats after = host.rig.pool->getStats(host.rig.modelFile());
    EXPECT_EQ(after.released - before.released, std::min<std::int64_t>(live, 10 - before.available))
        << "the spawner's live bodies went back to the pool";
}

} // namespace
