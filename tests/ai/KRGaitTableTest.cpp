#include "ai/core/KRGaitTable.h"

#include <gtest/gtest.h>

namespace {

// A table with one cluster whose "WALK" clip of 10 frames touches down at frames 1 and 6.
KRGaitTable bakedTable()
{
    KRGaitTable table;
    table.clusters.push_back({{0}, glm::vec3(1, 0, 2), 0.5f, 0.0f});
    KRGaitTable::BakedClip clip;
    clip.frameCount = 10;
    clip.positions.assign(10, glm::vec3(0.0f));
    clip.heights.assign(10, 0.5f);
    clip.heights[1] = 0.0f;
    clip.touchdowns = {{1, 6}};
    clip.still = {0};
    table.bakedClips["WALK"] = clip;
    return table;
}

} // namespace

TEST(KRGaitTable, ContactEventsWrapAroundTheClip)
{
    const KRGaitTable table = bakedTable();
    struct Case {
        int from, to;
        std::vector<int> events;
    };
    const Case cases[] = {{7, 2, {0}}, {0, 9, {0, 0}}, {3, 3, {}}, {-4, 1, {0}}, {2, 5, {}}};
    for (const Case& c : cases) {
        std::vector<int> events;
        table.collectContactEvents("WALK", c.from, c.to, events);
        EXPECT_EQ(events, c.events) << c.from << " → " << c.to;
    }
    std::vector<int> none;
    table.collectContactEvents("RUN", 0, 9, none);
    EXPECT_TRUE(none.empty());
}

TEST(KRGaitTable, ResolveWeighsPlantedFeetAndFallsBackToCentres)
{
    const KRGaitTable table = bakedTable();
    std::vector<GaitContactSample> samples;
    table.resolve("WALK", 1, 1, 0.0f, samples);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].weight, 1.0f);
    table.resolve("WALK", 12, 3, 1.0f, samples);   // frame 12 wraps to 2
    EXPECT_EQ(samples[0].weight, 0.0f);            // height 0.5: lifted
    table.resolve("NEVER", 0, 0, 0.0f, samples);
    EXPECT_EQ(samples[0].position, glm::vec3(1, 0, 2));
    EXPECT_EQ(samples[0].weight, 1.0f);
    EXPECT_FALSE(samples[0].dragging);
    EXPECT_EQ(table.contactFrames("WALK", 1), nullptr);
    EXPECT_EQ(*table.contactFrames("WALK", 0), (std::vector<int>{1, 6}));
}

TEST(KRGaitTable, NoTableWithoutFramesOrHeight)
{
    KRGaitTable table;
    EXPECT_FALSE(table.buildClusters({}));
    const KRGaitTable::FrameSource flat{4, 3, [](int, int v) { return glm::vec3(float(v), 0.0f, float(v % 2)); }};
    EXPECT_FALSE(table.buildClusters(flat));
}
