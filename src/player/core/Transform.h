// A placement in the world: position, rotation (Euler angles in radians, applied yaw, pitch, roll
// as Y, X, Z) and scale, with its model matrix.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Transform {
public:
    Transform() = default;
    Transform(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale);

    // translate x rotateY x rotateX x rotateZ x scale.
    static glm::mat4 BuildModelMatrixYXZ(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale);
    const glm::mat4& getModelMatrix() const { return modelMatrix; }

    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{1.0f};
    glm::mat4 modelMatrix{1.0f};
};
