// The tiles a wandering creature saw lately (at most 16, the oldest inserted dropped first) and
// the tile it stands on, so wander targets favour places it has not been.
#pragma once
#include <vector>

namespace ai {

class VisitedTileMemory {
public:
    static constexpr std::size_t kCapacity = 16;
    static constexpr double kForgetSeconds = 60.0;

    struct Visit {
        int tileX = 0;
        int tileZ = 0;
        double visitTime = 0.0;
    };

    // A listed tile only gets the new time; a new one is appended, dropping the oldest when full.
    void recordTileVisit(int tileX, int tileZ, double now);
    void setCurrentTile(int tileX, int tileZ, double now);
    // 0 on the current tile, age / 60 s for a tile visited less than 60 s ago, else 1; 1 for
    // a tile length of 0 or less.
    float novelty(float x, float z, double now, float tileLength) const;
    // Whether the creature has stood on a known tile for at least the given seconds.
    bool currentTileOlderThan(double seconds, double now) const;
    const std::vector<Visit>& visits() const { return m_visits; }

private:
    std::vector<Visit> m_visits;
    int m_currentTileX = -1;
    int m_currentTileZ = -1;
    double m_currentTileTime = 0.0;
};

} // namespace ai
