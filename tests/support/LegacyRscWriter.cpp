#include "support/LegacyRscWriter.h"

#include <fstream>

namespace krtest {

namespace {

std::string soundRecord(std::int32_t declaredLength, const std::string& data)
{
    std::string out;
    putInt32(out, declaredLength);
    return out + data;
}

std::string sampleBytes(const std::vector<std::int16_t>& samples)
{
    std::string out;
    for (std::int16_t sample : samples) {
        putInt16(out, sample);
    }
    return out;
}

} // namespace

LegacyRscWriter::LegacyRscWriter(int type) : m_type(type) {}

LegacyRscWriter& LegacyRscWriter::skyColours(glm::ivec3 dawn, glm::ivec3 day, glm::ivec3 night)
{
    m_skyColours = {dawn, day, night};
    return *this;
}

LegacyRscWriter& LegacyRscWriter::texture(std::uint16_t colour)
{
    return texture(std::vector<std::uint16_t>(128 * 128, colour));
}

LegacyRscWriter& LegacyRscWriter::texture(std::vector<std::uint16_t> texels)
{
    texels.resize(128 * 128, 0);
    m_textures.push_back(std::move(texels));
    return *this;
}

LegacyRscWriter& LegacyRscWriter::model(const LegacyRscModelWriter& model)
{
    m_models.push_back(model.bytes(firstGame()));
    return *this;
}

LegacyRscWriter& LegacyRscWriter::skyTexel(int sky, std::uint16_t texel)
{
    m_skyTexels.at(static_cast<std::size_t>(sky)) = texel;
    return *this;
}

LegacyRscWriter& LegacyRscWriter::fog(std::int32_t rgb, float altitude, std::int32_t danger, float transparency,
                                      float hlimit)
{
    putInt32(m_fog, rgb);
    putFloat(m_fog, altitude);
    putInt32(m_fog, danger);
    putFloat(m_fog, transparency);
    putFloat(m_fog, hlimit);
    ++m_fogCount;
    return *this;
}

LegacyRscWriter& LegacyRscWriter::randomSound(const std::vector<std::int16_t>& samples)
{
    return randomSoundRaw(static_cast<std::int32_t>(samples.size() * 2), sampleBytes(samples));
}

LegacyRscWriter& LegacyRscWriter::randomSoundRaw(std::int32_t declaredLength, const std::string& data)
{
    m_randomSounds.push_back(soundRecord(declaredLength, data));
    return *this;
}

LegacyRscWriter& LegacyRscWriter::ambientArea(const AmbientArea& area)
{
    return ambientAreaRaw(static_cast<std::int32_t>(area.samples.size() * 2), sampleBytes(area.samples), area);
}

LegacyRscWriter& LegacyRscWriter::ambientAreaRaw(std::int32_t declaredLength, const std::string& data,
                                                 const AmbientArea& area)
{
    m_areas.push_back({soundRecord(declaredLength, data), area});
    return *this;
}

LegacyRscWriter& LegacyRscWriter::water(std::int32_t textureIndex, std::int32_t level, float transparency,
                                        std::int32_t fogColour)
{
    putInt32(m_water, textureIndex);
    putInt32(m_water, level);
    putFloat(m_water, transparency);
    putInt32(m_water, fogColour);
    ++m_waterCount;
    return *this;
}

LegacyRscWriter& LegacyRscWriter::count(const std::string& field, std::int32_t value)
{
    m_counts[field] = value;
    return *this;
}

std::int32_t LegacyRscWriter::countOr(const std::string& field, std::size_t real) const
{
    const auto found = m_counts.find(field);
    return found == m_counts.end() ? static_cast<std::int32_t>(real) : found->second;
}

std::string LegacyRscWriter::bytes() const
{
    return leadingBytes() + imageBytes() + trailingBytes();
}

std::string LegacyRscWriter::leadingBytes() const
{
    std::string out;
    putInt32(out, countOr("textures", m_textures.size()));
    putInt32(out, countOr("models", m_models.size()));
    const int triples = firstGame() ? 1 : 3;
    for (int block = 0; block < 2; ++block) {
        for (int t = 0; t < triples; ++t) {
            const glm::ivec3 colour = m_skyColours[static_cast<std::size_t>(firstGame() ? 1 : t)];
            for (int c = 0; c < 3; ++c) {
                putInt32(out, block == 0 ? colour[c] : colour[c] / 2);
            }
        }
    }
    for (const auto& texture : m_textures) {
        for (std::uint16_t texel : texture) {
            putInt16(out, static_cast<std::int16_t>(texel));
        }
    }
    for (const std::string& model : m_models) {
        out += model;
    }
    return out;
}

std::string LegacyRscWriter::imageBytes() const
{
    std::string out;
    for (int sky = firstGame() ? 1 : 0; sky <= (firstGame() ? 1 : 2); ++sky) {
        for (int i = 0; i < 256 * 256; ++i) {
            putInt16(out, static_cast<std::int16_t>(m_skyTexels[static_cast<std::size_t>(sky)]));
        }
    }
    out.append(16384, '\0');
    return out;
}

std::string LegacyRscWriter::trailingBytes() const
{
    std::string out;
    putInt32(out, countOr("fog", m_fogCount));
    out += m_fog;
    putInt32(out, countOr("random", m_randomSounds.size()));
    for (const std::string& sound : m_randomSounds) {
        out += sound;
    }
    putInt32(out, countOr("ambient", m_areas.size()));
    for (const Area& area : m_areas) {
        out += area.sound;
        for (std::size_t row = 0; row < 16; ++row) {
            const AmbientRow entry = row < area.table.rows.size() ? area.table.rows[row] : AmbientRow{0, 0, 0, 0, 0};
            putInt32(out, entry.soundIndex);
            putInt32(out, entry.volume);
            putInt32(out, entry.frequency);
            putInt16(out, static_cast<std::int16_t>(entry.environment));
            putInt16(out, static_cast<std::int16_t>(entry.flags));
        }
        putInt32(out, area.table.rsfxCount);
        putInt32(out, area.table.volume);
    }
    if (!firstGame()) {
        putInt32(out, countOr("water", m_waterCount));
        out += m_water;
    }
    return out;
}

std::filesystem::path LegacyRscWriter::writeTo(const std::filesystem::path& path, std::size_t dropLast) const
{
    const std::string content = bytes();
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size() - std::min(dropLast, content.size())));
    return path;
}

} // namespace krtest
