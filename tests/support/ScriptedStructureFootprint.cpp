#include "support/ScriptedStructureFootprint.h"

#include <algorithm>

namespace krtest {

bool ScriptedStructureFootprint::Area::contains(const glm::vec2& point) const
{
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
}

ScriptedStructureFootprint& ScriptedStructureFootprint::floor(const Area& area, float height)
{
    m_floors.emplace_back(area, height);
    return *this;
}

ScriptedStructureFootprint& ScriptedStructureFootprint::wall(const Area& area)
{
    m_walls.push_back(area);
    return *this;
}

std::optional<float> ScriptedStructureFootprint::floorAt(const glm::vec2& point) const
{
    record("floorAt");
    for (const auto& [area, height] : m_floors) {
        if (area.contains(point)) {
            return height;
        }
    }
    return std::nullopt;
}

bool ScriptedStructureFootprint::bodyBlocked(const glm::vec2& point, float, float, float) const
{
    record("bodyBlocked");
    return std::any_of(m_walls.begin(), m_walls.end(), [&](const Area& wall) { return wall.contains(point); });
}

std::optional<glm::vec2> ScriptedStructureFootprint::nextWaypoint(const glm::vec2&, const glm::vec2& to, float,
                                                                  float) const
{
    record("nextWaypoint");
    return to;
}

std::vector<std::string> ScriptedStructureFootprint::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void ScriptedStructureFootprint::record(const char* call) const
{
    std::lock_guard lock(m_mutex);
    m_calls.emplace_back(call);
}

} // namespace krtest
