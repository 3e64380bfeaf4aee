// The herbivore and the defensive charger on the generated maps with a scripted hunter: calm
// grazing and idling, the panic and the flight, calming down, the cornered escape, a swimmer's
// re-aim, "fearless"; the charger's charge or flight at its threshold, the relentless charge and
// the one trample until its latch clears.
#include "ai/KRAIDebugWindow.h"
#include "ai/KRHeading.h"
#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"
#include "support/ScriptedHunter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace herbivore_test {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using krtest::ScriptedHunter;
using Map = CreatureTestWorld::Map;

constexpr float kTile = 16.0f;

// One creature of the archetype at a tile of a generated map, and a hunter scripted around it.
struct HerdScene {
    HerdScene(BehaviorType type, Map which, glm::vec2 tile, const std::string& name)
    {
        rig.load(which);
        nlohmann::json record = CreatureTestWorld::record(type);
        record["name"] = name;
        record["DEBUG"] = true;
        creature = rig.creature(record, tile.x, tile.y);
        window = name + "_ClassicAI";
        KRAIDebugWindow::getOrCreateInstance(window)->clearMessages();
        frames_.each([this](const krtest::FrameRunner::Frame& frame) { step(frame); });
    }

    // Runs the frames with the hunter (none when null); `each` looks at every frame after its step.
    void run(int frames, const ScriptedHunter* hunter, const std::function<void(double)>& each = {})
    {
        current = hunter;
        look = each;
        testing::internal::CaptureStdout();
        frames_.run(frames);
        testing::internal::GetCapturedStdout();
    }

    void step(const krtest::FrameRunner::Frame& frame)
    {
        if (current) creature->updateAllPlayerPositions({current->body(frame.now)}, frame.now);
        creature->Process(frame.now, frame.seconds);
        if (look) look(frame.now);
    }

    bool logged(const std::string& start) const
    {
        const auto messages = KRAIDebugWindow::getOrCreateInstance(window)->messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const AIDebugMessage& m) { return m.text.rfind(start, 0) == 0; });
    }

    float hunterDistance(const ScriptedHunter& hunter) const
    {
        return KRHeading::groundDistance(creature->position, hunter.at(frames_.now()));
    }

    CreatureMapRig rig;
    std::unique_ptr<KRClassicAIController> creature;
    std::string window;
    const ScriptedHunter* current = nullptr;
    std::function<void(double)> look;
    krtest::FrameRunner frames_{100.0};
};

glm::vec3 tileAt(float column, float row)
{
    return CreatureMapRig::tileCentre(column, row);
}

TEST(CreatureHerbivore, GrazesAndIdlesWhileCalm)
{
    HerdScene scene(BehaviorType::PURE_HERBIVORE, Map::Flat, {100, 100}, "CalmGrazer");
    KRClassicAIController& c = *scene.creature;
    c.config.idleOdds = 0.5f;
    const glm::vec3 start = c.position;
    bool idled = false, walked = false;
    int frame = 0;
    scene.run(900, nullptr, [&](double) {
        // The presentation raises the flag each time the clip completes a cycle.
        if (++frame % 30 == 0) c.reevaluatePhase = true;
        EXPECT_EQ(c.state, AIState::PASSIVE);
        idled = idled || c.phase == AIPhase::IDLE;
        walked = walked || c.phase == AIPhase::WALK;
    });
    EXPECT_TRUE(idled);
    EXPECT_TRUE(walked);
    EXPECT_GT(KRHeading::groundDistance(c.position, start), kTile) << "it wandered";
    EXPECT_TRUE(scene.logged("Entering idle: IDLE"));
}

TEST(CreatureHerbivore, BoltsFromAHunterInsideThePanicDistanceAndCalmsWhenTheFearRunsOut)
{
    HerdScene scene(BehaviorType::PURE_HERBIVORE, Map::Flat, {100, 100}, "Bolter");
    KRClassicAIController& c = *scene.creature;
    c.config.vision = 0.0f;   // it does not see him: only the panic trigger alarms it
    c.config.useSmellDetection = false;
    c.config.panicDurationMin = c.config.panicDurationMax = 3.0f;
    c.config.afraidDuration = 2.0f;
    // The hunter walks up from the east and stops 3 tiles off, inside the 4-tile panic distance.
    const ScriptedHunter hunter(1, {tileAt(110, 100), tileAt(103, 100)}, 48.0f);
    scene.run(90, &hunter);
    ASSERT_EQ(c.state, AIState::ACTIVE);
    EXPECT_TRUE(scene.logged("PANIC! Player at dist="));
    const float before = scene.hunterDistance(hunter);
    scene.run(60, &hunter);
    EXPECT_GT(scene.hunterDistance(hunter), before + 2.0f * kTile) << "it runs away";
    EXPECT_EQ(c.phase, AIPhase::RUN);

    // Far from the standing hunter its fear runs out and it calms down.
    scene.run(400, &hunter);
    EXPECT_EQ(c.state, AIState::PASSIVE);
    EXPECT_TRUE(scene.logged("State: FLEEING -> PASSIVE (afraid timer expired)"));
}

