// Stands in for a building on the map: a box of four walls of a given thickness and height round
// one floor, with an optional door gap in its -z wall. It answers the ground plan's questions
// (floors, bodies cut by walls, the way in or out through the door) and the senses' (walls between
// two points). Built once by a test, then only read, from any thread.
#pragma once
#include "world/KRSenseOcclusion.h"
#include "world/KRStructureFootprint.h"

#include <array>

#include <glm/vec2.hpp>

namespace krtest {

class BoxBuilding final : public KRStructureFootprint, public KRSenseOcclusion {
public:
    struct Shape {
        glm::vec2 min{0.0f}, max{0.0f};   // outer corners on the ground plane
        float floorHeight = 0.0f;
        float wallHeight = 32.0f;        // above the floor
        float wallThickness = 2.0f;
        float doorWidth = 0.0f;          // 0: no door; else centred in the -z wall
    };

    explicit BoxBuilding(const Shape& shape);

    std::optional<float> floorAt(const glm::vec2& point) const override;
    bool bodyBlocked(const glm::vec2& point, float radius, float feetHeight, float bodyHeight) const override;
    // The goal when the straight way is free, else the point just outside or inside the door on
    // the side of from (the goal once there); none without a door.
    std::optional<glm::vec2> nextWaypoint(const glm::vec2& from, const glm::vec2& to, float radius,
                                          float height) const override;

    bool blocksSight(const glm::vec3& from, const glm::vec3& to) const override;
    int wallsBetween(const glm::vec3& from, const glm::vec3& to) const override;

private:
    struct Slab {
        glm::vec2 min, max;
    };
    bool segmentCrosses(const Slab& wall, const glm::vec2& from, const glm::vec2& to) const;
    int wallsCrossed(const glm::vec2& from, const glm::vec2& to) const;
    bool inside(const glm::vec2& point) const;

    Shape m_shape;
    std::array<Slab, 5> m_walls{};   // the -z wall is two slabs either side of the door
};

} // namespace krtest
