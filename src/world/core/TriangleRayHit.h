// The nearest triangle a ray meets on a posed model, with its face flags and hit zone.
#pragma once
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

struct TriangleRayHit {
    bool hit = false;
    glm::vec3 point{0.0f};   // origin + direction x distance, on a hit
    glm::vec3 normal{0.0f};  // unit normal of the hit triangle, on a hit
    float distance = 0.0f;   // in units of the direction's length
    std::int32_t triangle = -1;
    float u = 0.0f, v = 0.0f; // weights of the second and third corner
    std::uint32_t faceFlags = 0;
    std::int32_t zone = -1;
    std::string zoneName;
    float damageMultiplier = 1.0f;
    bool critical = false;
    bool mortal = false;
};
