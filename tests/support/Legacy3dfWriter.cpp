#include "support/Legacy3dfWriter.h"

#include "support/TempDirectory.h"

#include <stdexcept>

namespace krtest {

Legacy3dfWriter& Legacy3dfWriter::bones(int count)
{
    m_bones = count;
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
    putInt32(out, m_vertexCount.value_or(vertexCount()));
    putInt32(out, m_faceCount.value_or(faceCount()));
    putInt32(out, m_boneCount.value_or(m_bones));
    putInt32(out, m_textureBytes.value_or(textureBytes()));
    putFaces(out);
    putVertices(out);
    for (int b = 0; b < m_bones; ++b) {
        std::string bone = "bone" + std::to_string(b);
        bone.resize(48, '\x01');
        out += bone;
    }
    putTexture(out);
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
