#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"
#include "support/ScriptedStructureFootprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

struct Escalation {
    int level;
    double at;
};

// Walks the creature straight on, frame after frame, noting each escape level it takes.
std::vector<Escalation> walkPenned(KRClassicAIController& creature, int frames)
{
    std::vector<Escalation> levels;
    bool wasEscaping = false;
    krtest::FrameRunner runner(20.0);
    runner.each([&](const krtest::FrameRunner::Frame& frame) {
        const auto dtMs = static_cast<float>(frame.seconds * 1000.0);
        creature.ProcessRotation(frame.seconds, dtMs, false);
        creature.ProcessMovement(frame.seconds, dtMs);
        const bool changed = levels.empty() ? creature.escaping : creature.escapeLevel != levels.back().level;
        if ((creature.escaping && !wasEscaping && levels.empty()) || (!levels.empty() && changed)) {
            levels.push_back({creature.escapeLevel, frame.now});
        }
        wasEscaping = wasEscaping || creature.escaping;
    });
    runner.run(frames);
    return levels;
}

} // namespace

TEST(CreatureEscape, BlockedEscapesEscalateThroughTheLevelsAndADirectChargeStaysAtOne)
{
    CreatureMapRig rig;
    rig.load(Map::Flat);
    krtest::ScriptedStructureFootprint walls;   // a building whose walls block every step
    const krtest::ScriptedStructureFootprint::Area everywhere{{0.0f, 0.0f}, {4096.0f, 4096.0f}};
    walls.floor(everywhere, CreatureTestWorld::kGround * 4.0f).wall(everywhere);
    krtest::ScopedValue<const KRStructureFootprint*> building(KRClassicAIController::s_structure, &walls);

    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100, 100);
    grazer->phase = AIPhase::WALK;
    grazer->tgalpha = grazer->alpha;
    const std::vector<Escalation> levels = walkPenned(*grazer, 30 * 16);
    const struct {
        int level;
        double commit;
    } table[] = {{0, 0.5}, {1, 1.0}, {2, 2.0}, {3, 3.5}, {4, 5.0}, {0, 0.5}};
    ASSERT_GE(levels.size(), std::size(table));
    for (std::size_t index = 0; index < std::size(table); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(levels[index].level, table[index].level);
        if (index == 0) continue;
        const double held = levels[index].at - levels[index - 1].at;
        EXPECT_GT(held, table[index - 1].commit);
        EXPECT_LE(held, table[index - 1].commit + 0.1);
    }

    auto charger = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 100, 100);
    charger->phase = AIPhase::WALK;
    charger->state = AIState::ACTIVE;
    charger->config.dangerous = true;
    charger->config.chaseEscapeCone = 0.5f;
    charger->tgalpha = charger->alpha;
    charger->playerPosition = charger->position + glm::vec3(200.0f, 0.0f, 0.0f);
    const std::vector<Escalation> charging = walkPenned(*charger, 30 * 12);
    ASSERT_GE(charging.size(), 2u);
    for (const Escalation& step : charging) EXPECT_LE(step.level, 1);
}

TEST(CreatureEscape, ACreaturePennedInAUOfObjectTilesFindsItsWayOut)
{
    CreatureMapRig rig;
    const auto map = rig.load(Map::Flat);
    for (int step = 0; step <= 10; ++step) {   // the tiles objects block for creatures, open toward -x
        for (const glm::vec2 tile : {glm::vec2(110, 95 + step), glm::vec2(100 + step, 95), glm::vec2(100 + step, 105)}) {
            map->setWalkableFlagsAt(tile, 2);
        }
    }
    auto grazer = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 107, 100);
    grazer->setYaw(std::numbers::pi_v<float> / 2);   // into the closed end
    grazer->phase = AIPhase::WALK;
    const glm::vec3 start = grazer->position;
    bool escaped = false;
    bool out = false;
    krtest::FrameRunner runner(20.0);
    runner.each([&](const krtest::FrameRunner::Frame& frame) {
        const auto dtMs = static_cast<float>(frame.seconds * 1000.0);
        grazer->ProcessRotation(frame.seconds, dtMs, false);
        grazer->ProcessMovement(frame.seconds, dtMs);
        escaped = escaped || grazer->escaping;
        const glm::vec3 offset = grazer->position - start;
        out = out || offset.x < -9.0f * 16.0f || std::fabs(offset.z) > 7.0f * 16.0f;
    });
    for (int second = 0; second < 60 && !out; ++second) runner.run(30);
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(out) << "still penned at " << grazer->position.x / 16.0f << ", " << grazer->position.z / 16.0f;
    runner.run(30 * 12);   // free walking resets the escalation
    EXPECT_EQ(grazer->escapeLevel, 0);
}

TEST(CreatureEscape, TheFourthDetourRoundTheSameObjectMarksTheChaserStuck)
{
    CreatureMapRig rig;
    rig.load(Map::ObjectWall);
    krtest::ScriptedClock clock(30.0);
    auto chaser = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 126, 100);
    chaser->state = AIState::ACTIVE;
    chaser->config.stepHeight = 0.1f;   // the posts are too tall to step over
    chaser->body.known = true;
    chaser->body.radius = 0.4f;
    const glm::vec3 post{(CreatureTestWorld::kWallColumn + 1) * 16.0f, 0.0f, 101 * 16.0f};   // anchored at the corner
    chaser->routeGoal = post + glm::vec3(200.0f, 0.0f, 0.0f);
    const auto bump = [&] {
        chaser->position = {post.x - 2.0f, chaser->position.y, post.z};   // head-on: no sliding along
        chaser->MoveCharacter(1.5f, 0.0f, 1.0 / 30.0);
    };
    const auto endDetour = [&](double agoSeconds) {
        chaser->avoiding = false;
        chaser->lastDetourEndTime = 30.0 - agoSeconds;
        chaser->lastDetourObstacle = {chaser->detourObstacle.x, chaser->detourObstacle.z};
    };
    const struct {
        double endedAgo;
        bool starts;
        int repeats, noWay;
    } detours[] = {{0.0, true, 0, 0}, {0.5, false, 0, 1}, {2.0, true, 1, 1}, {2.0, true, 2, 1}, {2.0, true, 0, 9}};
    for (std::size_t index = 0; index < std::size(detours); ++index) {
        SCOPED_TRACE(index);
        const auto& row = detours[index];
        if (index > 0) endDetour(row.endedAgo);
        bump();
        ASSERT_EQ(chaser->blockReason, KRClassicAIController::BlockedByObject);
        EXPECT_EQ(chaser->avoiding, row.starts);
        EXPECT_EQ(chaser->detourRepeatCount, row.repeats);
        EXPECT_EQ(chaser->noWayCount, row.noWay);
    }
}
