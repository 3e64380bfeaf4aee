#include "ai/KRPackManager.h"

#include "ai/KRThreadPool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

using nlohmann::json;

namespace {

PackConfig sizes(std::int32_t minSize, std::int32_t maxSize, const char* herd = "{}")
{
    PackConfig config;
    config.minSize = minSize;
    config.maxSize = maxSize;
    config.readSizeWeights(json::parse(herd));
    return config;
}

} // namespace

// A manager whose size draws come from a fixed value.
struct PackFixture : ::testing::Test {
    PackFixture() { packs.setRandomSource([this] { return draw; }); }

    double draw = 0.0;
    KRPackManager packs;
};

TEST(PackConfig, SizeWeightsAndDraws)
{
    struct Case {
        PackConfig config;
        double random;
        std::vector<float> weights;
        std::int32_t size;
    };
    const Case cases[] = {
        {sizes(2, 4, R"({"sizeWeights": [1, 0, 3, 5]})"), 0.2, {1, 0, 3}, 2},
        {sizes(2, 4, R"({"sizeWeights": [1, 0, 3, 5]})"), 0.5, {1, 0, 3}, 4},
        {sizes(2, 4, R"({"sizeWeights": [1, 0, 3, 5]})"), 1.0, {1, 0, 3}, 4},
        {sizes(2, 4, R"({"sizeWeights": [1, 0, 3, 5]})"), -3.0, {1, 0, 3}, 2},
        {sizes(2, 5, R"({"sizeWeights": [0, -2, "x"]})"), 0.5, {}, 5},
        {sizes(2, 5, R"({"sizeWeights": [1, "x", 1]})"), 0.6, {1, 0, 1}, 4},
        {sizes(2, 5, R"({"sizeWeights": [0, 2]})"), 0.0, {0, 2}, 3},
        {sizes(5, 2, R"({"sizeWeights": [1, 1]})"), 0.5, {}, 2},
        {sizes(1, 3, R"({"sizeWeights": 4})"), 0.5, {}, 3},
        // the widest size range still reads its weights (its count does not fit 32 bits)
        {sizes(0, INT32_MAX, R"({"sizeWeights": [0, 1]})"), 0.5, {0, 1}, 1},
        {sizes(INT32_MIN, INT32_MAX, R"({"sizeWeights": [1]})"), 0.5, {1}, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.config.sizeWeights, c.weights) << c.config.minSize << ".." << c.config.maxSize;
        EXPECT_EQ(c.config.drawSize(c.random), c.size) << c.config.minSize << ".." << c.config.maxSize << " draw " << c.random;
    }
}

TEST_F(PackFixture, KindQuotasStayInTheirRange)
{
    struct Case {
        std::int32_t minCount, maxCount;
    };
    // The widest ranges overflowed 32 bits when the quota was taken modulo maxCount - minCount + 1.
    const Case cases[] = {{0, INT32_MAX}, {INT32_MIN, INT32_MAX}, {-1, INT32_MAX}, {2, 5}, {3, 3}, {4, 1}};
    for (const Case& c : cases) {
        for (std::uint32_t id : {1u, 2u, 77u}) {
            Pack pack;
            pack.id = id;
            const PackKind kind{"raptor", c.minCount, c.maxCount};
            const std::int64_t quota = pack.quotaOf(kind);
            if (c.minCount >= c.maxCount) {
                EXPECT_EQ(quota, c.minCount);
            } else {
                EXPECT_GE(quota, c.minCount) << c.minCount << ".." << c.maxCount;
                EXPECT_LE(quota, c.maxCount) << c.minCount << ".." << c.maxCount;
            }
            EXPECT_EQ(pack.quotaOf(kind), quota) << "fixed per pack and kind";
        }
    }
}

