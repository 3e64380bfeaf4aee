// Hearing, smell and light: alerts heard once and through walls, gunshots that wait for the next
// frame, the shot panic, smell with and against the wind, and lights metered by the eye.
#include "ai/AudioAlertManager.h"
#include "ai/KRLightSense.h"
#include "ai/KRShotPanic.h"
#include "support/CreatureMapRig.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

bool hasHeard(const KRClassicAIController& creature, std::uint64_t id)
{
    return std::find(creature.heardAlerts.begin(), creature.heardAlerts.end(), id) != creature.heardAlerts.end();
}

std::uint64_t lastAlertId(const AudioAlertManager& alerts)
{
    return alerts.alerts().back().id;
}

// Walls between any two points: a fixed count.
class CountedWalls final : public KRSenseOcclusion {
public:
    explicit CountedWalls(int walls) : m_walls(walls) {}
    bool blocksSight(const glm::vec3&, const glm::vec3&) const override { return m_walls > 0; }
    int wallsBetween(const glm::vec3&, const glm::vec3&) const override { return m_walls; }

private:
    int m_walls;
};

TEST(CreatureHearing, AnAlertIsHeardOncePerCreatureAndWallsMakeItSeemFarther)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto alerts = std::make_shared<AudioAlertManager>();
    auto first = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    auto second = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    first->setAudioAlertManager(alerts);
    second->setAudioAlertManager(alerts);
    alerts->triggerCustomAlert(first->position + glm::vec3(100.0f, 0.0f, 0.0f), 230.0f, 1.0f, 5.0f,
                               AudioAlertType::Footstep, 0.0);
    const std::uint64_t step = lastAlertId(*alerts);
    testing::internal::CaptureStdout();
    first->ThinkAudioAlerts(0.1);
    EXPECT_TRUE(hasHeard(*first, step));
    const std::size_t events = first->scriptEvents.size();
    EXPECT_GT(events, 0u);
    first->ThinkAudioAlerts(0.2);
    EXPECT_EQ(first->scriptEvents.size(), events) << "no second reaction to the same alert";
    second->ThinkAudioAlerts(0.2);
    EXPECT_TRUE(hasHeard(*second, step)) << "another creature hears it too";
    alerts->update(6.0);
    first->ThinkAudioAlerts(6.0);
    EXPECT_TRUE(first->heardAlerts.empty()) << "expired alerts are forgotten";

    // A footstep 100 units away with a radius of 230: two walls make it 225 (heard), three 337.5;
    // one 10 units away with a radius of 260: nine walls count as eight (256.3, heard).
    const struct {
        float distance, radius;
        int walls;
        bool heard;
    } rows[] = {{100.0f, 230.0f, 2, true}, {100.0f, 230.0f, 3, false}, {10.0f, 260.0f, 9, true},
                {10.0f, 250.0f, 9, false}};
    testing::internal::GetCapturedStdout();
    for (const auto& row : rows) {
        auto listener = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
        listener->setAudioAlertManager(alerts);
        const CountedWalls walls(row.walls);
        krtest::ScopedValue<const KRSenseOcclusion*> occlusion(KRClassicAIController::s_senseOcclusion, &walls);
        testing::internal::CaptureStdout();
        alerts->triggerCustomAlert(listener->position + glm::vec3(0.0f, 0.0f, row.distance), row.radius, 1.0f, 5.0f,
                                   AudioAlertType::Footstep, 10.0);
        listener->ThinkAudioAlerts(10.1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(hasHeard(*listener, lastAlertId(*alerts)), row.heard) << row.walls << " walls";
    }
}

TEST(CreatureHearing, AlertsAfterTheFirstAudibleGunshotWaitForTheNextFrame)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(1.0);
    auto alerts = std::make_shared<AudioAlertManager>();
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    grazer->setAudioAlertManager(alerts);
    const glm::vec3 near = grazer->position + glm::vec3(30.0f, 0.0f, 0.0f);
    alerts->triggerCustomAlert(near, 200.0f, 1.0f, 5.0f, AudioAlertType::Footstep, 1.0);
    const std::uint64_t before = lastAlertId(*alerts);
    alerts->triggerCustomAlert(near, 2000.0f, 1.0f, 5.0f, AudioAlertType::Gunshot, 1.0);
    const std::uint64_t shot = lastAlertId(*alerts);
    alerts->triggerCustomAlert(near, 200.0f, 1.0f, 5.0f, AudioAlertType::Running, 1.0);
    const std::uint64_t after = lastAlertId(*alerts);
    testing::internal::CaptureStdout();
    grazer->ThinkAudioAlerts(1.0);
    EXPECT_TRUE(hasHeard(*grazer, before));
    EXPECT_TRUE(hasHeard(*grazer, shot));
    EXPECT_FALSE(hasHeard(*grazer, after));
    EXPECT_EQ(grazer->state, AIState::ACTIVE);
    EXPECT_GE(grazer->afraidTimeMs, 10000);
    grazer->ThinkAudioAlerts(1.1);
    EXPECT_TRUE(hasHeard(*grazer, after));
    testing::internal::GetCapturedStdout();
}

