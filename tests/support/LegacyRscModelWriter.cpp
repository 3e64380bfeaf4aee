#include "support/LegacyRscModelWriter.h"

namespace krtest {

LegacyRscModelWriter LegacyRscModelWriter::block(glm::vec3 size, std::uint16_t colour)
{
    LegacyRscModelWriter writer;
    writer.box({-size.x / 2, 0.0f, -size.z / 2}, {size.x / 2, size.y, size.z / 2}, 0);
    writer.texture(256, static_cast<std::uint16_t>(colour | 0x8000));
    writer.spriteTexel(static_cast<std::uint16_t>(colour | 0x8000));
    writer.info(0, static_cast<std::int32_t>(size.x / 2)).info(2, static_cast<std::int32_t>(size.y));
    return writer;
}

LegacyRscModelWriter& LegacyRscModelWriter::info(int field, std::int32_t value)
{
    m_info.at(static_cast<std::size_t>(field)) = value;
    return *this;
}

LegacyRscModelWriter& LegacyRscModelWriter::parts(int count)
{
    m_parts = count;
    return *this;
}

LegacyRscModelWriter& LegacyRscModelWriter::part(const std::string& name, glm::vec3 pivot, std::int16_t parent)
{
    m_namedParts.push_back({name, pivot, parent});
    return *this;
}

LegacyRscModelWriter& LegacyRscModelWriter::spriteTexel(std::uint16_t texel)
{
    m_spriteTexel = texel;
    return *this;
}

LegacyRscModelWriter& LegacyRscModelWriter::animation(std::int32_t kps,
                                                      const std::vector<std::vector<std::int16_t>>& frames)
{
    m_kps = kps;
    m_frames = frames;
    m_info[7] = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_info[7]) | 0x80000000u);
    return *this;
}

LegacyRscModelWriter& LegacyRscModelWriter::headerCount(const std::string& field, std::int32_t value)
{
    m_counts[field] = value;
    return *this;
}

std::int32_t LegacyRscModelWriter::countOr(const std::string& field, std::int32_t real) const
{
    const auto found = m_counts.find(field);
    return found == m_counts.end() ? real : found->second;
}

std::string LegacyRscModelWriter::bytes(bool firstGame) const
{
    std::string out;
    for (std::int32_t field : m_info) {
        putInt32(out, field);
    }
    putInt32(out, countOr("vertices", vertexCount()));
    putInt32(out, countOr("faces", faceCount()));
    putInt32(out, countOr("parts", static_cast<std::int32_t>(m_namedParts.size()) + m_parts));
    putInt32(out, countOr("texture", textureBytes()));
    putFaces(out);
    putVertices(out);
    for (const NamedPart& part : m_namedParts) {
        std::string name = part.name.substr(0, 32);
        name.resize(32, '\0');
        out += name;
        putFloat(out, part.pivot.x);
        putFloat(out, part.pivot.y);
        putFloat(out, part.pivot.z);
        putInt16(out, part.parent);
        putInt16(out, 0);
    }
    out.append(static_cast<std::size_t>(m_parts) * 48, '\0');
    putTexture(out);
    if (!firstGame) {
        for (int i = 0; i < 128 * 128; ++i) {
            putInt16(out, static_cast<std::int16_t>(m_spriteTexel));
        }
    }
    if (static_cast<std::uint32_t>(m_info[7]) & 0x80000000u) {
        const std::int32_t animated = m_frames.empty() ? 0 : static_cast<std::int32_t>(m_frames.front().size() / 3);
        putInt32(out, 0);
        putInt32(out, countOr("animationVertices", animated));
        putInt32(out, countOr("kps", m_kps));
        putInt32(out, countOr("frames", static_cast<std::int32_t>(m_frames.size()) - 1));
        for (const auto& frame : m_frames) {
            for (std::int16_t value : frame) {
                putInt16(out, value);
            }
        }
    }
    return out;
}

} // namespace krtest
