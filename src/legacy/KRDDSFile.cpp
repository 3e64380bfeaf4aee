#include "legacy/KRDDSFile.h"

#include "legacy/KRByteCursor.h"
#include "legacy/KRFileBytes.h"

#include <algorithm>

namespace {

int blockSizeFor(const std::string& fourCC)
{
    if (fourCC == "DXT1" || fourCC == "ATI1") {
        return 8;
    }
    if (fourCC == "DXT5" || fourCC == "ATI2") {
        return 16;
    }
    return 0;
}

// Texels along one side at a level; shifts of 32 or more leave one texel.
int sideAt(std::uint32_t size, int level)
{
    const std::uint32_t side = level >= 32 ? 0u : size >> level;
    return static_cast<int>(std::min<std::uint32_t>(std::max<std::uint32_t>(side, 1u), 0x7FFFFFFFu));
}

bool refuse(std::string* error, const std::string& reason)
{
    if (error) {
        *error = reason;
    }
    return false;
}

} // namespace

bool KRDDSFile::read(const std::string& path, std::string* error)
{
    const KRFileBytes file(path);
    if (!file.isOpen()) {
        return refuse(error, "could not be opened");
    }
    return parse(std::vector<std::uint8_t>(file.bytes().begin(), file.bytes().end()), error);
}

bool KRDDSFile::parse(std::vector<std::uint8_t> fileBytes, std::string* error)
{
    bytes = std::move(fileBytes);
    KRByteCursor in(bytes, "DDS");
    const std::string magic = in.getFixedString(4, 4, "magic");
    if (bytes.size() < kHeaderBytes || magic != "DDS ") {
        return refuse(error, "not a DDS file");
    }
    in.skip(8, "header size and flags");
    height = in.getUint32("height");
    width = in.getUint32("width");
    in.skip(8, "pitch and depth");
    mipCount = in.getInt32("mip count");
    in.skip(80 - in.position(), "reserved words");
    pixelFormatFlags = in.getUint32("pixel-format flags");
    const auto code = in.getBytes(4, "FourCC");
    fourCC.assign(code.begin(), code.end());
    blockSize = blockSizeFor(fourCC);
    if (blockSize == 0) {
        return refuse(error, "unsupported FourCC '" + fourCC + "'");
    }
    if (width == 0 || height == 0) {
        return refuse(error, "zero-sized image");
    }
    if (levels() == 0) {
        return refuse(error, "holds no complete level");
    }
    return true;
}

int KRDDSFile::levelWidth(int level) const
{
    return sideAt(width, level);
}

int KRDDSFile::levelHeight(int level) const
{
    return sideAt(height, level);
}

std::uint64_t KRDDSFile::levelBytes(int level) const
{
    const std::uint64_t across = (static_cast<std::uint64_t>(levelWidth(level)) + 3) / 4;
    const std::uint64_t down = (static_cast<std::uint64_t>(levelHeight(level)) + 3) / 4;
    return across * down * static_cast<std::uint64_t>(blockSize);   // at most 2^29 x 2^29 x 16
}

std::uint64_t KRDDSFile::levelOffset(int level) const
{
    std::uint64_t offset = kHeaderBytes;
    for (int i = 0; i < level; ++i) {
        offset += levelBytes(i);
    }
    return offset;
}

int KRDDSFile::levels() const
{
    if (blockSize == 0 || width == 0 || height == 0) {
        return 0;
    }
    // No image has more levels than its chain down to 1 x 1, whatever the header says.
    int fullChain = 1;
    for (std::uint32_t side = std::max(width, height); side > 1; side >>= 1) {
        ++fullChain;
    }
    const int most = std::min(std::max(1, mipCount), fullChain);
    std::uint64_t end = kHeaderBytes;
    int complete = 0;
    while (complete < most) {
        end += levelBytes(complete);
        if (end > bytes.size()) {
            break;
        }
        ++complete;
    }
    return complete;
}

std::span<const std::uint8_t> KRDDSFile::levelData(int level) const
{
    if (level < 0 || level >= levels()) {
        return {};
    }
    return std::span<const std::uint8_t>(bytes).subspan(static_cast<std::size_t>(levelOffset(level)),
                                                         static_cast<std::size_t>(levelBytes(level)));
}
