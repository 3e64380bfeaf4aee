// The density meter: levels from the maximum density, caps by level, map size and ambient scale,
// and counts that never go negative nor count the uncapped category.
#include "ai/KRDensityMeter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Category = KRDensityMeter::Category;
using Level = KRDensityMeter::DensityLevel;

struct Caps {
    int ground, water, flying, huntable, bonus;
    bool operator==(const Caps&) const = default;
};

Caps capsOf(const KRDensityMeter& meter)
{
    return {meter.cap(Category::AmbientGround), meter.cap(Category::AmbientWater),
            meter.cap(Category::AmbientFlying), meter.cap(Category::HuntablePrimary),
            meter.cap(Category::HuntableBonus)};
}

TEST(DensityMeter, LevelThresholds)
{
    const std::pair<int, Level> cases[] = {
        {std::numeric_limits<int>::min(), Level::Low}, {-5, Level::Low}, {1500, Level::Low},
        {1501, Level::Normal}, {2500, Level::Normal}, {2501, Level::High}, {4500, Level::High},
        {4501, Level::Extreme}, {std::numeric_limits<int>::max(), Level::Extreme},
    };
    for (const auto& [density, level] : cases) {
        EXPECT_EQ(KRDensityMeter::densityLevelFromMaxDensity(density), level) << density;
    }
}

TEST(DensityMeter, CapsByLevelMapSizeAndAmbientScale)
{
    struct CapCase {
        const char* what;
        int maxDensity, width, height;
        float scale;
        Caps caps;
    };
    const CapCase cases[] = {
        {"low, large", 1000, 1024, 1024, 1.0f, {2, 2, 1, 8, 2}},
        {"normal, 513 wide is not small", 2000, 513, 512, 1.0f, {4, 4, 3, 13, 4}},
        {"normal, 512 square is small", 2000, 512, 512, 1.0f, {4, 4, 3, 13, 2}},
        {"high, tall map is not small", 3000, 256, 4096, 1.0f, {6, 6, 4, 17, 6}},
        {"extreme, small", 9000, 256, 256, 1.0f, {12, 12, 8, 21, 6}},
        {"low, small halves the bonus to 1", 0, 64, 64, 1.0f, {2, 2, 1, 8, 1}},
        {"scale 0.1 keeps each ambient category at 1", 2000, 1024, 1024, 0.1f, {1, 1, 1, 13, 4}},
        {"scale 2.5 rounds half away from zero", 2000, 1024, 1024, 2.5f, {10, 10, 8, 13, 4}},
        {"scale 0 removes the ambient categories", 2000, 1024, 1024, 0.0f, {0, 0, 0, 13, 4}},
        {"scale -3 counts as 0", 2000, 1024, 1024, -3.0f, {0, 0, 0, 13, 4}},
        {"NaN scale counts as 0", 2000, 1024, 1024, std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 13, 4}},
        {"negative map size counts as small", 2000, -7, -1, 1.0f, {4, 4, 3, 13, 2}},
    };
    for (const CapCase& c : cases) {
        KRDensityMeter meter;
        meter.setAmbientScale(c.scale);
        meter.configure(c.maxDensity, c.width, c.height);
        EXPECT_EQ(capsOf(meter), c.caps) << c.what;
        EXPECT_EQ(meter.cap(Category::None), 0) << c.what;
        EXPECT_GE(meter.ambientScale(), 0.0f) << c.what;
    }
}

TEST(DensityMeter, HugeAmbientScaleSaturatesInsteadOfOverflowing)
{
    KRDensityMeter meter;
    meter.setAmbientScale(std::numeric_limits<float>::infinity());
    EXPECT_GT(meter.cap(Category::AmbientGround), 1000000);
    meter.setAmbientScale(1e30f);
    EXPECT_GT(meter.cap(Category::AmbientFlying), 1000000);
}

TEST(DensityMeter, CountsAndCapacity)
{
    KRDensityMeter meter;
    meter.configure(2000, 1024, 1024);
    meter.registerActiveHuntable(3);
    meter.registerActiveHuntable(3);
    meter.registerActiveHuntable(-1);
    EXPECT_EQ(meter.activeHuntables(), (std::set<int>{3}));

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(meter.hasCapacity(Category::AmbientFlying)) << i;
        meter.incrementCount(Category::AmbientFlying);
    }
    EXPECT_FALSE(meter.hasCapacity(Category::AmbientFlying)) << "count 3 reaches the cap 3";
    EXPECT_EQ(meter.currentCount(Category::AmbientFlying), 3);

    meter.setCount(Category::HuntablePrimary, -8);
    EXPECT_EQ(meter.currentCount(Category::HuntablePrimary), 0) << "a negative count stores 0";

    meter.setAmbientScale(2.0f);
    EXPECT_EQ(meter.currentCount(Category::AmbientFlying), 3) << "recomputing caps keeps the counts";
    EXPECT_TRUE(meter.hasCapacity(Category::AmbientFlying));

    for (Category every : {Category::AmbientGround, Category::AmbientWater, Category::AmbientFlying,
                           Category::HuntablePrimary, Category::HuntableBonus}) {
        meter.setCount(every, std::numeric_limits<int>::max());
        meter.incrementCount(every);
        EXPECT_EQ(meter.currentCount(every), std::numeric_limits<int>::max()) << KRDensityMeter::categoryName(every);
        EXPECT_FALSE(meter.hasCapacity(every));
    }
    meter.setCount(Category::None, 50);
    meter.incrementCount(Category::None);
    EXPECT_EQ(meter.currentCount(Category::None), 0) << "None is never counted";
    EXPECT_TRUE(meter.hasCapacity(Category::None)) << "None is never capped";

    meter.configure(2000, 1024, 1024);
    EXPECT_EQ(meter.currentCount(Category::HuntableBonus), 0) << "configure zeroes the counts";
    EXPECT_TRUE(meter.activeHuntables().empty()) << "configure forgets the active huntables";
}

TEST(DensityMeter, NeighbourhoodCapAndNames)
{
    KRDensityMeter meter;
    meter.configure(5000, 1024, 1024);
    EXPECT_EQ(meter.neighbourhoodCap(Category::AmbientWater), 12.0);
    EXPECT_EQ(meter.neighbourhoodCap(Category::HuntablePrimary), 0.0);
    EXPECT_EQ(meter.neighbourhoodCap(Category::None), 0.0);

    EXPECT_STREQ(KRDensityMeter::levelName(Level::Extreme), "Extreme");
    EXPECT_STREQ(KRDensityMeter::levelName(static_cast<Level>(4)), "?");
    EXPECT_STREQ(KRDensityMeter::categoryName(Category::COUNT), "COUNT");
    EXPECT_STREQ(KRDensityMeter::categoryName(Category::AmbientFlying), "AmbientFlying");
    EXPECT_STREQ(KRDensityMeter::categoryName(static_cast<Category>(7)), "?");
    EXPECT_STREQ(KRDensityMeter::categoryName(static_cast<Category>(-1)), "?");
}

TEST(DensityMeter, OutOfRangeCategoriesTouchNothing)
{
    KRDensityMeter meter;
    meter.configure(2000, 1024, 1024);
    for (Category stray : {Category::COUNT, static_cast<Category>(-2), static_cast<Category>(99)}) {
        meter.incrementCount(stray);
        meter.setCount(stray, 5);
        EXPECT_EQ(meter.currentCount(stray), 0);
        EXPECT_EQ(meter.cap(stray), 0);
        EXPECT_TRUE(meter.hasCapacity(stray));
    }
}

} // namespace
