// The hit zones of one creature body: spheres and capsules that follow the body, with an optional
// world box around the whole animated model. Built once, moved every frame from the creature's
// position, heading, scale and animation bounds, and asked for the nearest zone a ray strikes.
#pragma once
#include "world/core/KRAIRenderBackend.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

struct AIHitZone {
    enum Shape : std::int32_t { Sphere = 0, Capsule = 1 };

    std::string name;
    std::int32_t kind = 3;
    std::int32_t shape = Capsule;     // other shapes are skipped by ray casts
    glm::vec3 localStart{0.0f};       // model frame, before scaling
    glm::vec3 localEnd{0.0f};
    float modelRadius = 0.0f;
    float factor = 1.0f;
    std::array<std::uint8_t, 2> flags{0, 0};
    glm::vec3 worldStart{0.0f};       // after the last update
    glm::vec3 worldEnd{0.0f};
    float worldRadius = 0.0f;
};

struct HitZoneRaycastResult {
    bool hit = false;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    std::int32_t zoneIndex = -1;
    std::string zoneName;
    std::int32_t zoneKind = 3;
    float zoneFactor = 1.0f;
    std::array<std::uint8_t, 2> zoneFlags{0, 0};
};

class KRAIHitZoneManager {
public:
    // One capsule zone "body" around the creature's hit centre; the model name and bounds are
    // accepted for callers that pass them but do not shape the zone.
    void setupHitZones(const std::string& modelName, float scale, const MeshAabb* modelBounds, float hitRadius,
                       float hitHeight, float hitCenterY);
    // Moves the zones to the body. With fit set and a positive target radius the zones are resized
    // to that radius and shifted to the target centre height. Animation bounds thicker than a hair
    // on every axis give the world box, widened for a tilted body.
    void updateHitZones(const glm::vec3& position, float headingRadians, const glm::vec3& scale, bool fit,
                        float targetRadius, float targetCenterY, const MeshAabb* animationBounds, float tiltRadians);
    // The nearest zone between two points; with a world box only the box is tested.
    HitZoneRaycastResult raycast(const glm::vec3& from, const glm::vec3& to) const;

    bool rayAABBIntersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, float& outDistance,
                          glm::vec3& outPoint) const;
    static bool raySphereIntersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                   const glm::vec3& centre, float radius, float& outDistance, glm::vec3& outPoint);
    static bool rayCapsuleIntersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    const glm::vec3& a, const glm::vec3& b, float radius, float& outDistance,
                                    glm::vec3& outPoint);

    const std::vector<AIHitZone>& zones() const { return m_zones; }
    float scale() const { return m_scale; }
    bool hasBox() const { return m_hasBox; }
    const glm::vec3& boxMin() const { return m_boxMin; }
    const glm::vec3& boxMax() const { return m_boxMax; }

private:
    void updateWorldBox(const glm::vec3& position, float heading, const glm::vec3& scale,
                        const MeshAabb* animationBounds, float tilt);
    HitZoneRaycastResult boxHit(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const;
    HitZoneRaycastResult nearestZoneHit(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const;

    std::vector<AIHitZone> m_zones;
    float m_scale = 1.0f;
    glm::vec3 m_boxMin{0.0f};
    glm::vec3 m_boxMax{0.0f};
    bool m_hasBox = false;
};
