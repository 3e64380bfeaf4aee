#include "ai/KRRayCapsule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace {

constexpr float kDegenerate = 1e-8f;

} // namespace

KRRayCapsule::Hit KRRayCapsule::intersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                          const glm::vec3& a, const glm::vec3& b, float radius)
{
    if (startsInside(origin, a, b, radius)) {
        return {true, 0.0f, origin};
    }
    float best = std::numeric_limits<float>::infinity();
    cylinderEntry(origin, direction, maxDistance, a, b, radius, best);
    sphereEntry(origin, direction, maxDistance, a, radius, best);
    sphereEntry(origin, direction, maxDistance, b, radius, best);
    if (best == std::numeric_limits<float>::infinity()) {
        return {};
    }
    return {true, best, origin + best * direction};
}

bool KRRayCapsule::startsInside(const glm::vec3& origin, const glm::vec3& a, const glm::vec3& b, float radius)
{
    const glm::vec3 axis = b - a;
    const float lengthSquared = glm::dot(axis, axis);
    float t = 0.0f;
    if (lengthSquared > kDegenerate) {
        t = std::clamp(glm::dot(origin - a, axis) / lengthSquared, 0.0f, 1.0f);
    }
    const glm::vec3 offset = origin - (a + t * axis);
    return glm::dot(offset, offset) <= radius * radius;
}

void KRRayCapsule::cylinderEntry(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                 const glm::vec3& a, const glm::vec3& b, float radius, float& best)
{
    const glm::vec3 axis = b - a;
    const float lengthSquared = glm::dot(axis, axis);
    if (lengthSquared <= kDegenerate) {
        return;
    }
    const float length = std::sqrt(lengthSquared);
    const glm::vec3 unitAxis = axis / length;
    const glm::vec3 across = direction - glm::dot(direction, unitAxis) * unitAxis;
    const float qa = glm::dot(across, across);
    if (qa <= kDegenerate) {
        return;
    }
    const glm::vec3 rel = origin - a;
    const glm::vec3 relAcross = rel - glm::dot(rel, unitAxis) * unitAxis;
    const float qb = 2.0f * glm::dot(across, relAcross);
    const float qc = glm::dot(relAcross, relAcross) - radius * radius;
    const float discriminant = qb * qb - 4.0f * qa * qc;
    if (discriminant < 0.0f) {
        return;
    }
    const float root = std::sqrt(discriminant);
    for (float t : {(-qb - root) / (2.0f * qa), (-qb + root) / (2.0f * qa)}) {
        const float along = glm::dot(origin + t * direction - a, unitAxis);
        if (t >= 0.0f && t <= maxDistance && along >= 0.0f && along <= length) {
            best = std::min(best, t);
            return;
        }
    }
}

void KRRayCapsule::sphereEntry(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                               const glm::vec3& centre, float radius, float& best)
{
    const glm::vec3 toCentre = centre - origin;
    const float projection = glm::dot(toCentre, direction);
    const float missSquared = glm::dot(toCentre, toCentre) - projection * projection;
    const float radiusSquared = radius * radius;
    if (missSquared > radiusSquared) {
        return;
    }
    const float t = projection - std::sqrt(radiusSquared - missSquared);
    if (t >= 0.0f && t <= maxDistance && t < best) {
        best = t;
    }
}
