#include "world/KRGLTFModelData.h"

std::size_t KRGLTFModelData::morphTargetCount() const
{
    std::size_t count = 0;
    for (const KRGLTFMeshData& mesh : meshes) {
        count += mesh.morphTargets.size();
    }
    return count;
}
