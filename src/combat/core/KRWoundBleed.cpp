#include "combat/core/KRWoundBleed.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace {

constexpr float kFlattest = 0.35f;
constexpr float kTiny = 1e-12f;

} // namespace

glm::vec4 KRWoundBleed::runFrame(const glm::vec3 positions[3], const glm::vec2 uvs[3], const glm::vec3& down)
{
    const glm::vec3 e1 = positions[1] - positions[0];
    const glm::vec3 e2 = positions[2] - positions[0];
    const glm::vec3 cross = glm::cross(e1, e2);
    if (glm::dot(cross, cross) <= kTiny || glm::dot(down, down) <= kTiny) {
        return glm::vec4(0.0f);
    }
    const glm::vec3 normal = glm::normalize(cross);
    const glm::vec3 unitDown = glm::normalize(down);
    const glm::vec3 inPlane = unitDown - normal * glm::dot(unitDown, normal);
    const float steepness = glm::length(inPlane);
    if (steepness < kFlattest) {
        return glm::vec4(0.0f);
    }
    // inPlane = a e1 + b e2, then carried into texture space by the same weights.
    const float e11 = glm::dot(e1, e1), e12 = glm::dot(e1, e2), e22 = glm::dot(e2, e2);
    const float determinant = e11 * e22 - e12 * e12;
    if (std::abs(determinant) <= kTiny) {
        return glm::vec4(0.0f);
    }
    const float r1 = glm::dot(e1, inPlane), r2 = glm::dot(e2, inPlane);
    const float a = (r1 * e22 - r2 * e12) / determinant;
    const float b = (r2 * e11 - r1 * e12) / determinant;
    const glm::vec2 run = a * (uvs[1] - uvs[0]) + b * (uvs[2] - uvs[0]);
    if (glm::dot(run, run) <= kTiny) {
        return glm::vec4(0.0f);
    }
    const glm::vec2 direction = glm::normalize(run);
    return {direction.x, direction.y, std::fmin(steepness, 1.0f), 0.0f};
}
