#include "legacy/Tga.h"

#include "legacy/KRByteCursor.h"
#include "legacy/KRFileBytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::array<std::uint8_t, 12> kUncompressed = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kRunLength = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The most one file byte can expand to: a run packet of 128 three-byte pixels in four bytes
// fills 512 bytes of the RGBA buffer.
constexpr std::uint64_t kMostExpansion = 128;

} // namespace

Tga::Tga(const std::string& path)
{
    const KRFileBytes file(path);
    if (!file.isOpen()) {
        throw std::invalid_argument("File Not Found.");
    }
    KRByteCursor in(file.bytes(), path);
    const auto header = in.getBytes(18, "header");
    if (header.size() != 18 || (!std::equal(kUncompressed.begin(), kUncompressed.end(), header.begin()) &&
                                !std::equal(kRunLength.begin(), kRunLength.end(), header.begin()))) {
        throw std::invalid_argument("Invalid File Format. Required: 24 or 32 Bit TGA File.");
    }
    m_compressed = header[2] == 10;
    m_width = static_cast<std::uint16_t>(header[12] | (header[13] << 8));
    m_height = static_cast<std::uint16_t>(header[14] | (header[15] << 8));
    m_bitsPerPixel = header[16];
    if (m_bitsPerPixel != 24 && m_bitsPerPixel != 32) {
        throw std::invalid_argument("Invalid File Format. Required: 24 or 32 Bit Image.");
    }
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(m_width) * m_height;
    const std::uint64_t sizeBytes = pixelCount * static_cast<std::uint64_t>(m_bitsPerPixel) / 8;
    m_size = static_cast<std::uint32_t>(sizeBytes);
    // Checked before the size is cut to 32 bits, so a size that wraps cannot pass as a small one.
    const std::uint64_t bufferBytes = m_compressed ? pixelCount * 4 : sizeBytes;
    if (bufferBytes > (static_cast<std::uint64_t>(in.remaining()) + 1) * kMostExpansion) {
        throw std::invalid_argument("Invalid File Format. Image larger than its file.");
    }
    if (m_compressed) {
        readRunLength(in);
        return;
    }
    m_pixels.assign(m_size, 0);
    const std::size_t available = std::min<std::size_t>(m_size, in.remaining());
    const auto data = in.getBytes(available, "pixels");
    std::copy(data.begin(), data.end(), m_pixels.begin());
}

void Tga::readRunLength(KRByteCursor& in)
{
    const std::size_t pixelBytes = static_cast<std::size_t>(m_bitsPerPixel) / 8;
    const std::size_t pixelCount = static_cast<std::size_t>(m_width) * m_height;
    m_pixels.assign(pixelCount * 4, 0);
    std::size_t produced = 0, written = 0;
    auto put = [&](const std::uint8_t* bgra) {
        const std::uint8_t rgba[4] = {bgra[2], bgra[1], bgra[0], pixelBytes == 4 ? bgra[3] : std::uint8_t{0}};
        for (std::size_t i = 0; i < pixelBytes && written < m_pixels.size(); ++i) {
            m_pixels[written++] = rgba[i];
        }
        ++produced;
    };
    while (produced < pixelCount && in.ok() && in.remaining() > 0) {
        const std::uint8_t packet = in.getUint8("packet");
        const auto first = in.getBytes(pixelBytes, "pixel");
        if (!in.ok()) {
            break;
        }
        if (packet >= 128) {
            for (int i = 0; i < packet - 127 && produced < pixelCount; ++i) {
                put(first.data());
            }
            continue;
        }
        put(first.data());
        for (int i = 0; i < packet && produced < pixelCount; ++i) {
            const auto next = in.getBytes(pixelBytes, "pixel");
            if (!in.ok()) {
                return;
            }
            put(next.data());
        }
    }
}
