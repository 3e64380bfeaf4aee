#include "player/core/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

float largestDifference(const glm::mat4& a, const glm::mat4& b)
{
    float largest = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) largest = std::max(largest, std::abs(a[c][r] - b[c][r]));
    return largest;
}

TEST(Transform, WithoutRotationOrScaleBothBuildersOnlyTranslate)
{
    const glm::vec3 position(3.0f, -2.0f, 7.5f);
    const glm::mat4 translation = glm::translate(glm::mat4(1.0f), position);
    EXPECT_LT(largestDifference(Transform(position, glm::vec3(0.0f), glm::vec3(1.0f)).GetModel(), translation), 1e-6f);
    EXPECT_LT(largestDifference(Transform::BuildModelMatrixYXZ(position, glm::vec3(0.0f), glm::vec3(1.0f)), translation),
              1e-6f);
}

TEST(Transform, TheTwoOrdersDifferOnlyWhenBothPitchAndYawTurn)
{
    struct Case {
        glm::vec3 rotation;
        bool differ;
    };
    const Case cases[] = {
        {{0.4f, 1.1f, 0.0f}, true}, {{0.0f, 1.1f, 0.0f}, false}, {{0.4f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 0.7f}, false},
    };
    const glm::vec3 position(1.0f, 2.0f, 3.0f), scale(2.0f, 1.0f, 0.5f);
    for (const Case& c : cases) {
        const float gap = largestDifference(Transform(position, c.rotation, scale).GetModel(),
                                            Transform::BuildModelMatrixYXZ(position, c.rotation, scale));
        EXPECT_EQ(gap > 1e-4f, c.differ) << c.rotation.x << " " << c.rotation.y;
    }
}

TEST(Transform, TheInverseRotationUndoesTheYXZRotation)
{
    for (const glm::vec3 rotation : {glm::vec3(0.3f, 2.5f, -0.4f), glm::vec3(-1.2f, 0.1f, 3.0f), glm::vec3(0.0f)}) {
        const glm::mat4 model = Transform::BuildModelMatrixYXZ(glm::vec3(9.0f, 8.0f, 7.0f), rotation, glm::vec3(1.0f));
        const glm::mat4 rotationPart = glm::mat4(glm::mat3(model));
        const glm::mat4 inverse = Transform::BuildInverseRotationYXZ(rotation);
        EXPECT_LT(largestDifference(inverse * rotationPart, glm::mat4(1.0f)), 1e-5f);
        EXPECT_EQ(glm::vec3(inverse[3]), glm::vec3(0.0f));
    }
}

} // namespace
