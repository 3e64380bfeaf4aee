#include "ai/KRClassicAIController.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "support/CreatureTestWorld.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/StdRegex.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

using krtest::CreatureTestWorld;
using nlohmann::json;

// A creature of the test world's model built from the record, its construction log swallowed.
class ClipRig {
public:
    ClipRig() : world(folder.path())
    {
        KRTexture::setDevice(&device);
        testing::internal::CaptureStdout();
        model = std::make_shared<V2CarFile>(world.writeModel().string());
        testing::internal::GetCapturedStdout();
    }
    ~ClipRig()
    {
        KRClassicAIController::s_geoTemplateCache.clear();
        KRTexture::setDevice(nullptr);
    }

    std::unique_ptr<KRClassicAIController> creature(const json& record)
    {
        testing::internal::CaptureStdout();
        auto made = std::make_unique<KRClassicAIController>(record, nullptr, model, nullptr, nullptr);
        testing::internal::GetCapturedStdout();
        return made;
    }

    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    krtest::RecordingDevice device;
    CreatureTestWorld world;
    std::shared_ptr<V2CarFile> model;
};

// The record of a herbivore whose "animations" hold only the named clips.
json recordWithClips(const std::string& name, const json& animations)
{
    json record = CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
    record["name"] = name;
    record["animations"] = animations;
    return record;
}

} // namespace

TEST(KRClassicAIControllerClips, EachPhasePlaysItsClipOrItsStandIn)
{
    ClipRig rig;
    const json all = {{"WALK", "WALK"}, {"RUN", "RUN"}, {"DIE", "DIE"},     {"EAT", "EAT"},  {"JUMP", "JUMP"},
                      {"SLEEP", "SLEEP"}, {"SWIM", "SWIM"}, {"STUN", "STUN"}, {"CHARGE", "RUN"}};
    const json bare = {{"WALK", "WALK"}, {"RUN", "RUN"}, {"DIE", "DIE"}};
    const struct {
        const char* record;
        AIPhase phase;
        AIState state;
        const char* clip;
    } cases[] = {
        {"all", AIPhase::RUN, AIState::PASSIVE, "RUN"},     {"all", AIPhase::WALK, AIState::PASSIVE, "WALK"},
        {"all", AIPhase::SWIM, AIState::PASSIVE, "SWIM"},   {"bare", AIPhase::SWIM, AIState::PASSIVE, "WALK"},
        {"bare", AIPhase::SLIDE, AIState::PASSIVE, "RUN"},  {"bare", AIPhase::JUMP, AIState::PASSIVE, "RUN"},
        {"all", AIPhase::EAT, AIState::PASSIVE, "EAT"},     {"bare", AIPhase::EAT, AIState::PASSIVE, "RUN"},
        {"all", AIPhase::SLEEP, AIState::PASSIVE, "SLEEP"}, {"bare", AIPhase::SLEEP, AIState::PASSIVE, "DIE"},
        {"bare", AIPhase::IDLE, AIState::PASSIVE, "WALK"},  {"bare", AIPhase::ROAR, AIState::PASSIVE, "RUN"},
        {"bare", AIPhase::FALL, AIState::PASSIVE, "DIE"},   {"bare", AIPhase::FLY_UP, AIState::PASSIVE, "WALK"},
        {"all", AIPhase::STUNNED, AIState::PASSIVE, "STUN"}, {"bare", AIPhase::STUNNED, AIState::PASSIVE, "IDLE"},
        {"bare", AIPhase::DETECT_SIGHT, AIState::PASSIVE, "WALK"},
        {"bare", static_cast<AIPhase>(42), AIState::PASSIVE, "WALK"},
    };
    const auto full = rig.creature(recordWithClips("Full", all));
    const auto sparse = rig.creature(recordWithClips("Sparse", bare));
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.record << " phase " << static_cast<int>(row.phase));
        auto& creature = std::string(row.record) == "all" ? *full : *sparse;
        creature.phase = row.phase;
        creature.state = row.state;
        EXPECT_EQ(creature.getPhaseAnimation(), row.clip);
    }
}

TEST(KRClassicAIControllerClips, DetectionFallsBackToTheOtherSense)
{
    ClipRig rig;
    json record = recordWithClips("Watcher", {{"WALK", "WALK"}});
    record["sightDetectAnims"] = {"JUMP"};
    const auto watcher = rig.creature(record);
    watcher->phase = AIPhase::DETECT_SMELL;
    EXPECT_EQ(watcher->getPhaseAnimation(), "JUMP");
    EXPECT_TRUE(watcher->hasDetectClip());
    watcher->phaseClip = "EAT";
    EXPECT_EQ(watcher->getPhaseAnimation(), "EAT");
}

TEST(KRClassicAIControllerClips, TheCurrentClipWithAnotherLoopFlagOnlyChangesTheFlag)
{
    ClipRig rig;
    const auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE));
    ASSERT_EQ(creature->currentAnimation, "WALK");
    creature->animationStartTime = 3.5;
    creature->animationFrameTime = 0.7f;
    creature->setAnimation("WALK", false);
    EXPECT_FALSE(creature->animationLooping);
    EXPECT_EQ(creature->animationStartTime, 3.5);
    EXPECT_EQ(creature->animationFrameTime, 0.7f);
    creature->setAnimation("RUN", true);
    EXPECT_EQ(creature->currentAnimation, "RUN");
    EXPECT_EQ(creature->animationFrameTime, 0.0f);
    EXPECT_EQ(creature->animationDurationMs, rig.model->getAnimationDurationMs("RUN"));
}

