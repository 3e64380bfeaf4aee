// The player-relative spawner on the flat creature test map: what it reads from a spawn entry,
// herds standing up whole within the frame budget, and a scripted walk past a herd: it wakes when
// the player comes near, sleeps 3 s after he leaves, keeps its dead dead (the survivors wake in
// formation slots 0 and 1) and is whole again once its region has gone unvisited for 600 s; and
// the cover finder over leafy objects and spread foliage.
#include "ai/KRAIPlayerRelativeSpawner.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2MapFile.h"
#include "SpawnerTestRig.h"
#include "SteeringFixtureMaps.h"
#include "support/ScriptedFoliageSpread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace prspawner {

using krtest::CreatureTestWorld;
using krtest::SpawnerTestRig;
using Spawner = KRAIPlayerRelativeSpawner;

constexpr float kTile = 16.0f;

nlohmann::json entryOf(const SpawnerTestRig& rig, const nlohmann::json& block, std::int32_t herdSize,
                       BehaviorType archetype = BehaviorType::PURE_HERBIVORE, const std::string& controller = "ClassicAI")
{
    nlohmann::json entry = rig.record(archetype, nullptr, controller);
    entry["playerRelativeSpawner"] = block;
    if (herdSize > 1) entry["attachAI"]["args"]["behavior"]["herd"] = {{"minSize", herdSize}, {"maxSize", herdSize}};
    return entry;
}

std::unique_ptr<Spawner> make(SpawnerTestRig& rig, const nlohmann::json& entry)
{
    testing::internal::CaptureStdout();
    auto spawner = std::make_unique<Spawner>(entry, rig.map(), rig.resources(), &rig.preloader, nullptr, nullptr,
                                             nullptr, "Grazer", &rig.creatures, -1);
    spawner->randomInt = [] { return 4242; };
    testing::internal::GetCapturedStdout();
    return spawner;
}

Spawner::CreatureIndex indexOf(const SpawnerTestRig& rig)
{
    Spawner::CreatureIndex ids;
    for (const auto& c : rig.creatures) ids[c->uniqueId] = c.get();
    return ids;
}

glm::vec3 worldOf(const glm::vec2& tile) { return {tile.x * kTile, 0.0f, tile.y * kTile}; }

TEST(PlayerRelativeSpawner, ReadsNeighbourhoodAndCoverFromTheEntry)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    struct Case {
        const char* what;
        nlohmann::json block;
        BehaviorType archetype;
        float radius, margin, cover;
        bool finder;
    };
    const Case cases[] = {
        {"defaults", nlohmann::json::object(), BehaviorType::PURE_HERBIVORE, 20.0f, 4.0f, 0.8f, true},
        {"maxRadius 5 keeps the margin at 4", {{"maxRadius", 5}}, BehaviorType::PURE_HERBIVORE, 5.0f, 4.0f, 0.8f, true},
        {"maxRadius 50", {{"maxRadius", 50}}, BehaviorType::PURE_HERBIVORE, 50.0f, 10.0f, 0.8f, true},
        {"water without cover", {{"terrain", "water"}}, BehaviorType::WATER_AMBIENT, 20.0f, 4.0f, 0.0f, false},
        {"flyers without cover", nlohmann::json::object(), BehaviorType::FLYING_AMBIENT, 20.0f, 4.0f, 0.0f, false},
        {"cover 1.5 is 1", {{"cover", 1.5}}, BehaviorType::PURE_HERBIVORE, 20.0f, 4.0f, 1.0f, true},
        {"cover that is no number is ignored", {{"cover", "lots"}}, BehaviorType::PURE_HERBIVORE, 20.0f, 4.0f, 0.8f, true},
        {"cover 0", {{"cover", 0}}, BehaviorType::PURE_HERBIVORE, 20.0f, 4.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        nlohmann::json entry = entryOf(rig, c.block, 1, c.archetype);
        if (c.archetype == BehaviorType::FLYING_AMBIENT) entry["attachAI"]["args"]["behaviorType"] = "FLYING_AMBIENT";
        auto spawner = make(rig, entry);
        EXPECT_EQ(spawner->neighbourhoodRadius(), c.radius) << c.what;
        EXPECT_EQ(spawner->hysteresisMargin(), c.margin) << c.what;
        EXPECT_EQ(spawner->coverShare, c.cover) << c.what;
        spawner->configureAnchors(1.0, 1, {});
        ASSERT_NE(spawner->ambientAnchors(), nullptr);
        EXPECT_EQ(spawner->ambientAnchors()->params().radius, c.radius) << c.what;
        EXPECT_EQ(spawner->ambientAnchors()->params().margin, c.margin) << c.what;
        EXPECT_EQ(static_cast<bool>(spawner->ambientAnchors()->params().coverFinder), c.finder) << c.what;
    }
}

