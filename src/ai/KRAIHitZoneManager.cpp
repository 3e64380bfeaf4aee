#include "ai/KRAIHitZoneManager.h"

#include "ai/KRRayCapsule.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

namespace {

constexpr float kShortestRay = 0.001f;
constexpr float kThinnestBounds = 0.0001f;
constexpr float kParallel = 1e-8f;

// The scaling line is written once per process by whichever creature's AI worker comes first.
std::atomic<bool> s_scalingLogged{false};

// The model-to-world turn about the vertical axis.
glm::vec3 turnByHeading(const glm::vec3& p, float sinHeading, float cosHeading)
{
    return {p.x * cosHeading + p.z * sinHeading, p.y, -p.x * sinHeading + p.z * cosHeading};
}

} // namespace

void KRAIHitZoneManager::setupHitZones(const std::string& /*modelName*/, float scale, const MeshAabb* /*modelBounds*/,
                                       float hitRadius, float hitHeight, float hitCenterY)
{
    m_scale = scale;
    AIHitZone body;
    body.name = "body";
    body.kind = 3;
    body.shape = AIHitZone::Capsule;
    body.localStart = {0.0f, hitCenterY - 0.4f * hitHeight, 0.0f};
    body.localEnd = {0.0f, hitCenterY + 0.4f * hitHeight, 0.0f};
    body.modelRadius = hitRadius;
    m_zones.assign(1, body);
}

void KRAIHitZoneManager::updateHitZones(const glm::vec3& position, float headingRadians, const glm::vec3& scale,
                                        bool fit, float targetRadius, float targetCenterY,
                                        const MeshAabb* animationBounds, float tiltRadians)
{
    float radiusFactor = 1.0f;
    float heightShift = 0.0f;
    if (fit && targetRadius > 0.0f && !m_zones.empty() && m_zones.front().modelRadius > 0.0f) {
        const AIHitZone& first = m_zones.front();
        radiusFactor = targetRadius / first.modelRadius;
        heightShift = targetCenterY - (first.localStart.y + first.localEnd.y) / 2.0f;
    }
    updateWorldBox(position, headingRadians, scale, animationBounds, tiltRadians);

    const float s = std::sin(headingRadians), c = std::cos(headingRadians);
    const auto toWorld = [&](const glm::vec3& local) {
        return position + turnByHeading({local.x * scale.x, (local.y + heightShift) * scale.y, local.z * scale.z}, s, c);
    };
    for (AIHitZone& zone : m_zones) {
        zone.worldStart = toWorld(zone.localStart);
        zone.worldEnd = toWorld(zone.localEnd);
        zone.worldRadius = radiusFactor * zone.modelRadius * scale.x;
    }
    if (!m_zones.empty() && !s_scalingLogged.exchange(true)) {
        const AIHitZone& first = m_zones.front();
        std::cout << "🔵 Hit zone scaling: modelRadius=" << first.modelRadius << " scale=" << scale.x
                  << " worldRadius=" << first.worldRadius << '\n';
    }
}

void KRAIHitZoneManager::updateWorldBox(const glm::vec3& position, float heading, const glm::vec3& scale,
                                        const MeshAabb* animationBounds, float tilt)
{
    m_hasBox = false;
    if (animationBounds == nullptr) {
        return;
    }
    const glm::vec3 extent = animationBounds->max - animationBounds->min;
    if (!(extent.x > kThinnestBounds && extent.y > kThinnestBounds && extent.z > kThinnestBounds)) {
        return;
    }
    const float s = std::sin(heading), c = std::cos(heading);
    glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    float farthestCorner = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 local{(corner & 1) ? animationBounds->max.x : animationBounds->min.x,
                              (corner & 2) ? animationBounds->max.y : animationBounds->min.y,
                              (corner & 4) ? animationBounds->max.z : animationBounds->min.z};
        const glm::vec3 scaled = local * scale;
        farthestCorner = std::max(farthestCorner, glm::length(scaled));
        const glm::vec3 turned = turnByHeading(scaled, s, c);
        low = glm::min(low, turned);
        high = glm::max(high, turned);
    }
    if (tilt > kThinnestBounds) {
        const float widen = 2.0f * farthestCorner * std::sin(std::min(tilt, std::numbers::pi_v<float>) / 2.0f);
        low -= glm::vec3(widen);
        high += glm::vec3(widen);
    }
    m_boxMin = low + position;
    m_boxMax = high + position;
    m_hasBox = true;
}

