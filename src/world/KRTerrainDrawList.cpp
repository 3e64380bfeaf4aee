#include "world/KRTerrainDrawList.h"

#include "render/core/Frustum.h"
#include "world/KRTerrainChunkDraw.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

float KRTerrainDrawList::distanceSquared(const glm::vec3& point, const glm::vec3& boxMin, const glm::vec3& boxMax)
{
    const glm::vec3 offset = glm::clamp(point, boxMin, boxMax) - point;
    return glm::dot(offset, offset);
}

void KRTerrainDrawList::collect(const std::vector<KRTerrainChunk>& chunks, const glm::mat4& viewProjection,
                                const glm::vec3& camera)
{
    const Frustum frustum = Frustum::fromMatrix(viewProjection);
    m_entries.clear();
    for (const KRTerrainChunk& chunk : chunks) {
        if (KRTerrainChunkDraw::inView(chunk, frustum, camera)) {
            m_entries.emplace_back(distanceSquared(camera, chunk.boundsMin, chunk.boundsMax), &chunk);
        }
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}
