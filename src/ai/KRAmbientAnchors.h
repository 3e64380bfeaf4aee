// The herd sites of one player-relative species, scattered over a map and planned awake or
// asleep around the players. The map is cut into square regions, each seeded on its own from one
// 64-bit seed, so a seed gives the same sites whatever order the players explore the map in. A
// share of the sites is pulled into cover. The class knows nothing of creatures: its owner reports
// where a woken herd now stands and whether it must stay awake, and carries the plans out.
//
// Positions and lengths are in tiles, times in seconds. Counts come from mods: a region never
// draws more candidates than it has tiles, whatever the count (infinite and NaN counts included).
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

class KRAmbientAnchors {
public:
    struct Params {
        std::int32_t mapWidth = 1024;       // tiles
        std::int32_t mapHeight = 1024;      // tiles
        float regionSize = 128.0f;          // side of a square region, at least 8
        float radius = 20.0f;               // a herd wakes when a player comes this close, at least 1
        float margin = 8.0f;                // an awake herd counts as near within radius + margin
        double sleepDelay = 3.0;            // seconds without a player near before an awake herd sleeps
        double forgetDelay = 600.0;         // seconds a region goes unvisited before its herds are restored
        double countPerNeighbourhood = 1.0; // creatures expected in a circle of radius
        float minSpacing = 3.0f;            // between two sites of one region
        std::uint64_t seed = 1;
        std::function<std::int32_t(float quantile)> herdSize;   // empty: herds of 1
        double meanHerdSize = 1.0;          // mean of herdSize, at least 1
        std::function<std::optional<glm::vec2>(const glm::vec2&)> coverFinder;   // nearest cover spot
        float coverShare = 0.0f;            // share of sites that seek cover
    };

    struct Region {
        bool seeded = false;
        double lastVisit = -1.0;            // last plan time a player was near; -1 never
        std::vector<std::int32_t> anchors;  // anchor indices, in creation order
    };

    struct Anchor {
        std::int32_t region = 0;
        glm::vec2 site{0.0f};               // where it was seeded
        glm::vec2 herdPos{0.0f};            // where its herd stands up next
        std::int32_t herdSize = 1;
        std::vector<bool> alive;            // one per member
        bool awake = false;
        double outOfRangeSince = -1.0;      // while awake: since when no player is near; -1 not counting
        std::int32_t aliveCount() const;
    };

    struct Plan {
        std::vector<std::int32_t> wake;     // in region order; the owner takes them from the back
        std::vector<std::int32_t> sleep;
    };

    using TileTest = std::function<bool(const glm::vec2&)>;
    using HerdPosition = std::function<std::optional<glm::vec2>(std::int32_t anchor)>;
    using HoldAwake = std::function<bool(std::int32_t anchor)>;

    static constexpr int kCoverSurveyPoints = 256;
    static constexpr int kPlacementAttempts = 64;

    KRAmbientAnchors(Params params, TileTest tileTest);

    double density() const;   // creatures per square tile
    std::int32_t awakeCount() const;
    std::int32_t regionOf(const glm::vec2& tile) const;
    bool nearRegion(std::int32_t region, const glm::vec2& tile, float margin) const;

    void seedAll();
    void seedRegion(std::int32_t region);
    void resetRegion(std::int32_t region);
    Plan plan(double now, const std::vector<glm::vec2>& playerTiles, const HerdPosition& herdPosition,
              const HoldAwake& holdAwake);
    void markAwake(std::int32_t anchor);
    void markAsleep(std::int32_t anchor, const glm::vec2& herdPos, const std::vector<bool>& alive);

    const Params& params() const { return m_params; }
    std::int32_t regionsX() const { return m_regionsX; }
    std::int32_t regionsY() const { return m_regionsY; }
    const std::vector<Region>& regions() const { return m_regions; }
    const std::vector<Anchor>& anchors() const { return m_anchors; }

    // One splitmix64 step.
    static std::uint64_t splitMix(std::uint64_t state);
    // The most candidates a region of w × h tiles draws for the expected count lambda: lambda
    // itself, capped at the region's tile count; 0 for a count that is not positive (or NaN).
    static double boundedLambda(double lambda, float w, float h);

private:
    struct Rect {
        float x0 = 0.0f, y0 = 0.0f, w = 0.0f, h = 0.0f;
    };
    class SpacingGrid;

    Rect rectOf(std::int32_t region) const;
    void seedPlain(std::int32_t region, const Rect& rect);
    void seedRegionSeekingCover(std::int32_t region, const Rect& rect);
    bool crowded(const SpacingGrid& spacing, const glm::vec2& tile) const;
    void addAnchor(std::int32_t region, const glm::vec2& tile, float quantile, SpacingGrid& spacing);
    void sleepPass(double now, const std::vector<glm::vec2>& playerTiles, const HerdPosition& herdPosition,
                   const HoldAwake& holdAwake, Plan& plan);
    void regionPass(double now, const std::vector<glm::vec2>& playerTiles, Plan& plan);
    void forgetIfIdle(Region& region, double now);

    Params m_params;
    TileTest m_tileTest;
    std::int32_t m_regionsX = 1;
    std::int32_t m_regionsY = 1;
    std::vector<Region> m_regions;
    std::vector<Anchor> m_anchors;
};
