// The ray test shared by sphere and capsule hit zones: a sphere is a capsule whose two ends meet.
#pragma once
#include <glm/vec3.hpp>

class KRRayCapsule {
public:
    struct Hit {
        bool hit = false;
        float distance = 0.0f;
        glm::vec3 point{0.0f};
    };

    // The nearest point within maxDistance along a unit direction where the ray meets the capsule
    // around segment a-b; a ray starting inside (or exactly on) the capsule hits at distance 0.
    static Hit intersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, const glm::vec3& a,
                         const glm::vec3& b, float radius);

private:
    static bool startsInside(const glm::vec3& origin, const glm::vec3& a, const glm::vec3& b, float radius);
    static void cylinderEntry(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                              const glm::vec3& a, const glm::vec3& b, float radius, float& best);
    static void sphereEntry(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                            const glm::vec3& centre, float radius, float& best);
};
