// What a guest checks about the files a host's hunt needs before joining it.
#pragma once
#include <cstdint>
#include <filesystem>

class KRJoinFileCheck {
public:
    // CRC-32 (zlib conventions, initial value 0) of a whole file, read in blocks of 64 KiB;
    // 0 when it cannot be opened or a read fails.
    static std::uint32_t contentCrc(const std::filesystem::path& file);
};
