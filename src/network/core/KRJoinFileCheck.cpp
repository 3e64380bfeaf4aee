#include "network/core/KRJoinFileCheck.h"

#include <zlib.h>

std::uint32_t KRJoinFileCheck::contentCrc(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return 0;
    std::vector<char> block(64 * 1024);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        const std::streamsize count = in.gcount();
        if (count > 0)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), uInt(count));
    }
    if (in.bad())
        return 0;
    return std::uint32_t(crc);
}
