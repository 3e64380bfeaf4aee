// Creatures on eight worker threads moving their body blockers at once: the moves queue under the
// physics world's lock and reach the world's boxes only when the main thread flushes them.
#include "physics/KRPhysicsWorld.h"
#include "support/CreatureMapRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

constexpr int kWorkers = 8;
constexpr int kCreaturesPerWorker = 4;
constexpr int kFrames = 20;

TEST(BodyBlockerConcurrency, MovesFromEightWorkersReachTheWorldOnlyAtTheFlush)
{
    CreatureMapRig rig;
    rig.load(CreatureTestWorld::Map::Flat);
    KRPhysicsWorld world;
    std::vector<std::unique_ptr<KRClassicAIController>> creatures;
    for (int index = 0; index < kWorkers * kCreaturesPerWorker; ++index) {
        creatures.push_back(rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 20 + index * 5, 100));
        testing::internal::CaptureStdout();
        creatures.back()->initializeCollision(&world);
        testing::internal::GetCapturedStdout();
        creatures.back()->nearestPlayerTiles = 5.0f;
    }
    world.flushAIBodyBlockers();
    for (int frame = 1; frame <= kFrames; ++frame) {
        std::vector<glm::vec3> before;
        for (const auto& creature : creatures) before.push_back(world.aiBodyBlocker(creature->blockerId)->center);
        std::vector<std::thread> workers;
        for (int worker = 0; worker < kWorkers; ++worker) {
            workers.emplace_back([&, worker] {
                for (int index = worker * kCreaturesPerWorker; index < (worker + 1) * kCreaturesPerWorker; ++index) {
                    KRClassicAIController& creature = *creatures[static_cast<std::size_t>(index)];
                    for (int step = 0; step < 3; ++step) {
                        creature.position.z += 1.0f;
                        creature.updateCollisionTransform();
                    }
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
        for (std::size_t index = 0; index < creatures.size(); ++index) {
            ASSERT_EQ(world.aiBodyBlocker(creatures[index]->blockerId)->center, before[index]) << "frame " << frame;
        }
        world.flushAIBodyBlockers();
        for (const auto& creature : creatures) {
            const auto box = world.aiBodyBlocker(creature->blockerId);
            ASSERT_TRUE(box->inWorld);
            ASSERT_NEAR(box->center.z, creature->position.z, 1e-3f) << "the last of the frame's moves";
        }
    }
    for (const auto& creature : creatures) creature->cleanupCollision(&world);
    EXPECT_EQ(world.bodyCount(), 0u);
}

} // namespace
