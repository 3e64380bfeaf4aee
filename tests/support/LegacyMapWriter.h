// Builds small legacy .MAP files for tests, in both layouts and every map size. Every grid
// starts empty (height 0, texture 1, no object, no flags, no water, no fog); the setters
// change single cells and return the writer, so a fixture reads as a chain of facts.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace krtest {

class LegacyMapWriter {
public:
    // type: the map type number (0 default, 1 first-game layout, 2 Mega, 3 Mega2x, 4 Small, 5 Medium).
    explicit LegacyMapWriter(int type);
    template <typename MapType, std::enable_if_t<std::is_enum_v<MapType>, int> = 0>
    explicit LegacyMapWriter(MapType type) : LegacyMapWriter(static_cast<int>(type))
    {
    }

    int side() const { return m_side; }
    int halfSide() const { return m_side / 2; }

    LegacyMapWriter& wideObjects(bool wide = true);     // second-game layout: 2-byte object cells
    LegacyMapWriter& fillHeight(std::uint8_t height);
    LegacyMapWriter& height(int x, int y, std::uint8_t height);
    LegacyMapWriter& texture(int x, int y, std::uint16_t primary, std::uint16_t secondary);
    LegacyMapWriter& object(int x, int y, std::uint16_t index);   // 0xFFFF none
    LegacyMapWriter& landing(int x, int y) { return object(x, y, 0xFFFE); }
    LegacyMapWriter& flags(int x, int y, std::uint16_t flags);
    LegacyMapWriter& fillLight(std::uint8_t dusk, std::uint8_t day, std::uint8_t night);
    LegacyMapWriter& light(int x, int y, std::uint8_t dusk, std::uint8_t day, std::uint8_t night);
    // Second-game layout: the cell's water body, with the authored water flag (bit 7) set.
    LegacyMapWriter& water(int x, int y, std::uint8_t body);
    // First-game layout: the cell's water level byte (255 = none, the default there).
    LegacyMapWriter& waterLevel(int x, int y, std::uint8_t level);
    LegacyMapWriter& objectHeight(int x, int y, std::uint8_t height);
    LegacyMapWriter& fog(int halfX, int halfY, std::uint8_t zonePlusOne);
    LegacyMapWriter& ambient(int halfX, int halfY, std::uint8_t area);

    // The file's bytes in the layout of the type.
    std::string bytes() const;
    // Writes bytes() (minus dropLast bytes, plus extraBytes zero bytes) to path and returns it.
    std::filesystem::path writeTo(const std::filesystem::path& path, std::size_t dropLast = 0,
                                  std::size_t extraBytes = 0) const;

private:
    std::size_t cell(int x, int y) const;
    std::size_t halfCell(int x, int y) const;
    bool firstGame() const { return m_type == 1; }

    int m_type;
    int m_side;
    bool m_wide = false;
    std::vector<std::uint8_t> m_height, m_objectHeight, m_dusk, m_day, m_night, m_water, m_fog, m_ambient;
    std::vector<std::uint16_t> m_texture, m_secondary, m_objects, m_flags;
};

} // namespace krtest