TEST(CreatureHerbivore, AFearlessHerbivoreNeverPanicsYetFleesOnceItDetects)
{
    HerdScene scene(BehaviorType::PURE_HERBIVORE, Map::Flat, {100, 100}, "Fearless");
    KRClassicAIController& c = *scene.creature;
    c.config.fearless = true;
    c.config.vision = 0.0f;
    c.config.useSmellDetection = false;
    const ScriptedHunter hunter(1, {tileAt(102, 100)});
    scene.run(60, &hunter);
    EXPECT_EQ(c.state, AIState::PASSIVE);
    EXPECT_FALSE(scene.logged("PANIC!"));
    // Noticed by the senses it flees; the frame forces a fearless creature's fear back to nothing,
    // so the flight ends in the same frame.
    c.state = AIState::DETECT_TRIGGER;
    c.afraidTimeMs = 5000;
    scene.run(1, &hunter);
    EXPECT_TRUE(scene.logged("State: DETECT_TRIGGER -> FLEEING (player detected)"));
    ASSERT_FALSE(c.scriptEvents.empty());
    EXPECT_EQ(c.scriptEvents.back().response, "fear");
    EXPECT_TRUE(scene.logged("State: FLEEING -> PASSIVE (afraid timer expired)"));
    EXPECT_EQ(c.afraidTimeMs, 0);
}

TEST(CreatureHerbivore, ACorneredHerbivoreRunsAtTheHunterAndACorneredSwimmerGivesUp)
{
    for (const bool swimmer : {false, true}) {
        HerdScene scene(swimmer ? BehaviorType::WATER_AMBIENT : BehaviorType::PURE_HERBIVORE,
                        swimmer ? Map::Water : Map::Flat, {120, 120}, swimmer ? "CorneredSwimmer" : "Cornered");
        KRClassicAIController& c = *scene.creature;
        const ScriptedHunter hunter(1, {tileAt(125, 120)});
        scene.run(1, &hunter);
        c.state = AIState::ACTIVE;
        c.afraidTimeMs = 5000;
        c.escaping = true;
        c.escapeLevel = 2;
        c.escapeHeading = 1.0f;
        scene.run(1, &hunter);
        EXPECT_FALSE(c.escaping) << swimmer;
        EXPECT_EQ(c.escapeLevel, 0) << swimmer;
        if (swimmer) {
            EXPECT_EQ(c.state, AIState::PASSIVE);
            EXPECT_EQ(c.afraidTimeMs, 0);
        } else {
            EXPECT_TRUE(scene.logged("CORNERED! Running through player to escape"));
            EXPECT_EQ(c.targetPlace, c.threatPosition);
            EXPECT_FLOAT_EQ(c.escapeCommitSeconds, 0.5f);
        }
    }
}

TEST(CreatureHerbivore, ASwimmerReaimsItsFlightAtMostEveryTwoSeconds)
{
    HerdScene scene(BehaviorType::WATER_AMBIENT, Map::Water, {128, 128}, "Swimmer");
    KRClassicAIController& c = *scene.creature;
    const ScriptedHunter hunter(1, {tileAt(124, 128)});
    std::vector<double> aims;
    scene.run(1, &hunter);
    c.state = AIState::ACTIVE;
    c.afraidTimeMs = 60000;
    scene.run(300, &hunter, [&](double) {
        c.afraidTimeMs = 60000;
        if (aims.empty() || aims.back() != c.lastFleeAimTime) aims.push_back(c.lastFleeAimTime);
    });
    ASSERT_GE(aims.size(), 2u);
    for (std::size_t i = 1; i < aims.size(); ++i) EXPECT_GE(aims[i] - aims[i - 1], 2.0 - 1e-9);
}

TEST(CreatureHerbivore, AHerbivoreBlockedForThirtyChecksStopsRefreshingItsFear)
{
    HerdScene scene(BehaviorType::PURE_HERBIVORE, Map::Flat, {100, 100}, "Blocked");
    KRClassicAIController& c = *scene.creature;
    const ScriptedHunter hunter(1, {tileAt(104, 100)});
    for (const auto& [blocked, rises] : {std::pair{29, true}, std::pair{30, false}}) {
        scene.run(1, &hunter);
        c.state = AIState::ACTIVE;
        c.afraidTimeMs = 1000;
        c.blockedChecks = blocked;
        scene.run(1, &hunter);
        EXPECT_EQ(c.afraidTimeMs >= 5000, rises) << blocked;
    }
}

