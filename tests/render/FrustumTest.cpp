// The conservative box test of a view's frustum.
#include "render/core/Frustum.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

TEST(Frustum, BoxesBehindOnePlaneAreOutAndBoxesNearACornerPass)
{
    // Looking down -z from the origin with a 90 degree view, near 1, far 100.
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
    const Frustum frustum = Frustum::fromMatrix(projection);
    const struct {
        const char* what;
        glm::vec3 minimum, maximum;
        bool inside;
    } cases[] = {
        {"in front", {-1, -1, -11}, {1, 1, -9}, true},
        {"behind the eye", {-1, -1, 1}, {1, 1, 3}, false},
        {"beyond the far plane", {-1, -1, -130}, {1, 1, -110}, false},
        {"left of the view", {-40, -1, -11}, {-30, 1, -9}, false},
        // Outside beyond the left-far edge, yet behind neither the left nor the far plane alone.
        {"past the left-far edge", {-150, -1, -120}, {-101, 1, -95}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frustum.containsAABB(c.minimum, c.maximum), c.inside);
    }
    // A box whose farthest corner lies on a plane passes.
    const Frustum box = Frustum::fromMatrix(glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, 1.0f, 100.0f));
    EXPECT_TRUE(box.containsAABB({-20, -1, -10}, {-10, 1, -5}));
    EXPECT_FALSE(box.containsAABB({-20, -1, -10}, {-10.01f, 1, -5}));
    for (const glm::vec4& plane : frustum.planes) {
        EXPECT_NEAR(glm::length(glm::vec3(plane)), 1.0f, 1e-5f);
    }
}
