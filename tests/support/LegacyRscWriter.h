// Builds small legacy .RSC resource files for tests, in the first-game layout (type 1) and the
// second-game one (any other type): terrain textures, world-object models, sky colours and
// images, fog zones, random sounds, ambient areas and water bodies, each added by a chained
// call. Counts can be overridden and sounds given any declared length, for hostile files.
#pragma once
#include "support/LegacyRscModelWriter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace krtest {

class LegacyRscWriter {
public:
    struct AmbientRow {
        std::int32_t soundIndex = 0;
        std::int32_t volume = 256;
        std::int32_t frequency = 0;
        std::uint16_t environment = 0;
        std::uint16_t flags = 0;
    };
    struct AmbientArea {
        std::vector<std::int16_t> samples;
        std::vector<AmbientRow> rows;   // at most 16 are written
        std::int32_t rsfxCount = 0;
        std::int32_t volume = 128;
    };

    // type: the map type number (1 first-game layout, else second-game).
    explicit LegacyRscWriter(int type);

    // Sky colour triples (0-255): dawn, day, night; the first-game layout keeps the day one.
    LegacyRscWriter& skyColours(glm::ivec3 dawn, glm::ivec3 day, glm::ivec3 night);
    // A 128 × 128 terrain texture of one legacy colour, or of the given texels.
    LegacyRscWriter& texture(std::uint16_t colour);
    LegacyRscWriter& texture(std::vector<std::uint16_t> texels);
    LegacyRscWriter& model(const LegacyRscModelWriter& model);
    // Every texel of the sky (0 dawn, 1 day, 2 night).
    LegacyRscWriter& skyTexel(int sky, std::uint16_t texel);
    LegacyRscWriter& fog(std::int32_t rgb, float altitude, std::int32_t danger, float transparency, float hlimit);
    LegacyRscWriter& randomSound(const std::vector<std::int16_t>& samples);
    // A random sound whose length field says declaredLength, followed by the given bytes.
    LegacyRscWriter& randomSoundRaw(std::int32_t declaredLength, const std::string& data);
    LegacyRscWriter& ambientArea(const AmbientArea& area);
    // An ambient area whose sound's length field says declaredLength.
    LegacyRscWriter& ambientAreaRaw(std::int32_t declaredLength, const std::string& data, const AmbientArea& area);
    LegacyRscWriter& water(std::int32_t textureIndex, std::int32_t level, float transparency, std::int32_t fogColour);
    // Writes this number in place of the real count: "textures", "models", "fog", "random",
    // "ambient", "water".
    LegacyRscWriter& count(const std::string& field, std::int32_t value);

    std::string bytes() const;
    // The three parts of bytes(): the header, terrain textures and models; the sky images and the
    // reserved block; the fog zones, sounds, ambient areas and water bodies.
    std::string leadingBytes() const;
    std::string imageBytes() const;
    std::string trailingBytes() const;
    // Writes bytes() minus dropLast bytes to path and returns it.
    std::filesystem::path writeTo(const std::filesystem::path& path, std::size_t dropLast = 0) const;

private:
    struct Area {
        std::string sound;   // length field and data
        AmbientArea table;
    };

    bool firstGame() const { return m_type == 1; }
    std::int32_t countOr(const std::string& field, std::size_t real) const;

    int m_type;
    std::array<glm::ivec3, 3> m_skyColours{glm::ivec3{200, 150, 120}, glm::ivec3{120, 160, 220},
                                           glm::ivec3{10, 12, 30}};
    std::array<std::uint16_t, 3> m_skyTexels{0x7E00, 0x3DFF, 0x0842};
    std::vector<std::vector<std::uint16_t>> m_textures;
    std::vector<std::string> m_models;
    std::string m_fog;
    std::size_t m_fogCount = 0;
    std::vector<std::string> m_randomSounds;
    std::vector<Area> m_areas;
    std::string m_water;
    std::size_t m_waterCount = 0;
    std::map<std::string, std::int32_t> m_counts;
};

} // namespace krtest
