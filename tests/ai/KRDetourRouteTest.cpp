#include "ai/KRDetourRoute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "support/CreatureMapRig.h"

namespace {

constexpr float kTile = 16.0f;

// A (2r + 1)² field with its origin at tile 0, everything passable at height 0.
KRDetourField openField(int radius)
{
    KRDetourField field;
    field.shape(radius, radius, radius, kTile);
    std::fill(field.passable.begin(), field.passable.end(), std::uint8_t(1));
    return field;
}

std::int32_t cellOf(const KRDetourField& field, int column, int row)
{
    return column + row * field.width;
}

TEST(KRDetourFieldTest, CellsRoundToTheNearestTile)
{
    const KRDetourField field = openField(2);
    EXPECT_EQ(field.cellAt(23.9f, 0.0f), 1);
    EXPECT_EQ(field.cellAt(24.1f, 0.0f), 2);
    EXPECT_EQ(field.cellAt(-7.9f, 0.0f), 0);
    EXPECT_EQ(field.cellAt(-8.1f, 0.0f), -1);
    EXPECT_EQ(field.cellAt(4.6f * kTile, 0.0f), -1);
    EXPECT_EQ(KRDetourField{}.cellAt(0.0f, 0.0f), -1) << "unshaped";
    EXPECT_EQ(field.goalCell, cellOf(field, 2, 2));
}

TEST(KRDetourFieldTest, StraightStepsRiseLessThanDiagonalOnes)
{
    struct Case {
        const char* what;
        int column, row;
        std::uint8_t direction;
    } cases[] = {
        {"11.3 straight up is past 0.7 tiles", 2, 1, KRDetourField::kUnreached},
        {"11.3 up a diagonal is within 0.7 diagonal tiles", 2, 2, 5},
    };
    for (const Case& c : cases) {
        KRDetourField field = openField(1);
        std::fill(field.passable.begin(), field.passable.end(), std::uint8_t(0));
        field.passable[std::size_t(cellOf(field, c.column, c.row))] = 1;
        field.heights[std::size_t(cellOf(field, c.column, c.row))] = 11.3f;
        KRDetourField::route(field);
        EXPECT_EQ(field.directions[std::size_t(field.goalCell)], KRDetourField::kGoal);
        EXPECT_EQ(field.directions[std::size_t(cellOf(field, c.column, c.row))], c.direction) << c.what;
    }
}

TEST(KRDetourFieldTest, AGoalInDeepWaterIsReachedOnlyByItself)
{
    KRDetourField field = openField(3);
    for (int row = 2; row <= 4; ++row)
        for (int column = 2; column <= 4; ++column) field.passable[std::size_t(cellOf(field, column, row))] = 0;
    KRDetourField::route(field);
    for (std::size_t cell = 0; cell < field.directions.size(); ++cell) {
        if (std::int32_t(cell) != field.goalCell) {
            EXPECT_EQ(field.directions[cell], KRDetourField::kUnreached);
        }
    }
    glm::vec2 out{0.0f};
    EXPECT_FALSE(field.direction(0.0f, 0.0f, out, 4));
    ASSERT_TRUE(field.direction(4 * kTile, 3 * kTile, out, 4)) << "next to the goal starts from it";
    EXPECT_NEAR(out.x, -1.0f, 1e-5f);
    EXPECT_FALSE(field.direction(3 * kTile, 3 * kTile, out, 4)) << "already there";
}

TEST(KRDetourFieldTest, FollowingLooksAheadAlongTheSteps)
{
    KRDetourField field = openField(3);
    for (int row = 0; row <= 5; ++row) field.passable[std::size_t(cellOf(field, 2, row))] = 0;   // a wall west of the goal
    KRDetourField::route(field);
    glm::vec2 out{0.0f};
    ASSERT_TRUE(field.direction(0.0f, 3 * kTile, out, 1));
    EXPECT_GT(std::abs(out.y), 0.5f) << "round the wall, not through it";
    ASSERT_TRUE(field.direction(0.0f, 3 * kTile, out, 20));
    EXPECT_NEAR(out.x, 1.0f, 1e-5f) << "far enough ahead it aims at the goal";
}

class KRDetourRouteTest : public testing::Test {
protected:
    KRDetourRouteTest() { map = rig.load(krtest::CreatureTestWorld::Map::Water); }

