// 300 creature stand-ins on the AI worker pool read the chase routes (snapshots and detour fields)
// of two moving hunters while the main thread updates the maps between their steps and routings
// publish from threads of their own.
#include "ai/KRChaseRouteMaps.h"
#include "ai/KRThreadPool.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "physics/KRPhysicsWorld.h"
#include "support/LegacyMapWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <span>
#include <thread>

namespace {

constexpr int kStandIns = 300;

// A 256-tile map of flat ground with a lake, and a deck of world objects near the first hunter.
struct ChaseWorld {
    std::shared_ptr<V2MapRscFile> rsc = std::make_shared<V2MapRscFile>();
    std::shared_ptr<V2MapFile> map;
    KRPhysicsWorld physics;

    ChaseWorld()
    {
        KRWaterEntity lake;
        lake.level = 40;
        rsc->setWaterBodies({lake});
        krtest::LegacyMapWriter writer(KRMapType::Small);
        writer.fillHeight(32);
        for (int y = 100; y < 130; ++y)
            for (int x = 100; x < 130; ++x) writer.water(x, y, 0).height(x, y, 10);
        const std::string bytes = writer.bytes();
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        map = std::make_shared<V2MapFile>(KRMapType::Small, view, "chase.map", rsc, false);
        const float ground = map->getHeightAtWorldPosition({1400.0f, 0.0f, 1400.0f});
        physics.addStaticBox({1440.0f, ground + 3.5f, 1400.0f}, {20.0f, 0.5f, 20.0f}, KRPhysicsWorld::kStaticGroup, -1);
    }
};

TEST(ChaseRouteMapsConcurrency, CreaturesReadRoutesWhileTheyArePublished)
{
    testing::internal::CaptureStdout();
    ChaseWorld world;
    std::vector<KRChaseRouteMaps::Hunter> hunters{{1, {1400.0f, 0.0f, 1400.0f}, false, false},
                                                  {2, {2300.0f, 0.0f, 1800.0f}, false, false}};
    for (auto& hunter : hunters) hunter.position.y = world.map->getHeightAtWorldPosition(hunter.position);
    KRChaseRouteMaps maps({&world.physics, world.map.get(), world.rsc.get(), false, [&] { return hunters; },
                           [](std::int32_t) { return KRChaseRouteMaps::Pursuit{true, true}; }});
    std::atomic<int> routed{0}, detoured{0};
    std::vector<glm::vec2> standIns(kStandIns);
    for (int i = 0; i < kStandIns; ++i) standIns[std::size_t(i)] = {1200.0f + float(i % 20) * 24.0f, 1200.0f + float(i / 20) * 40.0f};

    KRThreadPool& pool = getAIThreadPool();
    double now = 0.0;
    int framesSincePublished = 0;
    // Runs until both hunters' routes have been out for 90 frames and the stand-ins have read a
    // route and a detour: on a loaded machine the background routing can finish late.
    const auto done = [&] { return framesSincePublished >= 90 && routed.load() > 0 && detoured.load() > 0; };
    for (int frame = 0; frame < 4000 && !done(); ++frame) {
        pool.parallelFor(standIns.size(), [&](std::size_t i) {
            const std::int32_t chased = std::int32_t(1 + i % 2);
            const glm::vec2 p = standIns[i];
            glm::vec2 heading{0.0f};
            if (const auto snapshot = maps.snapshotFor(chased, {p.x, 0.0f, p.y})) {
                const int layer = snapshot->layerAt(p.x, p.y, 40.0f, 5.0f);
                if (snapshot->routeDirection(p.x, p.y, layer, heading, 3, int(i % 3), 0)) ++routed;
            }
            if (const auto field = maps.detourFor(chased)) {
                if (field->direction(p.x, p.y, heading, 3)) ++detoured;
            }
        });
        maps.update(now);
        now += 1.0 / 30.0;
        for (std::size_t h = 0; h < hunters.size(); ++h) hunters[h].position.x += h == 0 ? 0.6f : -1.2f;
        if (maps.snapshotFor(1, hunters[0].position) && maps.detourFor(2)) ++framesSincePublished;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GE(framesSincePublished, 90);
    EXPECT_GT(routed.load(), 0);
    EXPECT_GT(detoured.load(), 0);
}

} // namespace
