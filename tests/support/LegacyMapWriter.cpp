#include "support/LegacyMapWriter.h"

#include "support/TempDirectory.h"

#include <stdexcept>

namespace krtest {

namespace {

int sideOf(int type)
{
    switch (type) {
    case 0: return 1024;
    case 1: return 512;
    case 2: return 2048;
    case 3: return 4096;
    case 4: return 256;
    case 5: return 512;
    default: throw std::invalid_argument("LegacyMapWriter: no map type " + std::to_string(type));
    }
}

void putBytes(std::string& out, const std::vector<std::uint8_t>& grid)
{
    out.append(reinterpret_cast<const char*>(grid.data()), grid.size());
}

void putWords(std::string& out, const std::vector<std::uint16_t>& grid)
{
    for (std::uint16_t value : grid) {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>(value >> 8));
    }
}

void putNarrowWords(std::string& out, const std::vector<std::uint16_t>& grid)
{
    for (std::uint16_t value : grid) {
        out.push_back(static_cast<char>(value & 0xFF));
    }
}

} // namespace

LegacyMapWriter::LegacyMapWriter(int type) : m_type(type), m_side(sideOf(type))
{
    const auto cells = static_cast<std::size_t>(m_side) * m_side;
    const auto halfCells = cells / 4;
    m_height.assign(cells, 0);
    m_objectHeight.assign(cells, 0);
    m_dusk.assign(cells, 0);
    m_day.assign(cells, 0);
    m_night.assign(cells, 0);
    m_water.assign(cells, firstGame() ? 255 : 0);
    m_fog.assign(halfCells, 0);
    m_ambient.assign(halfCells, 0);
    m_texture.assign(cells, 1);
    m_secondary.assign(cells, 1);
    m_objects.assign(cells, 0xFFFF);
    m_flags.assign(cells, 0);
}

std::size_t LegacyMapWriter::cell(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_side || y >= m_side) {
        throw std::out_of_range("LegacyMapWriter: cell outside the map");
    }
    return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * m_side;
}

std::size_t LegacyMapWriter::halfCell(int x, int y) const
{
    if (x < 0 || y < 0 || x >= halfSide() || y >= halfSide()) {
        throw std::out_of_range("LegacyMapWriter: half-resolution cell outside the map");
    }
    return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * halfSide();
}

LegacyMapWriter& LegacyMapWriter::wideObjects(bool wide)
{
    m_wide = wide;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::fillHeight(std::uint8_t value)
{
    m_height.assign(m_height.size(), value);
    return *this;
}

LegacyMapWriter& LegacyMapWriter::height(int x, int y, std::uint8_t value)
{
    m_height[cell(x, y)] = value;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::texture(int x, int y, std::uint16_t primary, std::uint16_t secondary)
{
    m_texture[cell(x, y)] = primary;
    m_secondary[cell(x, y)] = secondary;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::object(int x, int y, std::uint16_t index)
{
    m_objects[cell(x, y)] = index;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::flags(int x, int y, std::uint16_t value)
{
    m_flags[cell(x, y)] = value;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::fillLight(std::uint8_t dusk, std::uint8_t day, std::uint8_t night)
{
    m_dusk.assign(m_dusk.size(), dusk);
    m_day.assign(m_day.size(), day);
    m_night.assign(m_night.size(), night);
    return *this;
}

LegacyMapWriter& LegacyMapWriter::light(int x, int y, std::uint8_t dusk, std::uint8_t day, std::uint8_t night)
{
    m_dusk[cell(x, y)] = dusk;
    m_day[cell(x, y)] = day;
    m_night[cell(x, y)] = night;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::water(int x, int y, std::uint8_t body)
{
    m_water[cell(x, y)] = body;
    m_flags[cell(x, y)] |= 0x80;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::waterLevel(int x, int y, std::uint8_t level)
{
    m_water[cell(x, y)] = level;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::objectHeight(int x, int y, std::uint8_t value)
{
    m_objectHeight[cell(x, y)] = value;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::fog(int halfX, int halfY, std::uint8_t zonePlusOne)
{
    m_fog[halfCell(halfX, halfY)] = zonePlusOne;
    return *this;
}

LegacyMapWriter& LegacyMapWriter::ambient(int halfX, int halfY, std::uint8_t area)
{
    m_ambient[halfCell(halfX, halfY)] = area;
    return *this;
}

std::string LegacyMapWriter::bytes() const
{
    std::string out;
    putBytes(out, m_height);
    if (firstGame()) {
        putNarrowWords(out, m_texture);
        putNarrowWords(out, m_secondary);
        putNarrowWords(out, m_objects);
        putNarrowWords(out, m_flags);
        putBytes(out, m_day);
    } else {
        putWords(out, m_texture);
        putWords(out, m_secondary);
        m_wide ? putWords(out, m_objects) : putNarrowWords(out, m_objects);
        putWords(out, m_flags);
        putBytes(out, m_dusk);
        putBytes(out, m_day);
        putBytes(out, m_night);
    }
    putBytes(out, m_water);
    putBytes(out, m_objectHeight);
    putBytes(out, m_fog);
    putBytes(out, m_ambient);
    return out;
}

std::filesystem::path LegacyMapWriter::writeTo(const std::filesystem::path& path, std::size_t dropLast,
                                               std::size_t extraBytes) const
{
    std::string content = bytes();
    content.resize(content.size() - std::min(dropLast, content.size()));
    content.append(extraBytes, '\0');
    writeFile(path, content);
    return path;
}

} // namespace krtest