    static glm::vec3 tile(float column, float row) { return {column * kTile, 0.0f, row * kTile}; }

    // Samples with the full budget until the route is routing; returns the frames it took.
    static int sampleAll(KRDetourRoute& route, const glm::vec3& hunter, double now)
    {
        int frames = 0;
        while (route.state == KRDetourRoute::Probing) {
            route.update(hunter, now, 8192);
            ++frames;
        }
        return frames;
    }
    static void waitReady(KRDetourRoute& route, const glm::vec3& hunter, double now)
    {
        while (route.state == KRDetourRoute::Routing) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            route.update(hunter, now, 0);
        }
    }

    krtest::CreatureMapRig rig;
    std::shared_ptr<V2MapFile> map;
};

TEST_F(KRDetourRouteTest, ACreatureRoundTheLakeReachesTheHunterWithoutSwimming)
{
    using W = krtest::CreatureTestWorld;
    KRDetourRoute route(map.get(), rig.resources().get());
    const glm::vec3 hunter = tile(128, W::kLakeMax + 12);
    route.wanted = true;
    route.wantedAt = 0.0;
    route.update(hunter, 0.0, 8192);
    ASSERT_EQ(route.state, KRDetourRoute::Probing);
    EXPECT_EQ(sampleAll(route, hunter, 0.0), 5) << "193² cells at 8192 a frame";
    waitReady(route, hunter, 0.0);
    ASSERT_EQ(route.state, KRDetourRoute::Ready);
    const std::shared_ptr<const KRDetourField> field = route.field();
    ASSERT_TRUE(field);

    glm::vec2 p{128 * kTile, (W::kLakeMin - 12) * kTile};
    bool reached = false;
    for (int tick = 0; tick < 4000 && !reached; ++tick) {
        glm::vec2 heading{0.0f};
        if (!field->direction(p.x, p.y, heading, 1)) break;
        p += heading * 4.0f;
        const glm::ivec2 under = V2MapFile::getWorldTilePosition({p.x, 0.0f, p.y});
        const int column = under.x, row = under.y;
        if (map->hasWaterAt(column, row)) {
            ASSERT_LE(map->getWaterDepth(column, row, rig.resources().get()), 8.0f) << "at tile " << column << "," << row;
        }
        reached = std::hypot(p.x - hunter.x, p.y - hunter.z) < kTile;
    }
    EXPECT_TRUE(reached);
}

TEST_F(KRDetourRouteTest, TheFieldFollowsTheHunterAndStaysPublishedWhileReprobing)
{
    KRDetourRoute route(map.get(), rig.resources().get());
    const glm::vec3 hunter = tile(60, 60);
    route.wanted = true;
    route.update(hunter, 0.0, 8192);
    sampleAll(route, hunter, 0.0);
    waitReady(route, hunter, 0.0);
    const auto first = route.field();
    ASSERT_TRUE(first);

    route.update(hunter + glm::vec3(60.0f, 0.0f, 0.0f), 1.0, 8192);
    EXPECT_EQ(route.state, KRDetourRoute::Ready) << "60 units keeps the field";
    route.update(hunter + glm::vec3(0.0f, 0.0f, 70.0f), 1.0, 8192);
    EXPECT_EQ(route.state, KRDetourRoute::Probing) << "70 units starts a new probe";
    EXPECT_EQ(route.field(), first) << "the old field stays published meanwhile";
    route.update(hunter, 1.0, 8192);
    EXPECT_EQ(route.field(), first);

    route.update(hunter, 10.5, 0);
    EXPECT_EQ(route.state, KRDetourRoute::Idle) << "unwanted for more than 10 s";
    EXPECT_FALSE(route.field());
}

TEST_F(KRDetourRouteTest, DestroyingARouteWaitsForItsRouting)
{
    std::atomic<bool> released{false};
    std::thread releaser;
    {
        KRDetourRoute route(map.get(), rig.resources().get());
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        route.setBeforeRouting([open] { open.wait(); });
        route.wanted = true;
        route.update(tile(60, 60), 0.0, 8192);
        sampleAll(route, tile(60, 60), 0.0);
        ASSERT_EQ(route.state, KRDetourRoute::Routing);
        releaser = std::thread([&released, gate = std::move(gate)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            released = true;
            gate.set_value();
        });
    }
    EXPECT_TRUE(released);
    releaser.join();
}

} // namespace
