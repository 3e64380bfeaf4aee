// A reader of uncompressed and run-length-encoded 24- and 32-bit TGA images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Tga {
public:
    // Reads the whole file; throws std::invalid_argument "File Not Found.", "Invalid File Format.
    // Required: 24 or 32 Bit TGA File.", "Invalid File Format. Required: 24 or 32 Bit Image." or,
    // for a size the file could never hold, "Invalid File Format. Image larger than its file.".
    explicit Tga(const std::string& path);

    bool isCompressed() const { return m_compressed; }
    std::uint16_t getWidth() const { return m_width; }
    std::uint16_t getHeight() const { return m_height; }
    int getBitsPerPixel() const { return m_bitsPerPixel; }
    std::uint32_t getSize() const { return m_size; }   // bytes of the uncompressed pixel data
    // Uncompressed: the file's bytes (blue, green, red[, alpha]). Run-length-encoded: red,
    // green, blue[, alpha] from the start of a width x height x 4 buffer. A short file leaves
    // the unread part zero.
    const std::vector<std::uint8_t>& getPixels() const { return m_pixels; }

private:
    void readRunLength(class KRByteCursor& in);

    bool m_compressed = false;
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    int m_bitsPerPixel = 0;
    std::uint32_t m_size = 0;
    std::vector<std::uint8_t> m_pixels;
};
