// The BMP writer: channel masks in and out, palettes, whole files, and legacy textures saved through it.
#include "legacy/CBitmap.h"
#include "legacy/KRTexture.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::uint16_t le16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

TEST(CBitmap, SetBitsWidensEachMaskedChannelToEightBits)
{
    const struct {
        const char* label;
        Bytes texel;
        std::uint32_t r, g, b, a;
        Bytes rgba;
    } cases[] = {
        {"1-5-5-5 all set", {0xFF, 0xFF}, 0x7C00, 0x03E0, 0x001F, 0x8000, {255, 255, 255, 255}},
        {"1-5-5-5 ones", {0x21, 0x04}, 0x7C00, 0x03E0, 0x001F, 0x8000, {15, 15, 15, 0}},
        {"5-6-5", {0x1F, 0xF8}, 0xF800, 0x07E0, 0x001F, 0, {255, 0, 255, 0}},
        {"three bytes", {0x10, 0x20, 0x30}, 0xFF0000, 0xFF00, 0xFF, 0, {0x30, 0x20, 0x10, 0}},
        {"four bytes", {1, 2, 3, 4}, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, {1, 2, 3, 4}},
        {"one byte, 3-3-2", {0xFF}, 0xE0, 0x1C, 0x03, 0, {255, 255, 255, 0}},
        {"wide masks keep their top bits", {0x00, 0xFF, 0x03, 0x00}, 0x3FF00, 0, 0, 0xFF000000, {255, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.SetBits(c.texel.data(), 1, 1, c.r, c.g, c.b, c.a));
        EXPECT_EQ(bitmap.pixels(), c.rgba);
        EXPECT_EQ(bitmap.pixelCount(), 1u);
    }
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.SetBits(nullptr, 1, 1, 0xFF, 0, 0, 0));
    const std::uint8_t texel[4] = {};
    EXPECT_FALSE(bitmap.SetBits(texel, 70000, -70000, 0xFF, 0, 0, 0)) << "a store larger than 4 GB is refused";
    EXPECT_TRUE(bitmap.pixels().empty());
    ASSERT_TRUE(bitmap.SetBits(texel, -1, 1, 0xFF, 0, 0, 0));
    EXPECT_EQ(bitmap.pixelCount(), 1u) << "negative sizes count by their magnitude";
    EXPECT_EQ(bitmap.width(), -1);
}

TEST(CBitmap, GetBitsPacksWithMasksAndPadsRows)
{
    // A 3 x 1 image: red, green, blue.
    const std::uint8_t source[] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF};
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.SetBits(source, 3, 1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000));
    const struct {
        const char* label;
        std::uint32_t r, g, b, a;
        bool pad;
        Bytes bytes;
    } cases[] = {
        {"24 bits padded", 0xFF0000, 0xFF00, 0xFF, 0, true, {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0}},
        {"24 bits unpadded", 0xFF0000, 0xFF00, 0xFF, 0, false, {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0}},
        {"16 bits 5-6-5", 0xF800, 0x07E0, 0x001F, 0, true, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0}},
        {"16 bits 1-5-5-5", 0x7C00, 0x03E0, 0x001F, 0x8000, false, {0x00, 0xFC, 0xE0, 0x83, 0x1F, 0x80}},
        {"zero is never widened", 0x3FF, 0, 0, 0, false, {0xFF, 0x03, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::uint32_t length = 0;
        ASSERT_TRUE(bitmap.GetBits(nullptr, length, c.r, c.g, c.b, c.a, c.pad));
        Bytes out(std::max<std::size_t>(length, c.bytes.size()));
        length = static_cast<std::uint32_t>(out.size());
        ASSERT_TRUE(bitmap.GetBits(out.data(), length, c.r, c.g, c.b, c.a, c.pad));
        out.resize(length);
        EXPECT_EQ(out, c.bytes);
    }
    std::uint32_t length = 2;
    Bytes small(2);
    EXPECT_FALSE(bitmap.GetBits(small.data(), length, 0xFF0000, 0xFF00, 0xFF, 0, true)) << "output too small";
}

