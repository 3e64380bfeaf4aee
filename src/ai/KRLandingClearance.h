// The landing keep-out field of a map: per tile, the distance in whole tiles to the nearest
// landing (where hunters arrive), so that dangerous creatures can keep away from landings, routes
// can be held off them and a creature near one can find a point to retreat to. A map crowded with
// landings (more than half its tiles inside the keep-out radius) switches the field off.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

class KRLandingClearance {
public:
    // In tiles: a creature closer than the retreat radius retreats; a retreat point lies at least
    // the keep-out radius from every landing; retreat points are sought at the search distance.
    struct Radii {
        float retreat = 0.0f;
        float keepOut = 0.0f;
        float search = 0.0f;
    };
    // Accepts or refuses a candidate retreat point (in tiles).
    using AcceptPoint = std::function<bool(const glm::vec2& tile)>;

    static constexpr std::uint8_t kBeyondReach = 255;

    KRLandingClearance(int width, int height, std::vector<glm::vec2> landings, const Radii& radii);

    // The distance to the nearest landing at the tile holding (x, z); 255 when not ready or
    // outside the grid.
    float tilesToNearest(float x, float z) const;
    // The least landing distance a route from (x, z) may go down to; 0 when not ready.
    float routeFloor(float x, float z) const;
    // A retreat point away from the nearest landing, fanning further round with each attempt.
    std::optional<glm::vec2> retreatPoint(const glm::vec2& from, const AcceptPoint& accept, int attempt) const;

    std::size_t landingCount() const { return m_landings.size(); }
    float keepOutRadius() const { return m_radii.keepOut; }
    float retreatRadius() const { return m_radii.retreat; }
    float coveredFraction() const { return m_coveredFraction; }
    bool isReady() const { return m_ready; }

private:
    void build();
    bool acceptable(const glm::vec2& candidate, const AcceptPoint& accept) const;

    int m_width = 0, m_height = 0;
    std::vector<glm::vec2> m_landings;
    Radii m_radii;
    std::vector<std::uint8_t> m_distance;   // row by row (z major)
    float m_coveredFraction = 0.0f;
    bool m_ready = false;
};
