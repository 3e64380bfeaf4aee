// Turns legacy vertices and faces into the drawable vertex records and index list of a model:
// every face corner is a vertex of its own (texture coordinates and flags stay per face),
// normals are smoothed over the faces sharing a legacy vertex, and each vertex remembers the
// legacy vertex it came from.
#pragma once
#include "legacy/KRCarFormat.h"

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// The drawable vertex of a model (72 bytes on the GPU).
struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec3 normal{0.0f};
    float faceValue = 0.0f;          // face flags as a number plus the environment-map share
    std::uint32_t flags = 0;         // face flags, fur byte << 16, armour byte << 24
    std::uint32_t owner = 0;         // the legacy vertex this one came from
    glm::vec3 foliage{0.0f, 0.0f, 1.0f};
    float transparency = 0.0f;
    glm::vec2 foliagePart{0.0f};
    bool hidden = false;

    Vertex() = default;
    Vertex(const glm::vec3& position, const glm::vec2& uv, const glm::vec3& normal, bool hidden, float faceValue,
           std::uint32_t owner, std::uint32_t flags);

    const glm::vec3& getPos() const { return position; }
    void setPos(const glm::vec3& p) { position = p; }
    const glm::vec2& getUVPos() const { return uv; }
    const glm::vec3& getNormal() const { return normal; }
    std::uint32_t getOwner() const { return owner; }
    bool isHidden() const { return hidden; }
    bool operator==(const Vertex& other) const;
    bool operator!=(const Vertex& other) const { return !(*this == other); }
};

// normalize(cross(b − a, c − a)), or zero for a degenerate triangle.
glm::vec3 calculateFaceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

class IndexedMeshLoader {
public:
    // armour: one value per face, or null. Throws std::out_of_range for a face index outside
    // the vertices.
    IndexedMeshLoader(std::vector<CarVertex> vertices, std::vector<CarFace> faces, const std::vector<float>* armour);

    std::vector<Vertex> getVertices() const { return m_outputVertices; }
    std::vector<std::uint32_t> getIndices() const { return m_indices; }

private:
    std::vector<CarVertex> m_vertices;
    std::vector<CarFace> m_faces;
    std::vector<std::uint32_t> m_indices;
    std::vector<Vertex> m_outputVertices;
};
