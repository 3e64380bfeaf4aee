#include "ai/KRSwimWaterline.h"
#include "support/CreatureMapRig.h"
#include "support/ScriptedClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

// Raises the ground along +x by rise raw steps (4 units each) a tile from column from on.
void groundRamp(V2MapFile& map, int from, int columns, int rise)
{
    for (int row = 0; row < map.getHeight(); ++row) {
        for (int column = from; column <= from + columns; ++column) {
            map.setRawHeightAt(column + row * map.getWidth(), static_cast<std::uint8_t>((column - from) * rise));
        }
    }
}

float slideSpeedOf(const glm::vec3& v)
{
    return std::hypot(v.x, v.z);
}

} // namespace

TEST(CreatureGround, SteepGroundCarriesACreatureDownhillLessWhenItClimbs)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Flat);
    groundRamp(*map, 100, 40, 6);
    krtest::ScriptedClock clock(50.0);
    const struct {
        const char* what;
        float speed, heading, push;
    } cases[] = {
        {"standing", 0.0f, 0.0f, 26.0f},
        {"walking straight up", 0.4f, std::numbers::pi_v<float> / 2, 26.0f - 0.11f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 120, 120);
        grazer->config.slopeDeflectionEnabled = false;
        grazer->setYaw(row.heading);
        grazer->lookDirection = {std::sin(row.heading), std::cos(row.heading)};
        grazer->speed = row.speed;
        grazer->groundSlopeDeg = 57.5f;
        const glm::vec3 start = grazer->position;
        grazer->applyTerrainSliding(0.02);
        EXPECT_NEAR(slideSpeedOf(grazer->slideVelocity), 0.3f * row.push, 1e-3f);
        EXPECT_LT(grazer->slideVelocity.x, 0.0f) << "downhill is -x";
        EXPECT_LT(grazer->position.x, start.x);
    }
    auto flat = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 50, 50);
    EXPECT_EQ(flat->computeSlidingDirection(50.0f, 50.0f), glm::vec3(0.0f));
}

TEST(CreatureGround, AHeavySlidingBodyKnocksEachHunterOverOncePerSlideAndLogsTilesPerSecond)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    const struct {
        float weight, scale, speed;
        int impacts;
        const char* line;
    } cases[] = {
        {5.5f, 1.0f, 1.6f, 1, "'s body slides into hunter 3 at 1.6 tiles/s: off their feet, 50% of a full bar"},
        {5.5f, 2.0f, 1.6f, 1, " at 3.2 tiles/s"},
        {2.9f, 1.0f, 1.6f, 0, ""},
        {5.5f, 1.0f, 1.4f, 0, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "weight " << row.weight << " scale " << row.scale << " speed " << row.speed);
        auto slider = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
        slider->config.weight = row.weight;
        slider->config.scale = row.scale;
        slider->speed = row.speed;
        slider->body.width = 10.0f;
        slider->body.length = 20.0f;
        slider->body.topHeight = 20.0f;
        const KRClassicAIController::HunterBody hunter{3, slider->position + glm::vec3(0.0f, 10.0f, 0.0f), 10.0f, true, false};
        testing::internal::CaptureStdout();
        for (int frame = 0; frame < 3; ++frame) {
            slider->hunterBodies.push_back(hunter);
            slider->latchSlideImpacts();
        }
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(slider->slideImpacts.size(), static_cast<std::size_t>(row.impacts));
        EXPECT_TRUE(slider->hunterBodies.empty());
        if (row.impacts == 0) continue;
        EXPECT_THAT(log, testing::HasSubstr(row.line));
        EXPECT_FLOAT_EQ(slider->slideImpacts[0].strength, 0.5f);
        EXPECT_FLOAT_EQ(slider->slideImpacts[0].y, slider->position.y);
        slider->speed = 1.0f;   // the slide ends ...
        slider->latchSlideImpacts();
        slider->speed = row.speed;   // ... and the next one hits again
        slider->hunterBodies.push_back(hunter);
        testing::internal::CaptureStdout();
        slider->latchSlideImpacts();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(slider->slideImpacts.size(), 2u);
    }
}

TEST(CreatureGround, TheSwimHeadLineAveragesTheHighestFrontPointOfEachFrame)
{
    // Two frames of four vertices (x, y, z in 1/8 units): the front is the lowest z.
    const std::vector<std::int16_t> data{0, 8, 0,  0, 40, 16, 0, 80, 80, 0, 0, 80,
                                         0, 24, 0, 0, 16, 4,  0, 80, 80, 0, 0, 80};
    const struct {
        int frames, vertices;
        std::size_t used;
        std::optional<float> top;
    } cases[] = {
        {2, 4, data.size(), (1.0f + 3.0f) / 2.0f},
        {1, 4, data.size(), 1.0f},
        {2, 4, data.size() - 1, std::nullopt},
        {0, 4, data.size(), std::nullopt},
    };
    for (const auto& row : cases) {
        const std::vector<std::int16_t> used(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(row.used));
        EXPECT_EQ(KRSwimWaterline::headTop(used, row.frames, row.vertices), row.top) << row.frames << " " << row.used;
    }
}