TEST(PlayerRelativeSpawner, AnotherControllerNeverStandsACreatureUp)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    testing::internal::CaptureStdout();
    Spawner spawner(entryOf(rig, {{"targetCount", 10}}, 1, BehaviorType::PURE_HERBIVORE, "Scripted"), rig.map(),
                    rig.resources(), &rig.preloader, nullptr, nullptr, nullptr, "Odd", &rig.creatures, -1);
    spawner.configureAnchors(50.0, 3, {});
    Spawner::CreatureIndex ids;
    for (double ms = 0.0; ms < 2000.0; ms += 100.0) {
        std::int32_t budget = 6;
        spawner.update(ms, {worldOf({128.0f, 128.0f})}, ids, budget);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(rig.creatures.empty());
    EXPECT_EQ(spawner.standUp(worldOf({128.0f, 128.0f}), 0, 0), 0u);
    const std::string line = "[PlayerRelativeSpawner] Odd: a playerRelativeSpawner needs attachAI.controller ClassicAI";
    EXPECT_EQ(log.find(line), 0u);
    EXPECT_EQ(log.find(line, 1), std::string::npos);
}

TEST(PlayerRelativeSpawner, AHerdStandsUpWholeAndOverdrawsTheBudget)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    auto spawner = make(rig, entryOf(rig, {{"maxRadius", 20}, {"cover", 0}}, 5));
    spawner->configureAnchors(60.0, 11, {});
    KRAmbientAnchors& anchors = *spawner->anchors;
    anchors.seedAll();
    ASSERT_GE(anchors.anchors().size(), 2u);
    const glm::vec2 site = anchors.anchors()[0].site;
    Spawner::CreatureIndex ids;
    std::int32_t budget = 1;
    testing::internal::CaptureStdout();
    spawner->update(0.0, {worldOf(site)}, ids, budget);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(budget, -4);
    EXPECT_EQ(rig.creatures.size(), 5u);
    EXPECT_EQ(spawner->awakeCreatures(), 5u);
    EXPECT_FALSE(spawner->pendingWake.empty());   // the next herd waits for the next frame
    EXPECT_EQ(ids.size(), 5u);
}

// A scripted walk on the flat map with herds of 5: every frame has a budget of 6.
class Walk {
public:
    explicit Walk(SpawnerTestRig& rig) : rig(rig), spawner(make(rig, entryOf(rig, {{"maxRadius", 20}, {"cover", 0}}, 5)))
    {
        spawner->configureAnchors(5.0, 0xC0FFEEull, {});
        spawner->anchors->seedAll();
    }

    // Walks straight to the place at 5 tiles a second, then stands there for the seconds given.
    void goTo(const glm::vec2& place, double stay)
    {
        const glm::vec2 from = player;
        const float length = glm::length(place - from);
        const double walk = length / 5.0;
        for (double t = 0.0; t < walk + stay; t += kFrame) {
            player = t < walk ? from + (place - from) * static_cast<float>(t / walk) : place;
            frame();
        }
    }

