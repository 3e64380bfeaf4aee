#include "world/core/KRGeometry.h"

#include <glm/common.hpp>

glm::vec3 KRGeometry::s_global_sun_color{1.0f, 0.88f, 0.7f};
bool KRGeometry::s_global_hdr_enabled = false;

KRGeometry::KRGeometry(std::vector<Vertex> vertexList, std::vector<std::uint32_t> indexList, std::shared_ptr<KRTexture> skin,
                       std::string shader)
    : vertices(std::move(vertexList)), indices(std::move(indexList)), texture(std::move(skin)), shaderName(std::move(shader))
{
    restPositions.reserve(vertices.size());
    for (const Vertex& vertex : vertices) {
        restPositions.push_back(vertex.position);
    }
    if (!vertices.empty()) {
        staticBoundsMin = staticBoundsMax = vertices.front().position;
        for (const Vertex& vertex : vertices) {
            staticBoundsMin = glm::min(staticBoundsMin, vertex.position);
            staticBoundsMax = glm::max(staticBoundsMax, vertex.position);
        }
    }
}

void KRGeometry::setFaceHitZones(std::vector<FaceHitZoneDef> defs, std::vector<std::uint8_t> zones)
{
    hitZoneDefs = std::move(defs);
    faceHitZones = std::move(zones);
}