// The charger: fight or flight at its threshold, the relentless charge, one trample a latch.
struct ChargerScene : HerdScene {
    ChargerScene(const std::string& name) : HerdScene(BehaviorType::DEFENSIVE_CHARGER, Map::Flat, {100, 100}, name)
    {
        creature->config.vision = 0.0f;
        creature->config.useSmellDetection = false;
        creature->config.aggression = 0.5f;   // the threshold is then "chargeThresholdDist" at difficulty 1
        creature->config.afraidRefreshDist = 0.0f;
    }
};

TEST(CreatureCharger, ChargesInsideTheThresholdAndFleesBeyondIt)
{
    for (const float beyond : {-12.0f, 40.0f}) {
        ChargerScene scene("Charger");
        KRClassicAIController& c = *scene.creature;
        const float v = c.effectiveChargeThreshold();
        ASSERT_FLOAT_EQ(v, c.config.chargeThresholdDist);
        const ScriptedHunter hunter(1, {c.position + glm::vec3(v + beyond, 0.0f, 0.0f)});
        scene.run(1, &hunter);
        c.state = AIState::ACTIVE;
        c.afraidTimeMs = 5000;
        const float before = scene.hunterDistance(hunter);
        scene.run(30, &hunter);
        if (beyond < 0.0f) {
            EXPECT_TRUE(scene.logged("CHARGING - pdist="));
            EXPECT_LT(scene.hunterDistance(hunter), before);
        } else {
            EXPECT_TRUE(scene.logged("FLEEING - pdist="));
            EXPECT_GT(scene.hunterDistance(hunter), before);
        }
    }
}

TEST(CreatureCharger, ARelentlessChargerAlwaysCharges)
{
    ChargerScene scene("Relentless");
    KRClassicAIController& c = *scene.creature;
    c.missionDriven = true;
    const ScriptedHunter hunter(1, {c.position + glm::vec3(3.0f * c.effectiveChargeThreshold(), 0.0f, 0.0f)});
    const float before = KRHeading::groundDistance(c.position, hunter.at(0.0));
    scene.run(60, &hunter);
    EXPECT_EQ(c.state, AIState::ACTIVE);
    EXPECT_LT(scene.hunterDistance(hunter), before - kTile);
    EXPECT_FALSE(scene.logged("FLEEING"));
}

TEST(CreatureCharger, OneTrampleUntilTheLatchClears)
{
    ChargerScene scene("Trampler");
    KRClassicAIController& c = *scene.creature;
    c.config.walkSpeed = c.config.runSpeed = c.config.jumpSpeed = 0.0f;   // it stays on him
    scene.run(1, nullptr);   // settled on the ground
    glm::vec3 lo, hi;
    c.getContactBoxLocal(lo, hi);
    const glm::vec3 head = c.getEatAnimHeadPosition();
    const glm::vec3 feet = c.position + glm::vec3(0.0f, lo.y, 0.25f * (head.z - c.position.z));
    const ScriptedHunter hunter(4, {feet});
    scene.run(1, &hunter);
    EXPECT_TRUE(c.waterKillLatch);
    EXPECT_TRUE(c.kill.trample);
    EXPECT_EQ(c.kill.victim, 4);
    EXPECT_EQ(c.killTypeIndex, -1);
    EXPECT_TRUE(scene.logged("TRAMPLE KILL! Player in AABB!"));
    c.kill.pending = false;
    scene.run(10, &hunter);
    EXPECT_FALSE(c.kill.pending) << "no second trample while latched";
    c.markKillHandled();   // the contact resolver took the kill
    EXPECT_FALSE(c.waterKillLatch);
    scene.run(1, &hunter);
    EXPECT_TRUE(c.kill.pending) << "tramples again once the latch clears";
}

TEST(CreaturePathRouting, AChasersStaleWaypointIsDroppedOnceTheWayToTheGoalIsClear)
{
    ChargerScene scene("ChaseRouter");
    KRClassicAIController& c = *scene.creature;
    const ScriptedHunter hunter(1, {c.position + glm::vec3(100.0f, 0.0f, 0.0f)});
    scene.run(1, &hunter);
    c.state = AIState::ACTIVE;
    c.afraidTimeMs = 5000;
    c.routingViaWaypoint = true;
    c.routeWaypoint = c.targetPlace = c.position + glm::vec3(0.0f, 0.0f, -60.0f);
    scene.run(30, &hunter);
    EXPECT_TRUE(scene.logged("PathRoute: Chase direct path clear"));
    EXPECT_FALSE(c.routingViaWaypoint);
    EXPECT_LT(KRHeading::groundDistance(c.targetPlace, hunter.at(0.0)), 1.0f) << "it heads for the hunter again";
}

} // namespace herbivore_test
