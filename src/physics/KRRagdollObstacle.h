// A prop a ragdoll collides with: its triangle mesh in world space, keyed so that ragdolls
// sharing a prop share its body in the ragdoll world.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

struct KRRagdollObstacle {
    std::uint64_t key = 0;                 // the same prop gives the same key
    std::vector<glm::vec3> corners;        // three per triangle, world units
};
