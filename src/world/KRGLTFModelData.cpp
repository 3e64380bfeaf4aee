#include "world/KRGLTFModelData.h"

#include <glm/gtc/matrix_transform.hpp>

std::size_t KRGLTFModelData::morphTargetCount() const
{
    std::size_t count = 0;
    for (const KRGLTFMeshData& mesh : meshes) {
        count += mesh.morphTargets.size();
    }
    return count;
}

glm::mat4 KRGLTFNode::localTransform() const
{
    return glm::scale(glm::translate(glm::mat4(1.0f), translation) * glm::mat4_cast(rotation), scale);
}
