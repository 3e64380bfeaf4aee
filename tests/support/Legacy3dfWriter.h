// Builds small legacy .3DF prop files for tests: vertices, faces, bone records and a texture.
#pragma once
#include "support/LegacyCarWriter.h"

namespace krtest {

class Legacy3dfWriter {
public:
    Legacy3dfWriter& vertex(glm::vec3 position, std::int16_t owner = 0, std::int16_t hide = 0);
    Legacy3dfWriter& face(int a, int b, int c, std::uint16_t flags = 0);
    Legacy3dfWriter& face(LegacyFace face);
    // Bone records (48 bytes each) the model reader skips.
    Legacy3dfWriter& bones(int count);
    Legacy3dfWriter& texture(int rows, std::uint16_t texel = 0xFFFF);
    // Writes this number in place of the real count ("vertices", "faces", "bones", "texture").
    Legacy3dfWriter& headerCount(const std::string& field, std::int32_t value);

    std::string bytes() const;
    std::filesystem::path writeTo(const std::filesystem::path& path, std::size_t dropLast = 0) const;

private:
    std::vector<LegacyVertex> m_vertices;
    std::vector<LegacyFace> m_faces;
    int m_bones = 0;
    std::vector<std::uint16_t> m_texture;
    std::optional<std::int32_t> m_vertexCount, m_faceCount, m_boneCount, m_textureBytes;
};

} // namespace krtest
