// Builds small DirectDraw Surface files for tests: the 128-byte header and the level bytes given.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace krtest {

class DdsWriter {
public:
    DdsWriter(std::string fourCC, std::uint32_t width, std::uint32_t height);

    DdsWriter& mipCount(std::int32_t count);
    DdsWriter& pixelFormatFlags(std::uint32_t flags);
    // Appends bytes after the header (level data, one level after another).
    DdsWriter& data(const std::string& bytes);
    // Appends every level of a full chain (as many as the mip count), each block copied from block.
    DdsWriter& levelsOf(const std::string& block);

    std::string bytes() const;
    std::filesystem::path writeTo(const std::filesystem::path& path) const;

private:
    std::string m_fourCC;
    std::uint32_t m_width, m_height;
    std::int32_t m_mipCount = 1;
    std::uint32_t m_flags = 4;   // a FourCC is present
    std::string m_data;
};

} // namespace krtest
