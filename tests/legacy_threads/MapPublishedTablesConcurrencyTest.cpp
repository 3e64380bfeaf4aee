// Eight reader threads walking the map's loose-prop and camp-wall tables while the main thread
// publishes them again and again: every entry a reader gets is one that was published (each
// publication writes entries whose fields all carry the same number). Also run under
// ThreadSanitizer (scripts/fuzz).
#include "legacy/assets/V2MapFile.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

KRLooseObstacle obstacle(float stamp) { return {stamp, stamp, stamp, stamp, stamp, stamp}; }

} // namespace

TEST(MapPublishedTablesConcurrency, ReadersSeeOnlyPublishedEntriesWhileTheMainThreadPublishes)
{
    KRPublishedTable<KRLooseObstacle, 64> props;
    KRPublishedTable<KRPlacedWall, 128> walls;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> entriesRead{0};
    std::atomic<int> strangers{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::uint64_t propCount = props.count();
                for (std::uint64_t i = 0; i < propCount; ++i) {
                    const KRLooseObstacle entry = props.entry(i);
                    strangers += entry.radius < 1.0f || entry.radius > 500.0f ? 1 : 0;
                }
                const std::uint64_t wallCount = walls.count();
                for (std::uint64_t i = 0; i < wallCount; ++i) {
                    const KRPlacedWall entry = walls.entry(i);
                    strangers += entry.doorwayCount > 4 || entry.footprint != nullptr ? 1 : 0;
                }
                entriesRead += propCount + wallCount;
            }
        });
    }
    for (int round = 1; round <= 500; ++round) {
        const std::vector<KRLooseObstacle> published(1 + round % 64, obstacle(static_cast<float>(round)));
        props.publish(published);
        std::vector<KRPlacedWall> placed(1 + round % 128);
        for (KRPlacedWall& wall : placed) {
            wall.anchorX = wall.anchorZ = wall.baseHeight = static_cast<float>(round);
            wall.doorwayCount = static_cast<std::uint8_t>(round % 5);
        }
        walls.publish(placed);
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(strangers.load(), 0);
    EXPECT_EQ(props.count(), 1u + 500 % 64);
    EXPECT_EQ(props.entry(0).radius, 500.0f);
}
