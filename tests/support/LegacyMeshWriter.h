// The mesh part shared by the legacy model writers (.CAR and .3DF): vertices, faces and the
// 16-bit texture, added by chained calls that return the writer itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace krtest {

struct LegacyFace {
    int a = 0, b = 0, c = 0;
    std::uint16_t flags = 0;
    int u[3] = {0, 0, 0};   // texel columns
    int v[3] = {0, 0, 0};   // texel rows
};

struct LegacyVertex {
    glm::vec3 position{0.0f};   // legacy model units (the loader doubles them)
    std::int16_t owner = 0;
    std::int16_t hide = 0;
};

// Appends little-endian values to a byte string.
void putInt32(std::string& out, std::int32_t value);
void putInt16(std::string& out, std::int16_t value);
void putFloat(std::string& out, float value);
void putFaceRecord(std::string& out, const LegacyFace& face);
void putVertexRecord(std::string& out, const LegacyVertex& vertex);
// The eight corners of a box (bit 0 x, bit 1 y, bit 2 z) and its twelve faces over them.
std::vector<glm::vec3> boxCorners(glm::vec3 low, glm::vec3 high);
extern const int kBoxFaces[12][3];

template <typename Writer>
class LegacyMeshWriter {
public:
    Writer& vertex(glm::vec3 position, std::int16_t owner = 0, std::int16_t hide = 0)
    {
        m_vertices.push_back({position, owner, hide});
        return self();
    }
    Writer& face(LegacyFace f)
    {
        m_faces.push_back(f);
        return self();
    }
    Writer& face(int a, int b, int c, std::uint16_t flags = 0)
    {
        LegacyFace f;
        f.a = a;
        f.b = b;
        f.c = c;
        f.flags = flags;
        return face(f);
    }
    // A box of 8 vertices and 12 faces with one owner.
    Writer& box(glm::vec3 low, glm::vec3 high, std::int16_t owner, std::uint16_t flags = 0)
    {
        const int first = vertexCount();
        for (const glm::vec3& corner : boxCorners(low, high)) {
            vertex(corner, owner);
        }
        for (const auto& f : kBoxFaces) {
            face(first + f[0], first + f[1], first + f[2], flags);
        }
        return self();
    }
    // Texture of rows × 256 texels, every texel the given value.
    Writer& texture(int rows, std::uint16_t texel = 0xFFFF)
    {
        m_texture.assign(static_cast<std::size_t>(rows) * 256, texel);
        return self();
    }

    int vertexCount() const { return static_cast<int>(m_vertices.size()); }
    int faceCount() const { return static_cast<int>(m_faces.size()); }
    int textureBytes() const { return static_cast<int>(m_texture.size() * 2); }
    const std::vector<LegacyVertex>& vertices() const { return m_vertices; }

protected:
    void putFaces(std::string& out) const
    {
        for (const LegacyFace& f : m_faces) {
            putFaceRecord(out, f);
        }
    }
    void putVertices(std::string& out) const
    {
        for (const LegacyVertex& v : m_vertices) {
            putVertexRecord(out, v);
        }
    }
    void putTexture(std::string& out) const
    {
        for (std::uint16_t texel : m_texture) {
            putInt16(out, static_cast<std::int16_t>(texel));
        }
    }

private:
    Writer& self() { return static_cast<Writer&>(*this); }

    std::vector<LegacyVertex> m_vertices;
    std::vector<LegacyFace> m_faces;
    std::vector<std::uint16_t> m_texture;
};

} // namespace krtest