    void frame()
    {
        now += kFrame;
        Spawner::CreatureIndex ids = indexOf(rig);
        std::int32_t budget = 6;
        const std::size_t before = rig.creatures.size();
        testing::internal::CaptureStdout();
        spawner->update(now * 1000.0, {worldOf(player)}, ids, budget);
        testing::internal::GetCapturedStdout();
        lowestBudget = std::min(lowestBudget, budget);
        if (rig.creatures.size() > before) {
            for (const auto& [anchor, slots] : spawner->awakeHerds) {
                const auto standing = std::count_if(slots.begin(), slots.end(), [](std::uint64_t id) { return id != 0; });
                EXPECT_EQ(standing, spawner->anchors->anchors()[anchor].aliveCount()) << "a herd split across frames";
            }
        }
    }

    const KRAmbientAnchors::Anchor& anchor(std::int32_t index) const { return spawner->anchors->anchors()[index]; }

    static constexpr double kFrame = 1.0 / 30.0;
    SpawnerTestRig& rig;
    std::unique_ptr<Spawner> spawner;
    double now = 0.0;
    glm::vec2 player{250.0f, 250.0f};
    std::int32_t lowestBudget = 6;
};

TEST(PlayerRelativeSpawner, ScriptedWalkWakesSleepsRemembersAndForgets)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    Walk walk(rig);
    const KRAmbientAnchors& anchors = *walk.spawner->anchors;
    // A herd of region 0 away from the map's edges; (250, 250) is out of its region's reach.
    std::int32_t chosen = -1;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(anchors.anchors().size()); ++i) {
        const glm::vec2 s = anchors.anchors()[i].site;
        if (anchors.anchors()[i].region == 0 && s.x > 10.0f && s.x < 118.0f && s.y > 10.0f && s.y < 118.0f) chosen = i;
    }
    ASSERT_GE(chosen, 0);
    const glm::vec2 site = walk.anchor(chosen).site;
    walk.goTo({250.0f, 250.0f}, 1.0);
    EXPECT_FALSE(walk.anchor(chosen).awake);

    walk.goTo(site, 5.0);
    ASSERT_TRUE(walk.anchor(chosen).awake);
    const std::vector<std::uint64_t> herd = walk.spawner->awakeHerds.at(chosen);
    ASSERT_EQ(herd.size(), 5u);
    Spawner::CreatureIndex ids = indexOf(rig);
    for (const std::size_t shot : {1u, 3u, 4u}) ids.at(herd[shot])->dead = true;
    const std::size_t withDead = rig.creatures.size();

    // Out of reach (radius 20 + margin 4) at once: asleep 3 s later, at the next plan.
    walk.player = site + glm::vec2(0.0f, 60.0f);
    const double left = walk.now;
    while (walk.anchor(chosen).awake && walk.now < left + 10.0) walk.frame();
    EXPECT_GE(walk.now - left, 3.0);
    EXPECT_LE(walk.now - left, 3.0 + Spawner::kPlanIntervalSeconds + Walk::kFrame);
    EXPECT_EQ(walk.anchor(chosen).aliveCount(), 2);
    EXPECT_EQ(rig.creatures.size(), withDead - 2);   // the survivors stood down, the bodies stay
    ids = indexOf(rig);
    EXPECT_TRUE(ids.count(herd[1]) && ids.count(herd[3]) && ids.count(herd[4]));

    // Back: only the two survivors, in formation slots 0 and 1.
    walk.goTo(site, 2.0);
    ASSERT_TRUE(walk.anchor(chosen).awake);
    const std::vector<std::uint64_t>& again = walk.spawner->awakeHerds.at(chosen);
    for (const std::size_t dead : {1u, 3u, 4u}) EXPECT_EQ(again[dead], 0u);
    ids = indexOf(rig);
    std::vector<std::int32_t> slots;
    for (const std::size_t member : {0u, 2u}) {
        ASSERT_NE(again[member], 0u);
        slots.push_back(ids.at(again[member])->packSlot);
    }
    EXPECT_EQ(slots, (std::vector<std::int32_t>{0, 1}));
    const glm::vec3 leader = ids.at(again[0])->position;
    const glm::vec3 second = ids.at(again[2])->position;
    const glm::vec3 slotOne = KRPackManager::calculateFormationPosition(1, leader, 0.0f, 2.0f, false, 0.0f);
    EXPECT_NEAR(second.x, slotOne.x, 0.5f);
    EXPECT_NEAR(second.z, slotOne.z, 0.5f);

    // One more shot; then 600 s away from the region restores the herd whole.
    ids.at(again[0])->dead = true;
    walk.goTo({250.0f, 250.0f}, 10.0);
    EXPECT_FALSE(walk.anchor(chosen).awake);
    EXPECT_EQ(walk.anchor(chosen).aliveCount(), 1);
    walk.goTo({250.0f, 250.0f}, 600.0);
    EXPECT_EQ(walk.anchor(chosen).aliveCount(), 5);
    walk.goTo(site, 1.0);
    ASSERT_TRUE(walk.anchor(chosen).awake);
    const std::vector<std::uint64_t>& whole = walk.spawner->awakeHerds.at(chosen);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 0u), 0);
    EXPECT_GE(walk.lowestBudget, -4);
}

