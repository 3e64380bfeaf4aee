#include "ai/KRDensityMeter.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace {

// Caps by level, in category order from AmbientGround to HuntableBonus.
constexpr int kCapTable[4][5] = {
    {2, 2, 1, 8, 2},
    {4, 4, 3, 13, 4},
    {6, 6, 4, 17, 6},
    {12, 12, 8, 21, 12},
};
constexpr int kSmallMapSide = 512;

int scaledAmbientCap(int tableValue, float scale)
{
    if (scale <= 0.0f) {
        return 0;
    }
    const double scaled = std::round(static_cast<double>(tableValue) * scale);
    const double capped = std::min(scaled, static_cast<double>(1 << 30));
    return capped < 2.0 ? 1 : static_cast<int>(capped);
}

} // namespace

KRDensityMeter::DensityLevel KRDensityMeter::densityLevelFromMaxDensity(int maxDensity)
{
    if (maxDensity <= 1500) {
        return DensityLevel::Low;
    }
    if (maxDensity <= 2500) {
        return DensityLevel::Normal;
    }
    return maxDensity <= 4500 ? DensityLevel::High : DensityLevel::Extreme;
}

const char* KRDensityMeter::levelName(DensityLevel level)
{
    static constexpr const char* kNames[] = {"Low", "Normal", "High", "Extreme"};
    const auto index = static_cast<std::size_t>(level);
    return index < 4 ? kNames[index] : "?";
}

const char* KRDensityMeter::categoryName(Category category)
{
    static constexpr const char* kNames[] = {"None", "AmbientGround", "AmbientWater", "AmbientFlying",
                                             "HuntablePrimary", "HuntableBonus", "COUNT"};
    const auto index = static_cast<unsigned>(category);
    return index <= 6 ? kNames[index] : "?";
}

void KRDensityMeter::configure(int maxDensity, int mapWidthTiles, int mapHeightTiles)
{
    m_level = densityLevelFromMaxDensity(maxDensity);
    m_smallMap = mapWidthTiles <= kSmallMapSide && mapHeightTiles <= kSmallMapSide;
    m_activeHuntables.clear();
    recomputeCaps();
    resetCounts();
    std::cout << "[DensityMeter] level=" << levelName(m_level) << " mapSize=" << mapWidthTiles << "x" << mapHeightTiles
                << (m_smallMap ? " (small)" : "") << " caps: ground=" << cap(Category::AmbientGround)
                << " water=" << cap(Category::AmbientWater) << " flying=" << cap(Category::AmbientFlying)
                << " huntable=" << cap(Category::HuntablePrimary) << " bonus=" << cap(Category::HuntableBonus) << '\n';
}

void KRDensityMeter::recomputeCaps()
{
    const auto levelIndex = static_cast<std::size_t>(m_level);
    const int* row = kCapTable[levelIndex < 4 ? levelIndex : static_cast<std::size_t>(DensityLevel::Normal)];
    m_caps[slot(Category::None)] = 0;
    for (Category ambient : {Category::AmbientGround, Category::AmbientWater, Category::AmbientFlying}) {
        m_caps[slot(ambient)] = scaledAmbientCap(row[slot(ambient) - 1], m_ambientScale);
    }
    m_caps[slot(Category::HuntablePrimary)] = row[3];
    m_caps[slot(Category::HuntableBonus)] = m_smallMap ? row[4] / 2 : row[4];
}

void KRDensityMeter::setAmbientScale(float scale)
{
    m_ambientScale = scale > 0.0f ? scale : 0.0f;   // also turns NaN into 0
    recomputeCaps();
}

void KRDensityMeter::resetCounts()
{
    m_counts.fill(0);
}

bool KRDensityMeter::hasSlot(Category category)
{
    return category > Category::None && category < Category::COUNT;
}

bool KRDensityMeter::hasCapacity(Category category) const
{
    return !hasSlot(category) || m_counts[slot(category)] < m_caps[slot(category)];
}

void KRDensityMeter::incrementCount(Category category)
{
    if (hasSlot(category) && m_counts[slot(category)] < std::numeric_limits<int>::max()) {
        ++m_counts[slot(category)];
    }
}

void KRDensityMeter::setCount(Category category, int value)
{
    if (hasSlot(category)) {
        m_counts[slot(category)] = std::max(value, 0);
    }
}

int KRDensityMeter::currentCount(Category category) const
{
    return hasSlot(category) ? m_counts[slot(category)] : 0;
}

int KRDensityMeter::cap(Category category) const
{
    return hasSlot(category) ? m_caps[slot(category)] : 0;
}

double KRDensityMeter::neighbourhoodCap(Category category) const
{
    const bool ambient = category == Category::AmbientGround || category == Category::AmbientWater
                         || category == Category::AmbientFlying;
    return ambient ? m_caps[slot(category)] : 0.0;
}

void KRDensityMeter::registerActiveHuntable(int speciesIndex)
{
    if (speciesIndex >= 0) {
        m_activeHuntables.insert(speciesIndex);
    }
}
