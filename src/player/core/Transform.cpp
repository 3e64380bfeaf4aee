#include "player/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

Transform::Transform(const glm::vec3& p, const glm::vec3& r, const glm::vec3& s)
    : position(p), rotation(r), scale(s), modelMatrix(BuildModelMatrixYXZ(p, r, s))
{
}

namespace {

const glm::vec3 kAxisX(1.0f, 0.0f, 0.0f);
const glm::vec3 kAxisY(0.0f, 1.0f, 0.0f);
const glm::vec3 kAxisZ(0.0f, 0.0f, 1.0f);

} // namespace

glm::mat4 Transform::GetModel() const
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = glm::rotate(m, rotation.x, kAxisX);
    m = glm::rotate(m, rotation.y, kAxisY);
    m = glm::rotate(m, rotation.z, kAxisZ);
    return glm::scale(m, scale);
}

glm::mat4 Transform::BuildInverseRotationYXZ(const glm::vec3& rotation)
{
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), -rotation.z, kAxisZ);
    m = glm::rotate(m, -rotation.x, kAxisX);
    return glm::rotate(m, -rotation.y, kAxisY);
}

glm::mat4 Transform::BuildModelMatrixYXZ(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale)
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = glm::rotate(m, rotation.y, kAxisY);
    m = glm::rotate(m, rotation.x, kAxisX);
    m = glm::rotate(m, rotation.z, kAxisZ);
    return glm::scale(m, scale);
}