TEST(KRClassicAIControllerClips, ACreatureInDeadlyFogLimps)
{
    ClipRig rig;
    const auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE));
    creature->config.fogCriticalHealthRatio = 0.3f;
    creature->inFog = true;
    creature->health = 0.2f * creature->config.maxHealth;
    creature->setAnimation("RUN", true);
    EXPECT_EQ(creature->currentAnimation, "WALK");
    creature->health = 0.5f * creature->config.maxHealth;
    creature->setAnimation("RUN", true);
    EXPECT_EQ(creature->currentAnimation, "RUN");
}

TEST(KRClassicAIControllerClips, AMissingClipIsReportedOncePerCreatureNameAndClip)
{
    ClipRig rig;
    const auto first = rig.creature(recordWithClips("Missing", {{"WALK", "WALK"}}));
    const auto second = rig.creature(recordWithClips("Missing", {{"WALK", "WALK"}}));
    testing::internal::CaptureStdout();
    first->setAnimation("NOPE", true);
    second->setAnimation("NOPE", true);
    second->setAnimation("GONE", true);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "[ERROR] Animation 'NOPE' not found for AI 'Missing'\n"
                   "[ERROR] Animation 'GONE' not found for AI 'Missing'\n");
    EXPECT_EQ(second->currentAnimation, "WALK");
}

TEST(KRClassicAIControllerClips, IdleChoicesFollowTheListsAndChances)
{
    ClipRig rig;
    json record = recordWithClips("Idler", {{"WALK", "WALK"}});
    record["idleAnims"] = {"IDLE"};
    record["agitatedIdleAnims"] = {"JUMP"};
    record["agitatedAnimChance"] = 0;
    const auto idler = rig.creature(record);
    idler->config.agitatedAnimChance = 0.0f;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(idler->selectRandomIdleAnim(true), "IDLE");
    idler->config.agitatedAnimChance = 1.0f;
    EXPECT_EQ(idler->selectRandomIdleAnim(true), "JUMP");
    idler->config.idleAnims.clear();
    EXPECT_EQ(idler->selectRandomIdleAnim(false), "WALK");
    EXPECT_FALSE(idler->hasClip(""));
    EXPECT_FALSE(idler->hasClip("NOPE"));
    EXPECT_TRUE(idler->hasClip("SWIM"));
}

namespace {

// Sixteen creatures switch clips 50 times each on their own threads with the clip log on; tells
// on standard error how many log lines there were and how many were not whole.
[[noreturn]] void logClipsFrom16Workers()
{
    ::setenv("KR_AI_ANIM_LOG", "1", 1);
    ClipRig rig;
    std::vector<std::unique_ptr<KRClassicAIController>> herd;
    for (int i = 0; i < 16; ++i) herd.push_back(rig.creature(recordWithClips("Logger", {{"WALK", "WALK"}})));
    testing::internal::CaptureStdout();
    std::vector<std::thread> workers;
    for (auto& creature : herd) {
        workers.emplace_back([&creature] {
            for (int i = 0; i < 50; ++i) creature->setAnimation(i % 2 ? "WALK" : "RUN", true);
        });
    }
    for (auto& worker : workers) worker.join();
    std::istringstream log(testing::internal::GetCapturedStdout());
    const std::regex whole(R"(\[AIAnim\] Logger #\d+ phase 1 day -> (RUN|WALK) at \(0, 0\) state 0 )"
                           R"(alpha [0-9.e-]+ tgalpha [0-9.e-]+ noway 0)");
    int lines = 0, broken = 0;
    for (std::string line; std::getline(log, line); ++lines) broken += std::regex_match(line, whole) ? 0 : 1;
    std::fprintf(stderr, "%d lines, %d broken\n", lines, broken);
    std::_Exit(0);
}

} // namespace

TEST(KRClassicAIControllerClips, TheClipLogKeepsLinesWholeFrom16Workers)
{
    // The log switch is read once per process: the statement runs in a fresh run of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(logClipsFrom16Workers(), testing::ExitedWithCode(0), "800 lines, 0 broken\n");
}

TEST(KRClassicAIControllerClips, ASpawnClipPlaysOnceFirst)
{
    ClipRig rig;
    json record = CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
    record["animations"]["SPAWN"] = "JUMP";
    const auto spawned = rig.creature(record);
    EXPECT_EQ(spawned->currentAnimation, "JUMP");
    EXPECT_FALSE(spawned->animationLooping);
    EXPECT_EQ(spawned->animationDurationMs, rig.model->getAnimationDurationMs("JUMP"));
    record["animations"]["SPAWN"] = "NOPE";
    const auto plain = rig.creature(record);
    EXPECT_EQ(plain->currentAnimation, "WALK");
    EXPECT_TRUE(plain->animationLooping);
}
