// Feeds arbitrary bytes to the DDS reader and decodes every complete level it reports.
#include "legacy/KRBCDecode.h"
#include "legacy/KRDDSFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KRDDSFile file;
    std::string error;
    if (!file.parse(std::vector<std::uint8_t>(data, data + size), &error)) {
        return 0;
    }
    for (int level = 0; level < file.levels(); ++level) {
        const auto bytes = file.levelData(level);
        // Decoding grows each byte to at most 8 output bytes, so the data bounds the work.
        KRBCDecode::decodeLevel(file.fourCC, bytes.data(), bytes.size(), file.levelWidth(level), file.levelHeight(level));
    }
    return 0;
}
