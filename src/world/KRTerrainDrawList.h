// The chunks one view draws: those whose box, grown by a tile on every side, the frustum
// accepts or the camera stands over, nearest first by the distance to their unenlarged box.
// The list keeps its storage between frames.
#pragma once
#include "world/KRTerrainChunk.h"

#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRTerrainDrawList {
public:
    // Refills the list from the chunks the view accepts.
    void collect(const std::vector<KRTerrainChunk>& chunks, const glm::mat4& viewProjection, const glm::vec3& camera);
    const std::vector<std::pair<float, const KRTerrainChunk*>>& entries() const { return m_entries; }

    // Squared distance from a point to the nearest point of a box.
    static float distanceSquared(const glm::vec3& point, const glm::vec3& boxMin, const glm::vec3& boxMax);

private:
    std::vector<std::pair<float, const KRTerrainChunk*>> m_entries;
};
