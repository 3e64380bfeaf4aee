// The renderable mesh of a legacy model: its vertex records, triangle indices, skin texture,
// rest-pose bounds and per-face hit zones. GPU buffers are made when a render device uploads
// it, so a model can be built on a machine without one.
#pragma once
#include "world/core/FaceHitZoneDef.h"
#include "world/core/IndexedMeshLoader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRTexture;

class KRGeometry {
public:
    // Frame lighting, written by the frame loop before anything is drawn.
    static glm::vec3 s_global_sun_color;
    static bool s_global_hdr_enabled;

    KRGeometry(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices, std::shared_ptr<KRTexture> texture,
               std::string shaderName);

    const std::vector<Vertex>& getVertices() const { return vertices; }
    const std::vector<std::uint32_t>& getIndices() const { return indices; }
    const std::shared_ptr<KRTexture>& getTexture() const { return texture; }
    const std::string& getShaderName() const { return shaderName; }
    std::size_t triangleCount() const { return indices.size() / 3; }

    // Replaces the hit-zone definitions and the zone of each triangle.
    void setFaceHitZones(std::vector<FaceHitZoneDef> defs, std::vector<std::uint8_t> zones);
    const std::vector<FaceHitZoneDef>& getHitZoneDefs() const { return hitZoneDefs; }
    const std::vector<std::uint8_t>& getFaceHitZones() const { return faceHitZones; }

    std::vector<Vertex> vertices;
    std::vector<glm::vec3> restPositions;
    std::vector<std::uint32_t> indices;
    std::vector<FaceHitZoneDef> hitZoneDefs;
    std::vector<std::uint8_t> faceHitZones;
    glm::vec3 staticBoundsMin{0.0f}, staticBoundsMax{0.0f};
    std::shared_ptr<KRTexture> texture;
    std::string shaderName;
};
