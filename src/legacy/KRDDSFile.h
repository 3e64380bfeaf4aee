// A DirectDraw Surface file of the block-compressed kinds the HD sidecars use: BC1 ("DXT1"),
// BC3 ("DXT5"), BC4 ("ATI1") and BC5 ("ATI2"), with its mip levels one after another from byte 128.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class KRDDSFile {
public:
    static constexpr std::size_t kHeaderBytes = 128;   // magic "DDS " and the 124-byte header

    // Reads and parses the whole file; false with the reason in error (may be null) when it is unusable.
    bool read(const std::string& path, std::string* error);
    // Takes the bytes of a whole file; false with the reason in error (may be null) when they are unusable.
    bool parse(std::vector<std::uint8_t> bytes, std::string* error);

    // Complete levels counted from level 0, at most max(1, mip count) and never past 1 x 1.
    int levels() const;
    // Size of a level in texels (at least 1 each way) and in bytes (whole 4 x 4 blocks).
    int levelWidth(int level) const;
    int levelHeight(int level) const;
    std::uint64_t levelBytes(int level) const;
    // The bytes of a complete level, empty for a level outside levels().
    std::span<const std::uint8_t> levelData(int level) const;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t mipCount = 0;          // as the header says
    std::string fourCC;                 // four characters
    std::uint32_t pixelFormatFlags = 0;
    std::int32_t blockSize = 0;         // bytes per 4 x 4 block: 8 or 16
    std::vector<std::uint8_t> bytes;    // the whole file

private:
    std::uint64_t levelOffset(int level) const;
};
