#include "platform/shell/KRDebugVisualization.h"

#include "platform/KRClock.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

std::vector<ImpactEvent> recentImpacts;
std::vector<VisualImpactMarker> visualImpactMarkers;
std::vector<DebugSphere> debugSpheres;
std::vector<TrophySlotDebug> trophySlotDebugInfo;
std::vector<FootContactDebugMarker> footContactLive;
std::vector<FootContactDebugMarker> footContactFootfalls;
RaycastDebugInfo lastRaycastHit;
std::vector<glm::mat4> impactMarkerTransforms;

namespace {

void pushImpact(ImpactEvent event)
{
    recentImpacts.insert(recentImpacts.begin(), std::move(event));
    if (recentImpacts.size() > MAX_IMPACT_HISTORY) {
        recentImpacts.resize(MAX_IMPACT_HISTORY);
    }
    visualImpactMarkers.push_back({recentImpacts.front().position, recentImpacts.front().normal,
                                   recentImpacts.front().time, 0.25f});
}

template <typename Record>
void dropOlderThan(std::vector<Record>& records, double now, double lifetime)
{
    std::erase_if(records, [&](const Record& r) { return now - r.time > lifetime; });
}

glm::mat4 turnUpOnto(const glm::vec3& normal)
{
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const float d = glm::dot(glm::normalize(normal), up);
    if (std::fabs(d) > 0.99f) {
        return d >= 0.0f ? glm::mat4(1.0f) : glm::rotate(glm::mat4(1.0f), glm::pi<float>(), glm::vec3(1, 0, 0));
    }
    const float angle = std::acos(std::clamp(d, -1.0f, 1.0f));
    return glm::rotate(glm::mat4(1.0f), angle, glm::normalize(glm::cross(up, normal)));
}

} // namespace

void addImpactEvent(const glm::vec3& position, const glm::vec3& normal, const std::string& surface, float distance,
                    float damage, const std::string& kind)
{
    ImpactEvent event;
    event.position = position;
    event.normal = normal;
    event.surface = surface;
    event.distance = distance;
    event.damage = damage;
    event.kind = kind;
    event.time = krClockSeconds();
    pushImpact(std::move(event));
}

void addFaceIntersectionEvent(const glm::vec3& position, const std::string& surface, float distance,
                              const glm::vec3& normal, const glm::vec3& direction, std::int32_t tileX,
                              std::int32_t tileZ, std::int32_t faceIndex, const std::string& objectName,
                              std::int32_t objectIndex, std::int32_t instanceIndex)
{
    ImpactEvent event{position, surface, distance, 0.0f, krClockSeconds(), "Face Intersection", objectName,
                      objectIndex, instanceIndex, normal, direction, tileX, tileZ, faceIndex};
    pushImpact(std::move(event));
    std::cout << "🎯 Created face intersection marker at [" << position.x << ", " << position.y << ", " << position.z
              << "] - " << surface;
    if (surface == "object") {
        std::cout << " object: " << objectName;
    } else if (surface == "terrain") {
        std::cout << " tile[" << tileX << "," << tileZ << "]";
    }
    std::cout << " face: " << faceIndex << "\n";
}

void addDebugSphere(const glm::vec3& position, float radius, const glm::vec3& color, const std::string& label)
{
    debugSpheres.push_back({position, radius, color, krClockSeconds()});
    std::cout << "🔵 Created debug sphere at [" << position.x << ", " << position.y << ", " << position.z << "] - "
              << label << " (Radius: " << radius << ", Total: " << debugSpheres.size() << ")\n";
}

void updateRaycastDebug(const std::string& surface, const std::string& zone, std::int32_t faceIndex,
                        const glm::vec3& point, const glm::vec3& normal, float distance, float damageMultiplier,
                        bool critical, bool mortal, std::uint32_t faceFlags)
{
    RaycastDebugInfo& hit = lastRaycastHit;
    hit.valid = true;
    hit.surface = surface;
    hit.zone = zone;
    hit.faceIndex = faceIndex;
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    hit.damageMultiplier = damageMultiplier;
    hit.critical = critical;
    hit.mortal = mortal;
    hit.faceFlags = faceFlags;
    hit.time = krClockSeconds();
}

void setRaycastRayInfo(const glm::vec3& rayOrigin, const glm::vec3& rayDirection, float rayLength,
                       const glm::vec3& targetPosition)
{
    lastRaycastHit.rayOrigin = rayOrigin;
    lastRaycastHit.rayDirection = rayDirection;
    lastRaycastHit.rayLength = rayLength;
    lastRaycastHit.targetPosition = targetPosition;
}

void beginFootContactDebugFrame() { footContactLive.clear(); }

void addFootContactMarker(const glm::vec3& position, float size, float intensity, float contact, bool footfall,
                          double time)
{
    const FootContactDebugMarker marker{position, size, intensity, contact, time};
    if (footfall) {
        if (footContactFootfalls.size() >= MAX_FOOT_CONTACT_MARKERS) {
            footContactFootfalls.erase(footContactFootfalls.begin());
        }
        footContactFootfalls.push_back(marker);
    } else if (footContactLive.size() < MAX_FOOT_CONTACT_MARKERS) {
        footContactLive.push_back(marker);
    }
}

void updateFootContactDebug(double now) { dropOlderThan(footContactFootfalls, now, FOOT_CONTACT_FOOTFALL_LIFETIME); }

void updateImpactMarkers(double now)
{
    dropOlderThan(visualImpactMarkers, now, IMPACT_MARKER_LIFETIME);
    impactMarkerTransforms.clear();
    for (const VisualImpactMarker& marker : visualImpactMarkers) {
        impactMarkerTransforms.push_back(impactMarkerTransform(marker, now));
    }
}

void updateTraceLines(double now)
{
    const std::size_t before = debugSpheres.size();
    dropOlderThan(debugSpheres, now, DEBUG_SPHERE_LIFETIME);
    if (debugSpheres.size() != before) {
        std::cout << "🗑️ Cleaned up debug spheres: " << before << " -> " << debugSpheres.size() << "\n";
    }
}

glm::mat4 impactMarkerTransform(const VisualImpactMarker& marker, double now)
{
    const double age = now - marker.time;
    const float scale = marker.scale * static_cast<float>(std::min(2.0 * age, 1.0));
    const glm::mat4 placed = glm::translate(glm::mat4(1.0f), marker.position + 0.1f * marker.normal);
    return placed * turnUpOnto(marker.normal) * glm::scale(glm::mat4(1.0f), glm::vec3(scale));
}

glm::vec3 footContactColor(float intensity)
{
    const float t = std::clamp((intensity - 0.3f) / 0.35f, 0.0f, 1.0f);
    if (t < 0.5f) {
        const float s = 2.0f * t;
        return {0.2f + 0.8f * s, 0.9f, 0.9f - 0.7f * s};
    }
    const float s = 2.0f * (t - 0.5f);
    return {1.0f, 0.9f - 0.7f * s, 0.2f - 0.1f * s};
}

void clearDebugVisualizationStores()
{
    recentImpacts.clear();
    visualImpactMarkers.clear();
    debugSpheres.clear();
    trophySlotDebugInfo.clear();
    footContactLive.clear();
    footContactFootfalls.clear();
}
