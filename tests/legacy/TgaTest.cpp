// TGA reading: uncompressed and run-length-encoded true-colour images, and refused files.
#include "legacy/Tga.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An 18-byte header of the given image type, size and bits, followed by the pixel bytes.
std::string tga(std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint8_t bits, const Bytes& data,
                std::uint8_t idLength = 0)
{
    std::string file(18, '\0');
    file[0] = static_cast<char>(idLength);
    file[2] = static_cast<char>(type);
    file[12] = static_cast<char>(width & 0xFF);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF);
    file[15] = static_cast<char>(height >> 8);
    file[16] = static_cast<char>(bits);
    return file + std::string(data.begin(), data.end());
}

TEST(Tga, ReadsUncompressedAndRunLengthImages)
{
    const struct {
        const char* label;
        std::string file;
        bool compressed;
        int bits;
        std::uint32_t size;
        Bytes pixels;
    } cases[] = {
        {"uncompressed 24-bit as stored", tga(2, 2, 1, 24, {1, 2, 3, 4, 5, 6}), false, 24, 6, {1, 2, 3, 4, 5, 6}},
        {"uncompressed 32-bit", tga(2, 1, 1, 32, {1, 2, 3, 4}), false, 32, 4, {1, 2, 3, 4}},
        {"short uncompressed file leaves zeros", tga(2, 2, 1, 24, {9, 9}), false, 24, 6, {9, 9, 0, 0, 0, 0}},
        // A run of three copies of one pixel, then one literal pixel; stored blue first, read as red first.
        {"run-length 24-bit", tga(10, 4, 1, 24, {0x82, 1, 2, 3, 0x00, 4, 5, 6}), true, 24, 12,
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 0, 0, 0, 0}},
        {"run-length 32-bit literals", tga(10, 2, 1, 32, {0x01, 1, 2, 3, 4, 5, 6, 7, 8}), true, 32, 8, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"a run longer than the image stops at its end", tga(10, 2, 1, 32, {0xFF, 1, 2, 3, 4}), true, 32, 8, {3, 2, 1, 4, 3, 2, 1, 4}},
        {"truncated run-length data leaves zeros", tga(10, 2, 1, 32, {0x01, 1, 2, 3, 4, 5}), true, 32, 8, {3, 2, 1, 4, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        krtest::TempDirectory folder;
        krtest::writeFile(folder / "image.tga", c.file);
        const Tga image((folder / "image.tga").string());
        EXPECT_EQ(image.isCompressed(), c.compressed);
        EXPECT_EQ(image.getBitsPerPixel(), c.bits);
        EXPECT_EQ(image.getSize(), c.size);
        EXPECT_EQ(image.getPixels(), c.pixels);
    }
}

TEST(Tga, RefusesWhatItCannotRead)
{
    const struct {
        const char* label;
        std::string file;
        const char* message;
    } cases[] = {
        {"missing", "", "File Not Found."},
        {"identification field", tga(2, 1, 1, 24, {1, 2, 3}, 5), "Invalid File Format. Required: 24 or 32 Bit TGA File."},
        {"colour-mapped", tga(1, 1, 1, 24, {1, 2, 3}), "Invalid File Format. Required: 24 or 32 Bit TGA File."},
        {"shorter than a header", tga(2, 1, 1, 24, {}).substr(0, 17), "Invalid File Format. Required: 24 or 32 Bit TGA File."},
        {"16-bit", tga(2, 1, 1, 16, {1, 2}), "Invalid File Format. Required: 24 or 32 Bit Image."},
        {"8-bit run-length", tga(10, 1, 1, 8, {0, 1}), "Invalid File Format. Required: 24 or 32 Bit Image."},
        {"huge uncompressed", tga(2, 65535, 65535, 32, {1, 2, 3, 4}), "Invalid File Format. Image larger than its file."},
        {"huge run-length", tga(10, 65535, 65535, 24, {0xFF, 1, 2, 3}), "Invalid File Format. Image larger than its file."},
        // 32768 x 32768 x 4 bytes is exactly 2^32: cut to 32 bits it would read as an empty image.
        {"size that wraps 32 bits", tga(2, 32768, 32768, 32, {1, 2, 3, 4}), "Invalid File Format. Image larger than its file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        krtest::TempDirectory folder;
        const auto path = folder / "image.tga";
        if (!c.file.empty()) {
            krtest::writeFile(path, c.file);
        }
        try {
            Tga image(path.string());
            ADD_FAILURE() << "read";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
