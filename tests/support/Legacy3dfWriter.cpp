#include "support/Legacy3dfWriter.h"

#include "support/TempDirectory.h"

#include <stdexcept>

namespace krtest {

Legacy3dfWriter& Legacy3dfWriter::vertex(glm::vec3 position, std::int16_t owner, std::int16_t hide)
{
    m_vertices.push_back({position, owner, hide});
    return *this;
}

Legacy3dfWriter& Legacy3dfWriter::face(int a, int b, int c, std::uint16_t flags)
{
    LegacyFace f;
    f.a = a;
    f.b = b;
    f.c = c;
    f.flags = flags;
    return face(f);
}

Legacy3dfWriter& Legacy3dfWriter::face(LegacyFace f)
{
    m_faces.push_back(f);
    return *this;
}

Legacy3dfWriter& Legacy3dfWriter::bones(int count)
{
    m_bones = count;
    return *this;
}

Legacy3dfWriter& Legacy3dfWriter::texture(int rows, std::uint16_t texel)
{
    m_texture.assign(static_cast<std::size_t>(rows) * 256, texel);
    return *this;
}

Legacy3dfWriter& Legacy3dfWriter::headerCount(const std::string& field, std::int32_t value)
{
    if (field == "vertices") {
        m_vertexCount = value;
    } else if (field == "faces") {
        m_faceCount = value;
    } else if (field == "bones") {
        m_boneCount = value;
    } else if (field == "texture") {
        m_textureBytes = value;
    } else {
        throw std::invalid_argument("Legacy3dfWriter: no header count " + field);
    }
    return *this;
}

std::string Legacy3dfWriter::bytes() const
{
    std::string out;
    putInt32(out, m_vertexCount.value_or(static_cast<std::int32_t>(m_vertices.size())));
    putInt32(out, m_faceCount.value_or(static_cast<std::int32_t>(m_faces.size())));
    putInt32(out, m_boneCount.value_or(m_bones));
    putInt32(out, m_textureBytes.value_or(static_cast<std::int32_t>(m_texture.size() * 2)));
    for (const LegacyFace& face : m_faces) {
        putFaceRecord(out, face);
    }
    for (const LegacyVertex& vertex : m_vertices) {
        putVertexRecord(out, vertex);
    }
    for (int b = 0; b < m_bones; ++b) {
        std::string bone = "bone" + std::to_string(b);
        bone.resize(48, '\x01');
        out += bone;
    }
    for (std::uint16_t texel : m_texture) {
        putInt16(out, static_cast<std::int16_t>(texel));
    }
    return out;
}

std::filesystem::path Legacy3dfWriter::writeTo(const std::filesystem::path& path, std::size_t dropLast) const
{
    std::string content = bytes();
    content.resize(content.size() - std::min(dropLast, content.size()));
    writeFile(path, content);
    return path;
}

} // namespace krtest
