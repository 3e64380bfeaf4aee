#include "legacy/KRBoundsGrid.h"

#include <gtest/gtest.h>

namespace {

KRBoundsGrid::Box square(float x, float z, float side, float top)
{
    return {x, 0.0f, z, x + side, top, z + side};
}

} // namespace

TEST(KRBoundsGrid, KeysAndSpansUseSignedCellsAndFloor)
{
    EXPECT_EQ(KRBoundsGrid::key(1, 2), (std::int64_t{1} << 32) | 2);
    EXPECT_EQ(KRBoundsGrid::key(-1, -1), -1);
    EXPECT_EQ(KRBoundsGrid::key(0, -1), 0xFFFFFFFFll);
    EXPECT_NE(KRBoundsGrid::key(1, 0), KRBoundsGrid::key(0, 1));
    using Span = std::array<std::int32_t, 4>;
    EXPECT_EQ(KRBoundsGrid::span({-1, 0, 0, 63.9f, 0, 64}, 64.0f), (Span{-1, 0, 0, 1}));
    EXPECT_EQ(KRBoundsGrid::span({-1e30f, 0, 0, 1e30f, 0, 0}, 64.0f), (Span{INT32_MIN, 0, INT32_MAX, 0}));
}

TEST(KRBoundsGrid, EachBoxGoesToTheLevelItsSizeAllows)
{
    struct Case {
        KRBoundsGrid::Box box;
        int fine, coarse, large;
    };
    const Case cases[] = {
        {square(10, 10, 100, 5), 1, 0, 0},       // 100 × 100 inside a 128 square: 4 cells
        {square(60, 60, 100, 5), 1, 0, 0},       // straddling cell lines: 9 cells
        {square(0, 0, 255, 5), 1, 0, 0},         // exactly 4 × 4 cells
        {square(0, 0, 256, 5), 0, 1, 0},         // 5 × 5 cells is too many
        {square(0, 0, 300, 5), 0, 1, 0},
        {square(-100, -100, 3000, 5), 0, 1, 0},  // 4 × 4 large cells
        {square(0, 0, 5000, 5), 0, 0, 1},
        {{5, 0, 5, -5, 1, -5}, 1, 0, 0},         // inverted: touches no cell
        {{1e30f, 0, 1e30f, 1e30f, 1, 1e30f}, 1, 0, 0},      // far off: the last cell of the range
        {{-1e30f, 0, -1e30f, -1e30f, 1, -1e30f}, 1, 0, 0},  // and the first
    };
    for (const Case& c : cases) {
        KRBoundsGrid grid;
        grid.add(c.box);
        EXPECT_EQ(grid.boxesAdded(), 1);
        EXPECT_EQ(grid.fineBoxes(), c.fine) << c.box.minX << " " << c.box.maxX;
        EXPECT_EQ(grid.coarseBoxes(), c.coarse) << c.box.minX << " " << c.box.maxX;
        EXPECT_EQ(grid.largeBoxes(), c.large) << c.box.minX << " " << c.box.maxX;
        if (c.box.minX <= c.box.maxX) {
            EXPECT_TRUE(grid.highestAt(c.box.maxX, c.box.maxZ)) << c.box.minX << " " << c.box.maxX;
        }
    }
}

TEST(KRBoundsGrid, FindsTheHighestTopOverAPoint)
{
    KRBoundsGrid grid;
    grid.add(square(0, 0, 100, 10));          // small cells
    grid.add(square(50, 50, 20, 30));         // small cells, higher
    grid.add(square(-2000, -2000, 3000, 20)); // large cells
    grid.add(square(-4000, -4000, 9000, 5));  // plain list
    grid.add(square(-70, -70, 5, 50));        // negative cells
    struct Case {
        float x, z;
        float top;   // 0: nothing there
    };
    const Case cases[] = {
        {60, 60, 30},      // inside both small boxes: the higher
        {50, 50, 30},      // on the higher box's corner: inside
        {70, 70, 30},
        {70.01f, 60, 20},  // just off it: the large-cell box is next
        {10, 10, 20},
        {500, 500, 20},
        {1500, 1500, 5},   // only the plain-list box
        {-66, -66, 50},    // floor puts it in cell −2
        {-65, -65, 50},
        {6000, 0, 0},
    };
    for (const Case& c : cases) {
        const auto best = grid.highestAt(c.x, c.z);
        if (c.top == 0) {
            EXPECT_FALSE(best) << c.x << ", " << c.z;
        } else {
            ASSERT_TRUE(best) << c.x << ", " << c.z;
            EXPECT_EQ(best->maxY, c.top) << c.x << ", " << c.z;
        }
    }
}

TEST(KRBoundsGrid, EqualTopsGoToTheFirstFoundAndClearEmptiesEverything)
{
    KRBoundsGrid grid;
    grid.add({0, 0, 0, 5000, 7, 5000});      // plain list, added first
    grid.add({0, 1, 0, 300, 7, 300});        // large cells
    grid.add({0, 2, 0, 10, 7, 10});          // small cells, added last
    grid.add({0, 3, 0, 10, 7, 10});
    ASSERT_TRUE(grid.highestAt(5, 5));
    EXPECT_EQ(grid.highestAt(5, 5)->minY, 2);   // small cells are searched first, in order added
    EXPECT_EQ(grid.highestAt(200, 200)->minY, 1);
    grid.clear();
    EXPECT_EQ(grid.boxesAdded(), 0);
    EXPECT_EQ(grid.fineBoxes() + grid.coarseBoxes() + grid.largeBoxes(), 0);
    EXPECT_FALSE(grid.highestAt(5, 5));
    EXPECT_FALSE(grid.highestAt(200, 200));
    EXPECT_FALSE(grid.highestAt(4000, 4000));
    grid.add({0, 0, 0, 10, 1, 10});
    EXPECT_TRUE(grid.highestAt(5, 5));
}
