// A placement in the world: position, rotation (Euler angles in radians about the world X, Y and Z
// axes) and per-axis scale, with the model matrix builders of every model renderer. Plain data.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Transform {
public:
    Transform() = default;
    Transform(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale);

    // translate x rotateX x rotateY x rotateZ x scale, from the current fields.
    glm::mat4 GetModel() const;
    // translate x rotateY x rotateX x rotateZ x scale.
    static glm::mat4 BuildModelMatrixYXZ(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale);
    // rotateZ(-z) x rotateX(-x) x rotateY(-y): the inverse of BuildModelMatrixYXZ's rotation, no translation.
    static glm::mat4 BuildInverseRotationYXZ(const glm::vec3& rotation);
    // The YXZ model matrix made when the transform was constructed.
    const glm::mat4& getModelMatrix() const { return modelMatrix; }

    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{1.0f};
    glm::mat4 modelMatrix{1.0f};
};