TEST(PlayerRelativeSpawner, CoverFinderTakesLeafyObjectsAndFoliageNearThePoint)
{
    SpawnerTestRig rig(CreatureTestWorld::Map::Flat);
    const krtest::SteeringMap leafy = krtest::makeSteeringMap(krtest::SteeringTerrain::LeafyWall);
    krtest::ScriptedFoliageSpread foliage;
    foliage.add(1, {40.0f * kTile, krtest::kSteeringGround, 40.0f * kTile});
    for (int x = 4; x < 256; x += 8) {   // a grove over the first rows, away from the wall
        for (int y = 60; y < 100; y += 8) foliage.add(1, {x * kTile, krtest::kSteeringGround, y * kTile});
    }
    testing::internal::CaptureStdout();
    Spawner spawner(entryOf(rig, {{"cover", 1.0}}, 1), leafy.map, leafy.rsc, &rig.preloader, nullptr, nullptr,
                    nullptr, "Hidden", &rig.creatures, -1);
    testing::internal::GetCapturedStdout();
    spawner.configureAnchors(1.0, 5, [&foliage]() -> KRFoliageSpreadService* { return &foliage; });
    ASSERT_TRUE(spawner.inCover);
    const auto& finder = spawner.ambientAnchors()->params().coverFinder;
    struct Case {
        glm::vec2 point;
        std::optional<glm::vec2> spot;
        const char* what;
    };
    const Case cases[] = {
        {{100.5f, 30.5f}, std::nullopt, "open ground"},
        {{20.5f, 128.5f}, glm::vec2(21.0f, 129.0f), "a leafy object's cell: its anchor point"},
        {{41.0f, 40.5f}, glm::vec2(40.0f, 40.0f), "a spread copy within 1.5 tiles"},
        {{43.0f, 40.0f}, std::nullopt, "a spread copy 3 tiles off"},
    };
    for (const Case& c : cases) EXPECT_EQ(finder(c.point), c.spot) << c.what;
    EXPECT_TRUE(spawner.inCover(glm::vec2(40.2f, 40.3f)));
    EXPECT_FALSE(spawner.inCover(glm::vec2(20.5f, 128.5f)));   // its cover lies half a tile off
    spawner.anchors->seedAll();
    ASSERT_FALSE(spawner.anchors->anchors().empty());
    const auto covered = std::count_if(spawner.anchors->anchors().begin(), spawner.anchors->anchors().end(),
                                       [&](const KRAmbientAnchors::Anchor& a) { return spawner.inCover(a.site); });
    // Share 1: sites go into the grove. Spots at the wall's anchor points touch the objects' cells,
    // which the tile test refuses.
    EXPECT_GT(covered, 0);
}

} // namespace prspawner
