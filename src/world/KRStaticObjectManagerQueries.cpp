// Box queries over the world boxes of colliding static objects, answered without the physics
// world: the highest box over a ground point, rays, and upright capsules.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "world/KRStaticObjectManager.h"

namespace {

constexpr float kShortestQueryRay = 0.0001f;
constexpr int kRaycastLogInterval = 60;

int raycastDebugCounter = 0;

float signOrMinusOne(float v)
{
    return v > 0.0f ? 1.0f : -1.0f;
}

float signOrPlusOne(float v)
{
    return v >= 0.0f ? 1.0f : -1.0f;
}

// The axis normal of the box face nearest to a point on the box: x before y before z on ties.
glm::vec3 faceNormalAt(const glm::vec3& point, const WorldAABB& box)
{
    const glm::vec3 l = (point - (box.min + box.max) * 0.5f) / ((box.max - box.min) * 0.5f);
    const float m = std::max({std::fabs(l.x), std::fabs(l.y), std::fabs(l.z)});
    if (std::fabs(l.x) == m) return {signOrMinusOne(l.x), 0.0f, 0.0f};
    if (std::fabs(l.y) == m) return {0.0f, signOrMinusOne(l.y), 0.0f};
    return {0.0f, 0.0f, signOrMinusOne(l.z)};
}

WorldAABB capsuleBox(const glm::vec3& p, float r, float h)
{
    return {{p.x - r, p.y, p.z - r}, {p.x + r, p.y + h, p.z + r}};
}

} // namespace

void KRStaticObjectManager::rebuildBoundsGrid() const
{
    m_boundsGrid.clear();
    forEachColliding([&](const StaticObjectInstance& instance, std::size_t, std::size_t) {
        const WorldAABB& b = instance.worldBounds;
        m_boundsGrid.add({b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z});
    });
    m_boundsGridDirty = false;
}

bool KRStaticObjectManager::getObjectBoundsAt(float x, float z, WorldAABB& out) const
{
    if (m_boundsGridDirty) rebuildBoundsGrid();
    const std::optional<KRBoundsGrid::Box> highest = m_boundsGrid.highestAt(x, z);
    if (!highest) return false;
    out = {{highest->minX, highest->minY, highest->minZ}, {highest->maxX, highest->maxY, highest->maxZ}};
    return true;
}

float KRStaticObjectManager::rayAABBIntersect(const glm::vec3& origin, const glm::vec3& direction, const WorldAABB& box)
{
    float tNear = -std::numeric_limits<float>::infinity(), tFar = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float t1 = (box.min[axis] - origin[axis]) / direction[axis];
        const float t2 = (box.max[axis] - origin[axis]) / direction[axis];
        tNear = std::max(tNear, std::min(t1, t2));
        tFar = std::min(tFar, std::max(t1, t2));
    }
    if (std::max(tNear, 0.0f) > tFar) return -1.0f;
    return tNear >= 0.0f ? tNear : tFar;
}

bool KRStaticObjectManager::aabbIntersectsAABB(const WorldAABB& a, const WorldAABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(a.min[axis] <= b.max[axis] && a.max[axis] >= b.min[axis])) return false;
    return true;
}

StaticRaycastHit KRStaticObjectManager::raycast(const glm::vec3& from, const glm::vec3& to, float maxDistance,
                                                bool onlyShotBlockers) const
{
    StaticRaycastHit result;
    const glm::vec3 v = to - from;
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length < kShortestQueryRay) return result;
    std::size_t shotBlockers = 0;
    forEachColliding([&](const StaticObjectInstance& instance, std::size_t, std::size_t) {
        if (instance.config.blocksShots) ++shotBlockers;
    });
    if (raycastDebugCounter++ % kRaycastLogInterval == 0 && shotBlockers > 0)
        std::cout << "[StaticObjectManager] Raycast: " << shotBlockers << " shot-blocking objects, ray length=" << length
                  << "\n";
    const float limit = maxDistance > 0.0f && maxDistance < length ? maxDistance : length;
    const glm::vec3 dir = v / length;
    forEachColliding([&](const StaticObjectInstance& instance, std::size_t i, std::size_t j) {
        if (onlyShotBlockers && !instance.config.blocksShots) return;
        const float t = rayAABBIntersect(from, dir, instance.worldBounds);
        if (!(t >= 0.0f && t <= limit && t < result.distance)) return;
        result.hit = true;
        result.distance = t;
        result.point = from + dir * t;
        result.material = instance.config.material;
        result.object = &instance.config;
        result.entryIndex = static_cast<std::int32_t>(i);
        result.instanceIndex = static_cast<std::int32_t>(j);
        std::cout << "[StaticObjectManager] HIT! dist=" << t << " material=" << result.material << " hitPoint=("
                  << result.point.x << "," << result.point.y << "," << result.point.z << ")\n";
        result.normal = faceNormalAt(result.point, instance.worldBounds);
    });
    return result;
}

bool KRStaticObjectManager::checkCapsuleCollision(const glm::vec3& bottom, float radius, float height,
                                                  bool onlyMovementBlockers) const
{
    const WorldAABB capsule = capsuleBox(bottom, radius, height);
    bool found = false;
    forEachColliding([&](const StaticObjectInstance& instance, std::size_t, std::size_t) {
        if (found || (onlyMovementBlockers && !instance.config.blocksMovement)) return;
        found = aabbIntersectsAABB(capsule, instance.worldBounds);
    });
    return found;
}

glm::vec3 KRStaticObjectManager::getCapsulePushOut(const glm::vec3& bottom, float radius, float height,
                                                   bool onlyMovementBlockers) const
{
    const WorldAABB capsule = capsuleBox(bottom, radius, height);
    glm::vec3 push{0.0f};
    forEachColliding([&](const StaticObjectInstance& instance, std::size_t, std::size_t) {
        if ((onlyMovementBlockers && !instance.config.blocksMovement) ||
            !aabbIntersectsAABB(capsule, instance.worldBounds))
            return;
        const WorldAABB& box = instance.worldBounds;
        const glm::vec3 c = (box.min + box.max) * 0.5f, e = (box.max - box.min) * 0.5f;
        const float ox = radius + e.x - std::fabs(bottom.x - c.x);
        const float oz = radius + e.z - std::fabs(bottom.z - c.z);
        if (ox < oz) push.x += ox * signOrPlusOne(bottom.x - c.x);
        else push.z += oz * signOrPlusOne(bottom.z - c.z);
    });
    return push;
}
