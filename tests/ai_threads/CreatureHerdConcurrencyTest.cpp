// Three hundred creatures in packs of four stepped on the AI worker pool as the creature stage
// steps them, while they hear the session's alerts, report a hunter among them to their packs,
// move their hit zones and body blockers, some lie as bodies that leave their packs, and their
// debug windows close between frames.
#include "ai/AudioAlertManager.h"
#include "ai/KRAIDebugWindow.h"
#include "ai/KRDeferredAudioQueue.h"
#include "ai/KRPackManager.h"
#include "ai/KRThreadPool.h"
#include "physics/KRPhysicsWorld.h"
#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

constexpr std::size_t kHerdSize = 300;
constexpr std::size_t kHerdPackSize = 4;
constexpr int kHerdFrames = 60;
constexpr int kHerdWindowsCloseAt = 20;
constexpr std::array<BehaviorType, 3> kHerdKinds{BehaviorType::PURE_HERBIVORE, BehaviorType::AGGRESSIVE_PREDATOR,
                                             BehaviorType::DEFENSIVE_CHARGER};

struct Herd {
    std::vector<std::unique_ptr<KRClassicAIController>> creatures;
    std::vector<std::uint32_t> packs;
    glm::vec3 centre{0.0f};
};

// Every tenth creature keeps a debug window; the third of each pack lies dead from its first frame.
Herd makeHerd(CreatureMapRig& rig, const std::shared_ptr<AudioAlertManager>& alerts, KRPhysicsWorld& world)
{
    Herd herd;
    KRPackManager& packs = KRPackManager::instance();
    for (std::size_t i = 0; i < kHerdSize; ++i) {
        nlohmann::json record = CreatureTestWorld::record(kHerdKinds[i % kHerdKinds.size()]);
        record["name"] = "Herd" + std::to_string(i);
        record["DEBUG"] = i % 10 == 0;
        const auto column = static_cast<float>(60 + (i % 20) * 3);
        const auto row = static_cast<float>(60 + (i / 20) * 3);
        auto creature = rig.creature(record, column, row);
        testing::internal::CaptureStdout();
        creature->initializeCollision(&world);
        testing::internal::GetCapturedStdout();
        creature->setAudioAlertManager(alerts);
        if (i % kHerdPackSize == 0) herd.packs.push_back(packs.createPack(PackConfig{}));
        packs.addMemberToPack(herd.packs.back(), creature->uniqueId, static_cast<std::int32_t>(i % kHerdPackSize));
        if (i % kHerdPackSize == 2) creature->config.maxHealth = 0.0f;
        herd.creatures.push_back(std::move(creature));
    }
    herd.centre = CreatureMapRig::tileCentre(90.0f, 82.0f);
    herd.centre.y = rig.map()->getHeightAtWorldPosition(herd.centre);
    return herd;
}

// One frame's task of a creature, in the stage's order.
void stepAsTheStageDoes(KRClassicAIController& creature, const std::vector<KRClassicAIController::PlayerInfo>& players,
          double now, double dt)
{
    creature.processedThisFrame = true;
    creature.setDeferAudio(true);
    creature.setWindState(0.5f, 0.3f);
    creature.updateAllPlayerPositions(players, now);
    creature.Process(now, dt);
}

} // namespace

TEST(CreatureHerdConcurrency, PacksAlertsBodiesAndClosingWindowsStayConsistentOnThePool)
{
    CreatureMapRig rig;
    rig.load(CreatureTestWorld::Map::Flat);
    krtest::FrameRunner runner(30.0);
    KRAIDebugWindow::cleanup();
    auto alerts = std::make_shared<AudioAlertManager>();
    KRPhysicsWorld world;
    Herd herd = makeHerd(rig, alerts, world);
    ASSERT_EQ(KRAIDebugWindow::instanceCount(), kHerdSize / 10);
    const auto window = KRAIDebugWindow::getOrCreateInstance("Herd0_ClassicAI");

    KRClassicAIController::PlayerInfo hunter;
    hunter.id = 1;
    hunter.position = herd.centre;
    hunter.eyeHeight = 14.5f;
    hunter.speed = 6.0f;
    const std::vector<KRClassicAIController::PlayerInfo> players{hunter};
    KRThreadPool pool(4);
    ASSERT_GT(pool.workerCount(), 0u);
    std::size_t windowMessagesWhenClosed = 0;

    testing::internal::CaptureStdout();
    runner.each([&](const krtest::FrameRunner::Frame& frame) {
        alerts->update(frame.now);
        if (frame.index % 10 == 0) alerts->triggerAlert(herd.centre, AudioAlertType::Gunshot, frame.now);
        pool.parallelFor(kHerdSize, [&](std::size_t i) {
            stepAsTheStageDoes(*herd.creatures[i], players, frame.now, frame.seconds);
        });
        KRPackManager::instance().applyDeferredRemovals();
        world.flushAIBodyBlockers();
        for (const auto& creature : herd.creatures) {
            creature->processedThisFrame = false;
            creature->setDeferAudio(false);
        }
        if (frame.index == kHerdWindowsCloseAt) {
            KRAIDebugWindow::cleanup();
            windowMessagesWhenClosed = window->messages().size();
        }
    });
    runner.run(kHerdFrames);
    testing::internal::GetCapturedStdout();

    KRPackManager& packs = KRPackManager::instance();
    std::size_t alarmed = 0;
    for (std::size_t i = 0; i < kHerdSize; ++i) {
        SCOPED_TRACE(i);
        const KRClassicAIController& creature = *herd.creatures[i];
        EXPECT_EQ(creature.frameCounter, static_cast<std::uint32_t>(kHerdFrames));
        EXPECT_EQ(creature.dead, i % kHerdPackSize == 2);
        EXPECT_EQ(packs.getPackId(creature.uniqueId).has_value(), !creature.dead) << "bodies leave, the living stay";
        if (creature.state != AIState::PASSIVE || creature.afraidTimeMs > 0) ++alarmed;
    }
    EXPECT_GT(alarmed, kHerdSize / 2) << "the hunter among them and the shots alarm the living";
    std::size_t blockersInTheWorld = 0;
    for (const auto& creature : herd.creatures) {
        const auto box = world.aiBodyBlocker(creature->blockerId);
        ASSERT_TRUE(box);
        blockersInTheWorld += box->inWorld;
        if (box->inWorld) {
            EXPECT_FLOAT_EQ(box->center.x, creature->position.x) << "where its last step left it";
        }
    }
    EXPECT_GT(blockersInTheWorld, 0u) << "the creatures near the hunter block it";
    for (const std::uint32_t id : herd.packs) {
        const Pack* pack = packs.getPack(id);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(std::count_if(pack->members.begin(), pack->members.end(), [](std::uint64_t m) { return m != 0; }), 3);
    }
    EXPECT_EQ(KRAIDebugWindow::instanceCount(), 0u) << "closed windows are not made again by their creatures";
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(window->messages().size(), windowMessagesWhenClosed) << "nothing is written into a closed window";

    for (const auto& creature : herd.creatures) {
        packs.removeMember(creature->uniqueId);
        creature->cleanupCollision(&world);
    }
    packs.pruneEmptyPacks();
    clearAIDeferredAudioQueue();
}
