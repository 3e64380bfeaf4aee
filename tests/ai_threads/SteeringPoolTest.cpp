// 300 creatures' steering systems stepped on the AI worker pool decide exactly as the same
// systems, with the same seeds, stepped one after another on one thread.
#include "ai/AIBehaviorSystem.h"
#include "ai/KRThreadPool.h"
#include "ai/SensoryQueryImpl.h"
#include "ai/TerrainQueryImpl.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"

#include <gtest/gtest.h>

#include <span>

namespace {

constexpr int kSteeringCreatures = 300;
constexpr int kSteeringFrames = 12;

// A 256-tile map with a lake in the middle and a steep ridge along column 180.
struct SteeringWorld {
    std::shared_ptr<V2MapRscFile> rsc = std::make_shared<V2MapRscFile>();
    std::shared_ptr<V2MapFile> map;

    SteeringWorld()
    {
        KRWaterEntity lake;
        lake.level = 40;
        rsc->setWaterBodies({lake});
        krtest::LegacyMapWriter writer(KRMapType::Small);
        writer.fillHeight(32);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                if (x >= 100 && x < 150 && y >= 100 && y < 150) {
                    writer.water(x, y, 0).height(x, y, 10);
                }
            }
            writer.height(180, y, 90).height(181, y, 150);
        }
        const std::string bytes = writer.bytes();
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        map = std::make_shared<V2MapFile>(KRMapType::Small, view, "pool.map", rsc, false);
    }
};

struct SteeringCreature {
    std::unique_ptr<ai::AIBehaviorSystem> system;
    std::unique_ptr<ai::SensoryQueryImpl> senses;
    glm::vec3 position{0.0f};
    std::vector<float> trace;   // everything the creature decided, in order
};

std::vector<SteeringCreature> makeSteeringCreatures(const SteeringWorld& world)
{
    std::vector<SteeringCreature> creatures(kSteeringCreatures);
    for (int i = 0; i < kSteeringCreatures; ++i) {
        ai::AIBehaviorSystem::Config config;
        config.useHerbivoreWander = i % 3 == 0;
        config.useCoverScan = config.usePredatorWander = i % 3 == 1;
        SteeringCreature& c = creatures[static_cast<std::size_t>(i)];
        c.system = std::make_unique<ai::AIBehaviorSystem>(std::make_shared<ai::TerrainQueryImpl>(world.map, world.rsc),
                                                          config, static_cast<std::uint32_t>(1000 + i));
        c.senses = std::make_unique<ai::SensoryQueryImpl>(world.map, world.rsc);
        c.system->setSensoryQuery(c.senses.get());
        c.position = glm::vec3(1400.0f + 37.0f * static_cast<float>(i % 40), 128.0f, 1300.0f + 53.0f * static_cast<float>(i / 40));
        if (c.system->coverScan() != nullptr) {
            c.system->startCoverScan(c.position, {2000, 140, 2000});
        }
    }
    return creatures;
}

void stepSteeringCreature(SteeringCreature& c, int frame)
{
    const double now = 0.5 * frame;
    const glm::vec3 player(2000, 128, 2000);
    const glm::vec3 forward(0, 0, 1);
    c.system->updateTerrainData(c.position.x, c.position.z);
    const glm::vec3 push = c.system->evaluateBehaviors(c.position, forward, 3, 3.0f * forward, 0.5f, now, 0, false, false);
    const int state = frame % 4 == 3 ? 1 : 0;
    const float distance = glm::length(player - c.position);
    const auto chosen = c.system->evaluateTargetingBehaviors(c.position, forward, 3, 0.5f, now, state,
                                                             frame % 5 == 0 ? 2.0f : 0.0f, false, c.position, player,
                                                             distance, false);
    const ai::SteeringOutput steer = c.system->evaluateSteering(c.position);
    c.trace.insert(c.trace.end(), {push.x, push.z, steer.heading, chosen ? chosen->position.x : -1.0f,
                                   chosen ? chosen->position.z : -1.0f});
    c.position += 0.02f * push;
}

TEST(SteeringOnTheAIPool, ThreeHundredSystemsDecideAsASerialRunWithTheSameSeeds)
{
    const SteeringWorld world;
    std::vector<SteeringCreature> serial = makeSteeringCreatures(world);
    std::vector<SteeringCreature> pooled = makeSteeringCreatures(world);
    KRThreadPool pool(4);
    for (int frame = 0; frame < kSteeringFrames; ++frame) {
        for (SteeringCreature& c : serial) {
            stepSteeringCreature(c, frame);
        }
        pool.parallelFor(pooled.size(), [&](std::size_t i) { stepSteeringCreature(pooled[i], frame); });
    }
    for (std::size_t i = 0; i < serial.size(); ++i) {
        ASSERT_EQ(pooled[i].trace, serial[i].trace) << "creature " << i;
    }
    bool anyCoverResult = false;
    for (const SteeringCreature& c : pooled) {
        anyCoverResult = anyCoverResult || (c.system->coverScan() && c.system->coverScan()->result().resultReady);
    }
    EXPECT_TRUE(anyCoverResult) << "the scans ran to their end";
}

} // namespace
