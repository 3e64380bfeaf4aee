// Builds one world-object model record of a legacy .RSC file: the 64-byte object info, the
// mesh (from the shared mesh writer: vertices, faces, a 256-texel-wide skin), the parts table,
// the far sprite (second-game layout) and an optional vertex animation.
#pragma once
#include "support/LegacyMeshWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace krtest {

class LegacyRscModelWriter : public LegacyMeshWriter<LegacyRscModelWriter> {
public:
    // Double-sided opacity faces: what the reader counts as foliage.
    static constexpr std::uint16_t kFoliageFace = 0x0001 | 0x0004;

    // A box of the given size standing on the ground, its skin one opaque colour.
    static LegacyRscModelWriter block(glm::vec3 size, std::uint16_t colour);

    // Object-info field 0 … 15 (0 radius, 1 bottom, 2 top, 3 shadow length, 7 flags).
    LegacyRscModelWriter& info(int field, std::int32_t value);
    // count parts of zero bytes, after the named ones.
    LegacyRscModelWriter& parts(int count);
    // A named part with its pivot (file coordinates) and parent (−1 none).
    LegacyRscModelWriter& part(const std::string& name, glm::vec3 pivot, std::int16_t parent);
    LegacyRscModelWriter& spriteTexel(std::uint16_t texel);
    // A looping clip: each frame lists x, y, z per animated vertex as stored 16-bit values.
    // Sets the object's animated flag (bit 31).
    LegacyRscModelWriter& animation(std::int32_t kps, const std::vector<std::vector<std::int16_t>>& frames);
    // Writes this number in place of the real one: "vertices", "faces", "parts", "texture",
    // "animationVertices", "kps", "frames" (the stored frame count minus one).
    LegacyRscModelWriter& headerCount(const std::string& field, std::int32_t value);

    // The record in the layout of a first-game map (no sprite) or a second-game one.
    std::string bytes(bool firstGame) const;

private:
    std::int32_t countOr(const std::string& field, std::int32_t real) const;

    struct NamedPart {
        std::string name;
        glm::vec3 pivot;
        std::int16_t parent;
    };

    std::array<std::int32_t, 16> m_info{};
    std::vector<NamedPart> m_namedParts;
    int m_parts = 0;
    std::uint16_t m_spriteTexel = 0;
    std::int32_t m_kps = 0;
    std::vector<std::vector<std::int16_t>> m_frames;
    std::map<std::string, std::int32_t> m_counts;
};

} // namespace krtest