TEST(CBitmap, PalettedBitsUseTheFixedPalettes)
{
    // 8 pixels: black, white, red, green, blue, grey, dark red, yellow.
    const std::uint8_t source[] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255,
                                   0, 0, 255, 255, 128, 128, 128, 255, 100, 0, 0, 255, 255, 255, 0, 255};
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.SetBits(source, 8, 1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000));
    const struct {
        int bits;
        std::size_t entries;
        Bytes indices;
    } cases[] = {
        {8, 256, {0x00, 0xFF, 0x07, 0x38, 0xC0, 0xA4, 0x03, 0x3F}},
        {4, 16, {0x0F, 0x34, 0x8E, 0x17}},
        {1, 2, {0x45, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        std::uint32_t length = 0;
        std::vector<_BGRA> palette;
        ASSERT_TRUE(bitmap.GetBitsWithPalette(nullptr, length, c.bits, palette, false, true));
        Bytes out(length);
        ASSERT_TRUE(bitmap.GetBitsWithPalette(out.data(), length, c.bits, palette, false, true));
        EXPECT_EQ(out, c.indices);
        EXPECT_EQ(palette.size(), c.entries);
    }
    std::uint32_t length = 0;
    std::vector<_BGRA> palette;
    Bytes out(8);
    length = 8;
    ASSERT_TRUE(bitmap.GetBitsWithPalette(out.data(), length, 8, palette, false, true));
    // Entry 0x3F: red level 7 (255), green level 7 (255), blue level 0; entry 0xA4: red 4 (159), green 4 (159), blue 2 (191).
    EXPECT_EQ(palette[0x3F].red, 255);
    EXPECT_EQ(palette[0x3F].blue, 0);
    EXPECT_EQ(palette[0xA4].red, 159);
    EXPECT_EQ(palette[0xA4].green, 159);
    EXPECT_EQ(palette[0xA4].blue, 191);
    EXPECT_EQ(palette[0xA4].alpha, 255);
    ASSERT_TRUE(bitmap.GetBitsWithPalette(out.data(), length, 8, palette, true, true));
    EXPECT_TRUE(palette.empty()) << "no-palette flag";
    EXPECT_FALSE(bitmap.GetBitsWithPalette(nullptr, length, 24, palette, false, true));
}

TEST(CBitmap, SavedFilesCarryTheirHeadersPaletteAndRows)
{
    krtest::TempDirectory folder;
    const std::uint8_t source[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.SetBits(source, 3, 1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000));
    const struct {
        int bits;
        std::uint32_t paletteEntries, imageBytes, compression, redMask;
        Bytes firstPixelBytes;
    } cases[] = {
        {32, 0, 12, 3, 0xFF, {10, 20, 30, 40}},
        {24, 0, 12, 0, 0, {30, 20, 10}},
        {16, 0, 8, 3, 0xF800, {0xA3, 0x08}},
        {8, 256, 4, 0, 0, {0x00}},
        {4, 16, 4, 0, 0, {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto path = folder / ("image" + std::to_string(c.bits) + ".bmp");
        ASSERT_TRUE(bitmap.Save(path.string(), c.bits));
        const std::string file = krtest::readFile(path);
        const std::uint32_t offset = 122 + 4 * c.paletteEntries;
        ASSERT_EQ(file.size(), offset + c.imageBytes);
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(le32(file, 2), file.size());
        EXPECT_EQ(le32(file, 10), offset);
        EXPECT_EQ(le32(file, 14), 108u);
        EXPECT_EQ(le32(file, 18), 3u);
        EXPECT_EQ(le32(file, 22), 1u);
        EXPECT_EQ(le16(file, 26), 1);
        EXPECT_EQ(le16(file, 28), c.bits);
        EXPECT_EQ(le32(file, 30), c.compression);
        EXPECT_EQ(le32(file, 34), c.imageBytes);
        EXPECT_EQ(le32(file, 38), 3780u);
        EXPECT_EQ(le32(file, 54), c.redMask);
        EXPECT_EQ(Bytes(file.begin() + offset, file.begin() + offset + static_cast<std::ptrdiff_t>(c.firstPixelBytes.size())),
                  c.firstPixelBytes);
    }
    // 24 bits: 9 pixel bytes and 3 zero bytes of row padding.
    const std::string row = krtest::readFile(folder / "image24.bmp").substr(122);
    EXPECT_EQ(row, std::string("\x1E\x14\x0A\x46\x3C\x32\x6E\x64\x5A\0\0\0", 12));
    EXPECT_FALSE(bitmap.Save((folder / "image12.bmp").string(), 20)) << "no 20-bit files";
    EXPECT_EQ(krtest::readFile(folder / "image12.bmp"), "");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(bitmap.Save((folder / "no/such/folder.bmp").string(), 32));
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::StartsWith("File failed to open: " + (folder / "no/such/folder.bmp").string() + "\nNo such file"));
}

TEST(CBitmap, ALegacyTextureSavesAsRGB565)
{
    krtest::TempDirectory folder;
    std::vector<std::uint16_t> pixels(256 * 256, 0);
    pixels[0] = (31 << 10) | (1 << 5) | 7;   // red 31, green 1, blue 7
    pixels[1] = 0x8000 | (3 << 10);          // the opaque bit is dropped
    const KRTexture texture(pixels, pixels.size(), 256, 256, false, false, 1);
    const auto path = folder / "texture.bmp";
    texture.saveToBMPFile(path.string());
    const std::string file = krtest::readFile(path);
    ASSERT_EQ(file.size(), 122u + 131072u);
    EXPECT_EQ(le32(file, 10), 122u);
    EXPECT_EQ(le32(file, 34), 131072u);
    EXPECT_EQ(le16(file, 28), 16);
    // Red and blue keep their 5 bits; green 1 becomes 3 in six bits.
    EXPECT_EQ(le16(file, 122), (31 << 11) | (3 << 5) | 7);
    EXPECT_EQ(le16(file, 124), 3 << 11);

    const KRTexture empty({}, 0, 0, 0, false, false, 1);
    testing::internal::CaptureStdout();
    empty.saveToBMPFile((folder / "empty.bmp").string());
    texture.saveToBMPFile((folder / "missing/texture.bmp").string());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, testing::StartsWith("Failed to save bitmap! set bits failed"));
    EXPECT_THAT(log, testing::EndsWith("Failed to save bitmap!"));
}

} // namespace
