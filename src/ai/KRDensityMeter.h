// Caps how many creatures of each kind a session keeps alive. The spawn controller configures the
// meter from its maximum-density setting and the map's size and keeps the live counts in step;
// spawners ask for capacity before they spawn and count each creature they place.
#pragma once
#include <array>
#include <cstdint>
#include <set>

class KRDensityMeter {
public:
    enum class DensityLevel : std::uint8_t { Low = 0, Normal = 1, High = 2, Extreme = 3 };
    enum class Category : int {
        None = 0,
        AmbientGround = 1,
        AmbientWater = 2,
        AmbientFlying = 3,
        HuntablePrimary = 4,
        HuntableBonus = 5,
        COUNT = 6,
    };

    static DensityLevel densityLevelFromMaxDensity(int maxDensity);
    static const char* levelName(DensityLevel level);
    static const char* categoryName(Category category);

    // Sets the level and map size, forgets the active huntables, recomputes the caps, zeroes the
    // counts and logs the outcome.
    void configure(int maxDensity, int mapWidthTiles, int mapHeightTiles);
    void recomputeCaps();
    // Scales the three ambient caps; a negative or NaN scale counts as 0.
    void setAmbientScale(float scale);
    void resetCounts();

    bool hasCapacity(Category category) const;
    void incrementCount(Category category);
    void setCount(Category category, int value);
    int currentCount(Category category) const;
    int cap(Category category) const;
    // The cap of an ambient category; 0 for the others.
    double neighbourhoodCap(Category category) const;
    void registerActiveHuntable(int speciesIndex);

    DensityLevel level() const { return m_level; }
    bool smallMap() const { return m_smallMap; }
    float ambientScale() const { return m_ambientScale; }
    const std::set<int>& activeHuntables() const { return m_activeHuntables; }

private:
    static constexpr std::size_t kCategories = static_cast<std::size_t>(Category::COUNT);
    // Categories outside None..HuntableBonus have no slot.
    static bool hasSlot(Category category);
    static std::size_t slot(Category category) { return static_cast<std::size_t>(category); }

    std::array<int, kCategories> m_caps{};
    std::array<int, kCategories> m_counts{};
    DensityLevel m_level = DensityLevel::Normal;
    bool m_smallMap = false;
    float m_ambientScale = 1.0f;
    std::set<int> m_activeHuntables;
};
