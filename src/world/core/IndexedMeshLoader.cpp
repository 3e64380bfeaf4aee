#include "world/core/IndexedMeshLoader.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/geometric.hpp>

Vertex::Vertex(const glm::vec3& p, const glm::vec2& t, const glm::vec3& n, bool isHidden, float value,
               std::uint32_t ownerIndex, std::uint32_t faceFlags)
    : position(p), uv(t), normal(n), faceValue(value), flags(faceFlags), owner(ownerIndex), hidden(isHidden)
{
    if (faceFlags & 0x80FF) {
        faceValue = static_cast<float>(faceFlags & 0xFFFF);
    }
}

bool Vertex::operator==(const Vertex& other) const
{
    return position == other.position && uv == other.uv && normal == other.normal;
}

glm::vec3 calculateFaceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float squared = glm::dot(n, n);
    return squared > 1.0e-20f ? n / std::sqrt(squared) : glm::vec3(0.0f);
}

IndexedMeshLoader::IndexedMeshLoader(std::vector<CarVertex> vertices, std::vector<CarFace> faces, const std::vector<float>* armour)
    : m_vertices(std::move(vertices)), m_faces(std::move(faces))
{
    const std::size_t count = m_vertices.size();
    for (const CarFace& face : m_faces) {
        for (std::int32_t v : face.v) {
            if (v < 0 || static_cast<std::size_t>(v) >= count) {
                throw std::out_of_range("face vertex index " + std::to_string(v) + " outside " + std::to_string(count) + " vertices");
            }
        }
    }
    auto position = [this](std::int32_t v) { return glm::vec3(m_vertices[v].x, m_vertices[v].y, m_vertices[v].z); };
    std::vector<glm::vec3> normals(count, glm::vec3(0.0f));
    std::vector<float> total(count, 0.0f), mapped(count, 0.0f);
    for (const CarFace& face : m_faces) {
        const glm::vec3 a = position(face.v[0]), b = position(face.v[1]), c = position(face.v[2]);
        const glm::vec3 n = calculateFaceNormal(a, b, c);
        const float area2 = glm::length(glm::cross(b - a, c - a));
        for (std::int32_t v : face.v) {
            normals[v] += n;
            total[v] += area2;
            mapped[v] += (face.flags & 0x40) ? area2 : 0.0f;
        }
    }
    for (glm::vec3& n : normals) {
        const float squared = glm::dot(n, n);
        n = squared > 1.0e-12f ? n / std::sqrt(squared) : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    m_outputVertices.reserve(m_faces.size() * 3);
    m_indices.reserve(m_faces.size() * 3);
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        const CarFace& face = m_faces[i];
        for (int k = 0; k < 3; ++k) {
            const std::int32_t v = face.v[k];
            std::uint32_t flags = face.flags;
            if (face.flags & kCarFaceFur) {
                flags |= static_cast<std::uint32_t>(face.rest[52 - 38 + k]) << 16;
            }
            if (armour != nullptr && i < armour->size()) {
                const long armourByte = 1 + std::lround(254.0f * std::clamp((*armour)[i], 0.0f, 1.0f));
                flags |= static_cast<std::uint32_t>(std::min(armourByte, 255L)) << 24;
            }
            const float share = total[v] > 0.0f ? std::min(0.99f, mapped[v] / total[v]) : 0.0f;
            Vertex vertex(position(v), glm::vec2(face.tu[k] / 256.0f, face.tv[k] / 256.0f), normals[v],
                          m_vertices[v].hide == 1, 1.0f, static_cast<std::uint32_t>(v), flags);
            vertex.faceValue += share;
            m_outputVertices.push_back(vertex);
            m_indices.push_back(static_cast<std::uint32_t>(3 * i + k));
        }
    }
}
