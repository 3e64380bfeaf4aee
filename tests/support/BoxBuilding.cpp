#include "support/BoxBuilding.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace krtest {

BoxBuilding::BoxBuilding(const Shape& shape) : m_shape(shape)
{
    const float t = shape.wallThickness;
    const float middle = (shape.min.x + shape.max.x) / 2.0f;
    const float halfDoor = shape.doorWidth / 2.0f;
    m_walls = {{
        {{shape.min.x, shape.max.y - t}, {shape.max.x, shape.max.y}},         // +z
        {{shape.min.x, shape.min.y}, {shape.min.x + t, shape.max.y}},         // -x
        {{shape.max.x - t, shape.min.y}, {shape.max.x, shape.max.y}},         // +x
        {{shape.min.x, shape.min.y}, {middle - halfDoor, shape.min.y + t}},   // -z, left of the door
        {{middle + halfDoor, shape.min.y}, {shape.max.x, shape.min.y + t}},   // -z, right of the door
    }};
}

bool BoxBuilding::inside(const glm::vec2& point) const
{
    return point.x >= m_shape.min.x && point.x <= m_shape.max.x && point.y >= m_shape.min.y && point.y <= m_shape.max.y;
}

std::optional<float> BoxBuilding::floorAt(const glm::vec2& point) const
{
    if (!inside(point)) return std::nullopt;
    return m_shape.floorHeight;
}

bool BoxBuilding::bodyBlocked(const glm::vec2& point, float radius, float feetHeight, float bodyHeight) const
{
    const float top = m_shape.floorHeight + m_shape.wallHeight;
    if (bodyHeight > 0.0f && (feetHeight >= top || feetHeight + bodyHeight <= m_shape.floorHeight)) return false;
    return std::any_of(m_walls.begin(), m_walls.end(), [&](const Slab& wall) {
        if (wall.max.x <= wall.min.x) return false;
        const float dx = std::max({wall.min.x - point.x, 0.0f, point.x - wall.max.x});
        const float dz = std::max({wall.min.y - point.y, 0.0f, point.y - wall.max.y});
        return dx * dx + dz * dz < radius * radius || (dx == 0.0f && dz == 0.0f);
    });
}

std::optional<glm::vec2> BoxBuilding::nextWaypoint(const glm::vec2& from, const glm::vec2& to, float, float) const
{
    if (wallsCrossed(from, to) == 0) return to;
    if (m_shape.doorWidth <= 0.0f) return std::nullopt;
    const float middle = (m_shape.min.x + m_shape.max.x) / 2.0f;
    const float step = m_shape.wallThickness * 2.0f;
    const glm::vec2 door = inside(from) ? glm::vec2(middle, m_shape.min.y + step) : glm::vec2(middle, m_shape.min.y - step);
    if (std::hypot(from.x - door.x, from.y - door.y) < 0.5f) {
        return inside(from) ? glm::vec2(middle, m_shape.min.y - step) : glm::vec2(middle, m_shape.min.y + step);
    }
    return door;
}

bool BoxBuilding::blocksSight(const glm::vec3& from, const glm::vec3& to) const
{
    const float top = m_shape.floorHeight + m_shape.wallHeight;
    if (from.y >= top && to.y >= top) return false;
    return wallsBetween(from, to) > 0;
}

int BoxBuilding::wallsBetween(const glm::vec3& from, const glm::vec3& to) const
{
    return wallsCrossed({from.x, from.z}, {to.x, to.z});
}

int BoxBuilding::wallsCrossed(const glm::vec2& from, const glm::vec2& to) const
{
    int crossed = 0;
    for (const Slab& wall : m_walls) crossed += segmentCrosses(wall, from, to) ? 1 : 0;
    return crossed;
}

// The slab test of a segment against a wall's box on the ground plane.
bool BoxBuilding::segmentCrosses(const Slab& wall, const glm::vec2& from, const glm::vec2& to) const
{
    if (wall.max.x <= wall.min.x) return false;
    float enter = 0.0f;
    float leave = 1.0f;
    const glm::vec2 span = to - from;
    for (int axis = 0; axis < 2; ++axis) {
        if (std::fabs(span[axis]) < 1e-6f) {
            if (from[axis] < wall.min[axis] || from[axis] > wall.max[axis]) return false;
            continue;
        }
        float near = (wall.min[axis] - from[axis]) / span[axis];
        float far = (wall.max[axis] - from[axis]) / span[axis];
        if (near > far) std::swap(near, far);
        enter = std::max(enter, near);
        leave = std::min(leave, far);
        if (enter > leave) return false;
    }
    return true;
}

} // namespace krtest
