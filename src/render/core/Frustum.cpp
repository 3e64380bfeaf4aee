#include "render/core/Frustum.h"

#include <glm/geometric.hpp>

namespace {

glm::vec4 rowOf(const glm::mat4& m, int i) { return {m[0][i], m[1][i], m[2][i], m[3][i]}; }

glm::vec4 normalisedPlane(const glm::vec4& plane) { return plane / glm::length(glm::vec3(plane)); }

} // namespace

Frustum Frustum::fromMatrix(const glm::mat4& m)
{
    const glm::vec4 w = rowOf(m, 3);
    Frustum frustum;
    for (int axis = 0; axis < 3; ++axis) {
        frustum.planes[2 * axis] = normalisedPlane(w + rowOf(m, axis));
        frustum.planes[2 * axis + 1] = normalisedPlane(w - rowOf(m, axis));
    }
    return frustum;
}

bool Frustum::containsAABB(const glm::vec3& minimum, const glm::vec3& maximum) const
{
    for (const glm::vec4& plane : planes) {
        const glm::vec3 farthest(plane.x > 0.0f ? maximum.x : minimum.x, plane.y > 0.0f ? maximum.y : minimum.y,
                                 plane.z > 0.0f ? maximum.z : minimum.z);
        if (glm::dot(glm::vec3(plane), farthest) + plane.w < 0.0f) {
            return false;
        }
    }
    return true;
}
