// Dust raised where ragdoll parts slide on the ground. This build raises none; the world
// effects derive from it.
#pragma once
#include "physics/KRHunterRagdoll.h"

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

class KRRagdollScuffDust {
public:
    virtual ~KRRagdollScuffDust();
    // The scuffs of the body under key at the time now, seen from the viewer.
    virtual void onScuffs(std::uint64_t key, const std::vector<KRHunterRagdoll::Scuff>& scuffs, double now,
                          const glm::vec3& viewer);
    // The body under key went away.
    virtual void forget(std::uint64_t key);
};