TEST(CreatureGround, PainFadesFogIsKeptAtADistanceAndDeepWaterPushesAway)
{
    CreatureMapRig rig;
    rig.load(Map::Water);
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 90, 128);
    const glm::vec3 here = grazer->position;
    grazer->recordPain(here, 0.0);
    grazer->recordPain(here + glm::vec3(30.0f, 0.0f, 0.0f), 0.5);   // too soon after the last
    grazer->recordPain(here + glm::vec3(10.0f, 0.0f, 0.0f), 0.8);   // within a tile of it
    grazer->recordPain(here + glm::vec3(20.0f, 0.0f, 0.0f), 1.6);   // a second place
    EXPECT_EQ(grazer->painMemoryNext, 2);
    const glm::vec3 probe = here + glm::vec3(0.0f, 0.0f, 20.0f);
    const struct {
        double now;
        float cost;
    } ages[] = {{10.0, (1.0f - 0.5f) * (1.0f - 10.0f / 35.0f)}, {35.0, 0.0f}, {35.1, 0.0f}};
    grazer->painMemory[1].time = -1000.0;
    for (const auto& age : ages) EXPECT_NEAR(grazer->rememberedPainCost(probe, age.now), age.cost, 1e-4f) << age.now;
    grazer->lastPainRecordTime = 0.0;
    grazer->recordPain(here, 35.0);
    EXPECT_EQ(grazer->painMemoryNext, 2) << "a 35 s old entry still holds its place";
    grazer->recordPain(here, 35.1);
    EXPECT_EQ(grazer->painMemoryNext, 3);
    grazer->uniqueId = 1;
    EXPECT_EQ(grazer->fogAvoidanceBuffer(), 0);

    int found = -1;
    grazer->position = rig.tileCentre(94, 128);   // the lake begins two tiles east
    const glm::vec3 away = grazer->computeHazardDeflectionDirection(found);
    EXPECT_EQ(found, 1);
    EXPECT_LT(away.x, -0.9f);
    grazer->config.avoidsWater = false;
    EXPECT_EQ(grazer->computeHazardDeflectionDirection(found), glm::vec3(0.0f));
    EXPECT_EQ(found, 0);
}

TEST(CreatureGround, TheContactPlaneTiltsTheBodyAlongItsHeading)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Flat);
    groundRamp(*map, 100, 40, 4);   // 45 degrees up along +x
    auto walker = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 50, 50);
    walker->contactProbes = {{-8, -8, 1, 1}, {8, -8, 1, 1}, {-8, 8, 1, 1}, {8, 8, 1, 1}};
    const auto level = walker->computeContactBasedOrientation(0.3f);
    EXPECT_NEAR(level.pitch, 0.0f, 1e-5f);
    EXPECT_NEAR(level.roll, 0.0f, 1e-5f);
    EXPECT_NEAR(level.height, map->getHeightAtWorldPosition(walker->position), 1e-3f);
    walker->position = rig.tileCentre(120, 50);
    const auto rise = walker->computeContactBasedOrientation(std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(rise.pitch, std::numbers::pi_v<float> / 4, 1e-4f);
    EXPECT_NEAR(rise.roll, 0.0f, 1e-4f);
    walker->contactProbes.resize(2);
    EXPECT_EQ(walker->computeContactBasedOrientation(0.0f).pitch, 0.0f) << "two probes lie on a line";
    const struct {
        float weight, intensity;
    } weights[] = {{10.0f, 0.65f}, {0.0f, 0.3f}, {2.0f, 0.37f}};
    for (const auto& row : weights) {
        walker->config.weight = row.weight;
        EXPECT_FLOAT_EQ(walker->getContactIntensity(), row.intensity);
    }
}

TEST(CreatureGround, DeepWaterUnderOneInnerProbeOnlyPushesStraightAwayFromIt)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Water);
    map->setWaterAt(50, 50);
    ASSERT_TRUE(map->hasWaterAt(50, 50));
    ASSERT_GT(map->getWaterDepth(50, 50, rig.resources().get()), 0.0f);
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 40, 40);
    const float angle = std::numbers::pi_v<float> / 8.0f;   // the inner probe at 22.5 degrees, 16 units out
    const glm::vec2 probe{16.0f * std::cos(angle), 16.0f * std::sin(angle)};
    grazer->position.x = 50 * 16.0f - probe.x + 0.5f;     // just short of the wet tile's corner
    grazer->position.z = 50 * 16.0f - probe.y + 0.5f;
    int found = 0;
    const glm::vec3 away = grazer->computeHazardDeflectionDirection(found);
    EXPECT_EQ(found, 1);
    EXPECT_NEAR(away.x, -std::cos(angle), 1e-4f);
    EXPECT_NEAR(away.z, -std::sin(angle), 1e-4f);
}