TEST(CreatureHearing, ShotsFromThreeSidesWithinSixSecondsPanicAHerbivoreWhichKeepsItsFlight)
{
    KRShotPanic panic;
    panic.heard(0.0, 0.0f, 0.0f);
    EXPECT_EQ(panic.count, 0) << "a shot at the creature's own place is not recorded";
    const struct {
        double at;
        float dx, dz;
        bool panicked;
    } shots[] = {{1.0, 0.0f, -50.0f, false}, {3.0, 50.0f, 0.0f, false}, {5.0, 0.0f, 50.0f, true},
                 {9.0, 50.0f, 0.0f, true}, {20.0, 50.0f, 0.0f, false}};
    for (const auto& shot : shots) {
        panic.heard(shot.at, shot.dx, shot.dz);
        EXPECT_EQ(panic.panicked, shot.panicked) << shot.at;
    }
    KRShotPanic slow;
    for (const double at : {0.0, 4.0, 8.0}) slow.heard(at, at == 4.0 ? 0.0f : 1.0f, at == 0.0 ? 1.0f : -1.0f);
    EXPECT_FALSE(slow.panicked) << "the oldest of the three is more than 6 s old";

    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedClock clock(0.0);
    auto alerts = std::make_shared<AudioAlertManager>();
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    grazer->setAudioAlertManager(alerts);
    const glm::vec3 north{0.0f, 0.0f, -200.0f}, east{200.0f, 0.0f, 0.0f}, south{0.0f, 0.0f, 200.0f};
    testing::internal::CaptureStdout();
    double aimedAt = -1.0;
    for (const auto& [at, offset] : {std::pair{1.0, north}, std::pair{3.0, east}, std::pair{5.0, south}}) {
        clock.set(at);
        alerts->triggerCustomAlert(grazer->position + offset, 2000.0f, 1.0f, 5.0f, AudioAlertType::Gunshot, at);
        grazer->ThinkAudioAlerts(at);
        if (at < 5.0) {
            EXPECT_EQ(grazer->fleeAimTime, at) << "its flight is re-aimed away from the shot";
            aimedAt = grazer->fleeAimTime;
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(grazer->shotPanic.panicked);
    EXPECT_EQ(grazer->fleeAimTime, aimedAt) << "a panicked creature keeps its current flight";
}

TEST(CreatureHearing, SmellReachesFartherDownwindAndShrinksUpwind)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 40, 128);
    creature->setWindState(std::numbers::pi_v<float> / 2, 1.0f);   // toward +x
    const float base = creature->config.smellBaseRange, multiplier = creature->config.smellWindMultiplier;
    const float downwind = base * (1.0f + multiplier);
    const float upwind = creature->config.smellMinRange;
    const auto at = [&](float tiles) { return creature->position + glm::vec3(tiles * 16.0f, 0.0f, 0.0f); };
    const struct {
        glm::vec3 player;
        bool smelled;
        const char* what;
    } rows[] = {
        {at(downwind - 1.0f), true, "just inside the downwind range"},
        {at(downwind + 1.0f), false, "just beyond it"},
        {at(-(upwind - 0.5f)), true, "just inside the upwind range"},
        {at(-(upwind + 0.5f)), false, "just beyond it"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(creature->calculatePlayerSmellIntensity(row.player) > 0.0f, row.smelled) << row.what;
    }
    creature->smellReduction = 0.5f;
    const float close = creature->calculatePlayerSmellIntensity(at(-1.0f));
    creature->smellReduction = 0.0f;
    EXPECT_NEAR(close, 0.5f * creature->calculatePlayerSmellIntensity(at(-1.0f)), 1e-6f);
    creature->config.useSmellDetection = false;
    EXPECT_EQ(creature->calculatePlayerSmellIntensity(at(1.0f)), 0.0f);
}

TEST(CreatureHearing, ATorchJustOutsideTheFieldOfViewCountsHalf)
{
    std::vector<KRLightSense::Light> frameLights;
    KRLightSense::Dependencies dependencies;
    dependencies.collectLights = [&](double, std::vector<KRLightSense::Light>& lights) {
        lights.insert(lights.end(), frameLights.begin(), frameLights.end());
    };
    KRLightSense sense(dependencies);

    CreatureMapRig rig;
    rig.load(Map::Flat);
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    creature->alpha = 0.0f;
    creature->lookDirection = {0.0f, 1.0f};
    const glm::vec3 eye = creature->position + glm::vec3(0.0f, 20.0f, 0.0f);
    const auto torchAt = [&](float degrees) {
        const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
        KRLightSense::Light torch;
        torch.source.position = eye + glm::vec3(std::sin(radians), 0.0f, std::cos(radians)) * 50.0f;
        torch.source.intensity = 2.4f;
        torch.source.range = 200.0f;
        torch.ownerId = 2;
        return torch;
    };
    testing::internal::CaptureStdout();
    frameLights = {torchAt(59.0f)};
    sense.update(1.0);
    creature->senseLight(sense, 1.0);
    const float inside = creature->lightLevel;
    EXPECT_TRUE(creature->lit);
    EXPECT_EQ(creature->state, AIState::DETECT_TRIGGER) << "a sudden light draws a passive creature";
    creature->state = AIState::PASSIVE;
    creature->lit = false;
    frameLights = {torchAt(61.0f)};
    sense.update(2.0);
    creature->senseLight(sense, 2.0);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(inside, 0.0f);
    EXPECT_NEAR(creature->lightLevel, 0.5f * inside, 1e-5f);
    EXPECT_FALSE(creature->lit) << "half of it falls below the threshold";

    const KRLightSource spot{1, {0, 0, 0}, {0, 0, 1}, glm::vec3(1.0f), 6.0f, 100.0f, 10.0f, 20.0f};
    EXPECT_FLOAT_EQ(KRLightSense::irradiance(spot, {0, 0, 50}, 0.0f), 0.5f);
    EXPECT_NEAR(KRLightSense::irradiance(spot, {50 * std::sin(0.2618f), 0, 50 * std::cos(0.2618f)}, 0.0f), 0.25f, 1e-3f)
        << "15 degrees off the axis: half way through the cone's edge";
    EXPECT_EQ(KRLightSense::irradiance(spot, {0, 50, 0}, 0.0f), 0.0f);
}

} // namespace
