// The ground plan of a building on the map (a tower, a camp, a cave): where its floors are,
// where its walls stand and how to walk through it. Creatures and computer hunters ask it from
// their own threads; an implementation answers without changing itself.
#pragma once
#include <optional>

#include <glm/vec2.hpp>

class KRStructureFootprint {
public:
    virtual ~KRStructureFootprint() = default;
    // The floor height under the ground point (x, z); none outside the building.
    virtual std::optional<float> floorAt(const glm::vec2& point) const = 0;
    // Whether an upright round body of that radius and height, its feet at feetHeight, would cut
    // through the building's walls.
    virtual bool bodyBlocked(const glm::vec2& point, float radius, float feetHeight, float bodyHeight) const = 0;
    // The next point to walk to from `from` on the way to `to` for a body of that radius and
    // height; none when there is no way.
    virtual std::optional<glm::vec2> nextWaypoint(const glm::vec2& from, const glm::vec2& to, float radius,
                                                  float height) const = 0;
};
