// Builds small legacy .3DF prop files for tests: vertices, faces, bone records and a texture.
#pragma once
#include "support/LegacyMeshWriter.h"

#include <filesystem>
#include <optional>
#include <string>

namespace krtest {

class Legacy3dfWriter : public LegacyMeshWriter<Legacy3dfWriter> {
public:
    // Bone records (48 bytes each) the model reader skips.
    Legacy3dfWriter& bones(int count);
    // Writes this number in place of the real count ("vertices", "faces", "bones", "texture").
    Legacy3dfWriter& headerCount(const std::string& field, std::int32_t value);

    std::string bytes() const;
    std::filesystem::path writeTo(const std::filesystem::path& path, std::size_t dropLast = 0) const;

private:
    int m_bones = 0;
    std::optional<std::int32_t> m_vertexCount, m_faceCount, m_boneCount, m_textureBytes;
};

} // namespace krtest