TEST_F(PackFixture, AssignmentFollowsOpennessAndKindQuota)
{
    PackConfig config = sizes(1, 3);
    const PackAssignment first = packs.assignToPack("herd", config, PackKind{"calf", 1, 1});
    EXPECT_EQ(first.packId, 1u);
    EXPECT_EQ(first.slot, 0);
    EXPECT_FALSE(first.fillPack);
    packs.addMemberToPack(first.packId, 100, first.slot, "calf");
    // one calf fills the calf quota, but the pack stays open for other kinds
    const PackAssignment secondCalf = packs.assignToPack("herd", config, PackKind{"calf", 1, 1});
    EXPECT_EQ(secondCalf.packId, 2u);
    const PackAssignment cow = packs.assignToPack("herd", config, PackKind{"cow", 1, 1});
    EXPECT_EQ(cow.packId, 1u);
    EXPECT_EQ(cow.slot, 1);
    EXPECT_TRUE(packs.hasOpenPack("herd"));
    EXPECT_FALSE(packs.hasOpenPack("flock"));
    EXPECT_TRUE(packs.startPack("flock", sizes(2, 4)).fillPack);
}

TEST_F(PackFixture, MembershipEdgeCases)
{
    const std::uint32_t id = packs.createPack(sizes(1, 5));
    packs.addMemberToPack(id, 11, 0);
    packs.addMemberToPack(id, 44, 3);
    EXPECT_EQ(packs.getPack(id)->members, (std::vector<std::uint64_t>{11, 0, 0, 44}));
    packs.addMemberToPack(id, 22, 1);
    EXPECT_EQ(packs.getLeaderId(44), 11u);
    // the leader leaves: the next member leads
    EXPECT_TRUE(packs.removeMember(11));
    EXPECT_EQ(packs.getPack(id)->members, (std::vector<std::uint64_t>{22, 0, 44}));
    EXPECT_EQ(packs.getLeaderId(44), 22u);
    EXPECT_EQ(packs.getLeaderId(11), 0u);
    EXPECT_FALSE(packs.removeMember(11));

    testing::internal::CaptureStdout();
    packs.addMemberToPack(99, 5, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[PackManager] Cannot add member to non-existent pack 99\n");
    EXPECT_FALSE(packs.getPackId(5));

    // a pack drawn without a size stays open until it holds its largest size
    draw = 0.5;
    const std::uint32_t open = packs.createPack(sizes(1, 2, R"({"sizeWeights": [0, 0]})"));
    EXPECT_EQ(packs.getPack(open)->targetSize, 2);
    packs.getPack(open)->targetSize = 0;
    packs.addMemberToPack(open, 1, 0);
    EXPECT_TRUE(packs.getPack(open)->isOpen());
    packs.addMemberToPack(open, 2, 1);
    EXPECT_FALSE(packs.getPack(open)->isOpen());

    EXPECT_TRUE(packs.removeMember(1));
    EXPECT_FALSE(packs.removeMember(2)) << "the pack is empty now";
    packs.pruneEmptyPacks();
    EXPECT_EQ(packs.packIds(), std::vector<std::uint32_t>{id});
}

TEST_F(PackFixture, IdentifiersRestartAfterClear)
{
    const PackAssignment herd = packs.startPack("herd", sizes(1, 2));
    packs.addMemberToPack(herd.packId, 7, 0);
    packs.createPack(sizes(1, 2));
    packs.removeMemberDeferred(7);
    packs.clear();
    EXPECT_TRUE(packs.packIds().empty());
    EXPECT_FALSE(packs.getPackId(7));
    EXPECT_FALSE(packs.hasOpenPack("herd"));
    EXPECT_EQ(packs.createPack(sizes(1, 2)), 1u);
    packs.applyDeferredRemovals();
}

TEST(KRPackManager, FormationSlotsTurnByTheGoldenAngle)
{
    struct Case {
        std::int32_t slot;
        float spacing;
        bool compact;
        float minimumRadius;
        float radius;
    };
    const Case cases[] = {
        {1, 2.0f, false, 0.0f, 32.0f},   {4, 2.0f, false, 0.0f, 64.0f},  {2, 2.0f, false, 0.0f, 32.0f * std::sqrt(2.0f)},
        {1, 2.0f, true, 0.0f, 16.0f},    {1, 0.25f, true, 0.0f, 8.0f},   {1, 0.0f, false, 20.0f, 20.0f},
    };
    const glm::vec3 leader(100.0f, 7.0f, 200.0f);
    const float heading = 0.5f;
    for (const Case& c : cases) {
        const glm::vec3 place = KRPackManager::calculateFormationPosition(c.slot, leader, heading, c.spacing, c.compact,
                                                                          c.minimumRadius);
        const float angle = static_cast<float>(c.slot) * 2.3999631f + heading + 3.14159265f;
        EXPECT_NEAR(place.x, leader.x + std::sin(angle) * c.radius, 1e-3) << "slot " << c.slot;
        EXPECT_NEAR(place.z, leader.z + std::cos(angle) * c.radius, 1e-3) << "slot " << c.slot;
        EXPECT_FLOAT_EQ(place.y, leader.y);
    }
    EXPECT_EQ(KRPackManager::calculateFormationPosition(0, leader, heading, 2.0f, false, 0.0f), leader);
}

TEST_F(PackFixture, LeaderReportsAndSharedDetections)
{
    const std::uint32_t id = packs.createPack(sizes(1, 3));
    packs.addMemberToPack(id, 1, 0);
    packs.addMemberToPack(id, 2, 1);
    packs.updateLeaderState(2, 1, glm::vec3(9.0f), {}, {}, 0.0f, 0, false, 3.0);
    EXPECT_EQ(packs.getPack(id)->leaderUpdatedAt, 0.0);
    packs.updateLeaderState(1, 1, glm::vec3(5.0f), {}, glm::vec3(6.0f), 1.0f, 3, true, 4.0);
    EXPECT_EQ(packs.getPack(id)->leaderPosition, glm::vec3(5.0f));
    EXPECT_EQ(packs.getPack(id)->leaderUpdatedAt, 4.0);

    packs.reportMemberDetection(2, 50.0f, glm::vec3(1.0f), 4);
    packs.reportMemberDetection(1, 30.0f, glm::vec3(2.0f), 5);
    packs.reportMemberDetection(2, 40.0f, glm::vec3(3.0f), 6);
    packs.reportMemberDetection(77, 1.0f, glm::vec3(3.0f), 6);
    packs.publishDetections(10.0);
    const Pack& pack = *packs.getPack(id);
    EXPECT_EQ(pack.sharedUntil, 11.5);
    EXPECT_EQ(pack.sharedDistance, 30.0f);
    EXPECT_EQ(pack.sharedPosition, glm::vec3(2.0f));
    EXPECT_EQ(pack.sharedPlayer, 5);
    EXPECT_FALSE(pack.pendingDetection);
    packs.publishDetections(20.0);
    EXPECT_EQ(pack.sharedUntil, 11.5) << "nothing new reported";
}

// Creatures that die on the AI workers leave their packs while the others of the same step read
// packs and report detections; the main thread carries the removals out after the step.
TEST_F(PackFixture, CreaturesLeavePacksSafelyFromWorkers)
{
    constexpr int kPacks = 30;
    constexpr int kPerPack = 10;
    for (int p = 0; p < kPacks; ++p) {
        const std::uint32_t id = packs.createPack(sizes(1, kPerPack));
        for (int m = 0; m < kPerPack; ++m) packs.addMemberToPack(id, std::uint64_t(p * kPerPack + m + 1), m);
    }
    std::atomic<int> leadersSeen{0};
    getAIThreadPool().parallelFor(kPacks * kPerPack, [&](std::size_t index) {
        const std::uint64_t creature = index + 1;
        if (packs.getLeaderId(creature) != 0) ++leadersSeen;
        packs.reportMemberDetection(creature, float(index), glm::vec3(0.0f), 0);
        if (index % 3 == 0) packs.removeMemberDeferred(creature);
        const std::optional<std::uint32_t> pack = packs.getPackId(creature);
        if (pack && packs.getPack(*pack)->members.empty()) ADD_FAILURE() << "a pack emptied during the step";
    });
    EXPECT_EQ(leadersSeen.load(), kPacks * kPerPack);
    packs.publishDetections(1.0);
    int members = 0;
    for (std::uint32_t id : packs.packIds()) members += static_cast<int>(packs.getPack(id)->members.size());
    EXPECT_EQ(members, kPacks * kPerPack - (kPacks * kPerPack + 2) / 3);
    EXPECT_FALSE(packs.getPackId(1));
    EXPECT_EQ(packs.getLeaderId(2), 2u);
}
