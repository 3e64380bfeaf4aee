// The culling volume of a view: six planes (left, right, bottom, top, near, far) taken from a
// view-projection matrix, each with a unit normal pointing inside.
#pragma once
#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

struct Frustum {
    std::array<glm::vec4, 6> planes{}; // a, b, c, d: inside where a x + b y + c z + d >= 0

    static Frustum fromMatrix(const glm::mat4& viewProjection);
    // False only when the box lies wholly behind one plane; boxes near a corner may pass.
    bool containsAABB(const glm::vec3& minimum, const glm::vec3& maximum) const;
};
