// Stands in for a building's ground plan: floors are rectangles at given heights, and every
// question asked is recorded (from any thread). Bodies are blocked inside the rectangles marked
// as walls; the next waypoint is always the goal itself.
#pragma once
#include "world/KRStructureFootprint.h"

#include <mutex>
#include <string>
#include <vector>

namespace krtest {

class ScriptedStructureFootprint final : public KRStructureFootprint {
public:
    // A rectangle of the ground plane, min and max corners included.
    struct Area {
        glm::vec2 min, max;
        bool contains(const glm::vec2& point) const;
    };

    // A floor at that height over the area; the first floor that holds a point answers for it.
    ScriptedStructureFootprint& floor(const Area& area, float height);
    // Walls over the area: a body whose centre is inside is blocked.
    ScriptedStructureFootprint& wall(const Area& area);

    std::optional<float> floorAt(const glm::vec2& point) const override;
    bool bodyBlocked(const glm::vec2& point, float radius, float feetHeight, float bodyHeight) const override;
    std::optional<glm::vec2> nextWaypoint(const glm::vec2& from, const glm::vec2& to, float radius,
                                          float height) const override;

    // The questions asked, in order: "floorAt", "bodyBlocked" or "nextWaypoint".
    std::vector<std::string> calls() const;

private:
    void record(const char* call) const;

    std::vector<std::pair<Area, float>> m_floors;
    std::vector<Area> m_walls;
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_calls;
};

} // namespace krtest
