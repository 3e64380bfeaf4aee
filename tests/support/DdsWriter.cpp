#include "support/DdsWriter.h"

#include "support/TempDirectory.h"

#include <algorithm>

namespace krtest {

namespace {

void putUint32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

DdsWriter::DdsWriter(std::string fourCC, std::uint32_t width, std::uint32_t height)
    : m_fourCC(std::move(fourCC)), m_width(width), m_height(height)
{
}

DdsWriter& DdsWriter::mipCount(std::int32_t count)
{
    m_mipCount = count;
    return *this;
}

DdsWriter& DdsWriter::pixelFormatFlags(std::uint32_t flags)
{
    m_flags = flags;
    return *this;
}

DdsWriter& DdsWriter::data(const std::string& bytes)
{
    m_data += bytes;
    return *this;
}

DdsWriter& DdsWriter::levelsOf(const std::string& block)
{
    for (int level = 0; level < std::max(1, m_mipCount); ++level) {
        const std::uint32_t w = std::max(1u, m_width >> level), h = std::max(1u, m_height >> level);
        for (std::uint32_t i = 0; i < ((w + 3) / 4) * ((h + 3) / 4); ++i) {
            m_data += block;
        }
    }
    return *this;
}

std::string DdsWriter::bytes() const
{
    std::string out(128, '\0');
    out.replace(0, 4, "DDS ");
    putUint32(out, 4, 124);
    putUint32(out, 12, m_height);
    putUint32(out, 16, m_width);
    putUint32(out, 28, static_cast<std::uint32_t>(m_mipCount));
    putUint32(out, 76, 32);
    putUint32(out, 80, m_flags);
    out.replace(84, 4, (m_fourCC + std::string(4, '\0')).substr(0, 4));
    return out + m_data;
}

std::filesystem::path DdsWriter::writeTo(const std::filesystem::path& path) const
{
    writeFile(path, bytes());
    return path;
}

} // namespace krtest
