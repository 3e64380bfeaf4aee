#include "player/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

Transform::Transform(const glm::vec3& p, const glm::vec3& r, const glm::vec3& s)
    : position(p), rotation(r), scale(s), modelMatrix(BuildModelMatrixYXZ(p, r, s))
{
}

glm::mat4 Transform::BuildModelMatrixYXZ(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale)
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = glm::rotate(m, rotation.y, glm::vec3(0.0f, 1.0f, 0.0f));
    m = glm::rotate(m, rotation.x, glm::vec3(1.0f, 0.0f, 0.0f));
    m = glm::rotate(m, rotation.z, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::scale(m, scale);
}