HitZoneRaycastResult KRAIHitZoneManager::raycast(const glm::vec3& from, const glm::vec3& to) const
{
    const glm::vec3 delta = to - from;
    const float length = glm::length(delta);
    if (!(length >= kShortestRay)) {
        return {};
    }
    const glm::vec3 direction = delta / length;
    return m_hasBox ? boxHit(from, direction, length) : nearestZoneHit(from, direction, length);
}

HitZoneRaycastResult KRAIHitZoneManager::boxHit(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance) const
{
    HitZoneRaycastResult result;
    if (rayAABBIntersect(origin, direction, maxDistance, result.distance, result.point)) {
        result.hit = true;
        result.zoneIndex = 0;
        result.zoneName = "body";
    }
    return result;
}

HitZoneRaycastResult KRAIHitZoneManager::nearestZoneHit(const glm::vec3& origin, const glm::vec3& direction,
                                                        float maxDistance) const
{
    HitZoneRaycastResult result;
    for (std::size_t index = 0; index < m_zones.size(); ++index) {
        const AIHitZone& zone = m_zones[index];
        if (zone.shape != AIHitZone::Sphere && zone.shape != AIHitZone::Capsule) {
            continue;
        }
        const glm::vec3 end = zone.shape == AIHitZone::Sphere ? zone.worldStart : zone.worldEnd;
        const KRRayCapsule::Hit hit =
            KRRayCapsule::intersect(origin, direction, maxDistance, zone.worldStart, end, zone.worldRadius);
        if (!hit.hit || (result.hit && hit.distance >= result.distance)) {
            continue;
        }
        result.hit = true;
        result.point = hit.point;
        result.distance = hit.distance;
        result.zoneIndex = static_cast<std::int32_t>(index);
        result.zoneName = zone.name;
        result.zoneKind = zone.kind;
        result.zoneFactor = zone.factor;
        result.zoneFlags = zone.flags;
        const glm::vec3 outward = hit.point - (zone.worldStart + end) / 2.0f;
        const float outwardLength = glm::length(outward);
        result.normal = outwardLength > 0.0f ? outward / outwardLength : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    return result;
}

bool KRAIHitZoneManager::rayAABBIntersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                          float& outDistance, glm::vec3& outPoint) const
{
    float entry = 0.0f, exit = maxDistance;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(direction[axis]) < kParallel) {
            if (origin[axis] < m_boxMin[axis] || origin[axis] > m_boxMax[axis]) {
                return false;
            }
            continue;
        }
        float near = (m_boxMin[axis] - origin[axis]) / direction[axis];
        float far = (m_boxMax[axis] - origin[axis]) / direction[axis];
        if (near > far) {
            std::swap(near, far);
        }
        entry = std::max(entry, near);
        exit = std::min(exit, far);
        if (entry > exit) {
            return false;
        }
    }
    outDistance = entry;
    outPoint = origin + entry * direction;
    return true;
}

bool KRAIHitZoneManager::raySphereIntersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                            const glm::vec3& centre, float radius, float& outDistance,
                                            glm::vec3& outPoint)
{
    return rayCapsuleIntersect(origin, direction, maxDistance, centre, centre, radius, outDistance, outPoint);
}

bool KRAIHitZoneManager::rayCapsuleIntersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                             const glm::vec3& a, const glm::vec3& b, float radius, float& outDistance,
                                             glm::vec3& outPoint)
{
    const KRRayCapsule::Hit hit = KRRayCapsule::intersect(origin, direction, maxDistance, a, b, radius);
    if (hit.hit) {
        outDistance = hit.distance;
        outPoint = hit.point;
    }
    return hit.hit;
}
