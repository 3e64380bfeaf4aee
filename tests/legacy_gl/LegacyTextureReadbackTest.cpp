// Legacy and RGBA textures uploaded to a real OpenGL device and read back: block-compressed
// levels must read back as the CPU decoder decodes them, legacy images in their channel order.
#include "GLTestContext.h"
#include "legacy/KRBCDecode.h"
#include "legacy/KRTexture.h"
#include "legacy/KRTextureRGBA.h"
#include "support/DdsWriter.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <stb_dxt.h>

#include <cstdlib>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The texture device is the test's GL device for the test's lifetime.
struct DeviceScope {
    explicit DeviceScope(KRRhiDevice& device) { KRTexture::setDevice(&device); }
    ~DeviceScope() { KRTexture::setDevice(nullptr); }
};

// A 16 x 8 RGBA image with colour varying along both axes and alpha along x.
Bytes pattern()
{
    Bytes rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 32),
                                     static_cast<std::uint8_t>(255 - x * 8), static_cast<std::uint8_t>(x * 17)});
        }
    }
    return rgba;
}

// Blocks of the pattern: BC1 (colour), BC3 (alpha and colour), BC4 (red) or BC5 (red and green).
std::string encode(const std::string& fourCC, const Bytes& rgba, int width, int height)
{
    std::string blocks;
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4) {
            std::uint8_t source[64], red[16], green[16], block[16];
            for (int i = 0; i < 16; ++i) {
                const std::size_t at = (static_cast<std::size_t>(by + i / 4) * static_cast<std::size_t>(width) + static_cast<std::size_t>(bx + i % 4)) * 4;
                std::copy(rgba.begin() + static_cast<std::ptrdiff_t>(at), rgba.begin() + static_cast<std::ptrdiff_t>(at) + 4, source + i * 4);
                red[i] = rgba[at];
                green[i] = rgba[at + 1];
            }
            if (fourCC == "DXT1" || fourCC == "DXT5") {
                stb_compress_dxt_block(block, source, fourCC == "DXT5", STB_DXT_HIGHQUAL);
                blocks.append(reinterpret_cast<const char*>(block), fourCC == "DXT5" ? 16 : 8);
            } else {
                stb_compress_bc4_block(block, red);
                blocks.append(reinterpret_cast<const char*>(block), 8);
                if (fourCC == "ATI2") {
                    stb_compress_bc4_block(block, green);
                    blocks.append(reinterpret_cast<const char*>(block), 8);
                }
            }
        }
    }
    return blocks;
}

// Blocks whose texels all take an end value (or transparent black in three-colour BC1 blocks),
// for a 16 x 8 level: these decode alike everywhere.
std::string exactBlocks(const std::string& fourCC)
{
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    auto bc1 = [&](std::string& out) {
        std::uint16_t p = static_cast<std::uint16_t>(next() >> 16), q = static_cast<std::uint16_t>(next() >> 16);
        const bool threeColour = next() & 0x100;
        if ((p < q) != threeColour) {
            std::swap(p, q);
        }
        // Indices 0 and 1, and in three-colour blocks 3 (transparent black) as well.
        const std::uint32_t ends = next() & 0x55555555u;
        const std::uint32_t indices = ends | (threeColour ? (next() & ends) << 1 : 0u);
        const std::uint8_t block[8] = {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(q), std::uint8_t(q >> 8),
                                       std::uint8_t(indices), std::uint8_t(indices >> 8), std::uint8_t(indices >> 16),
                                       std::uint8_t(indices >> 24)};
        out.append(reinterpret_cast<const char*>(block), 8);
    };
    auto bc4 = [&](std::string& out) {
        std::uint8_t block[8] = {std::uint8_t(next() >> 24), std::uint8_t(next() >> 24)};
        for (int texel = 0; texel < 16; ++texel) {
            if (next() & 0x1000) {   // index 1 in this texel's three bits
                block[2 + (texel * 3) / 8] |= static_cast<std::uint8_t>(1u << ((texel * 3) % 8));
            }
        }
        out.append(reinterpret_cast<const char*>(block), 8);
    };
    std::string blocks;
    for (int i = 0; i < 8; ++i) {
        if (fourCC == "DXT1") {
            bc1(blocks);
        } else if (fourCC == "DXT5") {
            bc4(blocks);
            const auto at = blocks.size();
            bc1(blocks);
            blocks[at + 4] = blocks[at + 5] = blocks[at + 6] = blocks[at + 7] = 0x55;   // the colour half is always four-colour
        } else {
            bc4(blocks);
            if (fourCC == "ATI2") {
                bc4(blocks);
            }
        }
    }
    return blocks;
}

// The largest difference between two images of one size, byte by byte.
int largestDifference(const Bytes& a, const Bytes& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    }
    return largest;
}

TEST(LegacyTextureReadback, CompressedLevelsReadBackAsTheCPUDecodesThem)
{
    KR_OPEN_GL(gl, 8, 8);
    DeviceScope scope(gl->device());
    const KRRhiCaps& caps = gl->device().caps();
    const Bytes source = pattern();
    // Encoded images also use interpolated values, which GPUs may round one step apart (the
    // decoders of the block formats allow it).
    const struct {
        const char* label;
        const char* fourCC;
        std::string level0;
        bool supported;
        int tolerance;
    } cases[] = {
        {"BC1 end values", "DXT1", exactBlocks("DXT1"), caps.bcTextures, 0},
        {"BC3 end values", "DXT5", exactBlocks("DXT5"), caps.bcTextures, 0},
        {"BC4 end values", "ATI1", exactBlocks("ATI1"), caps.rgtcTextures, 0},
        {"BC5 end values", "ATI2", exactBlocks("ATI2"), caps.rgtcTextures, 0},
        {"BC1 encoded", "DXT1", encode("DXT1", source, 16, 8), caps.bcTextures, 1},
        {"BC3 encoded", "DXT5", encode("DXT5", source, 16, 8), caps.bcTextures, 1},
        {"BC4 encoded", "ATI1", encode("ATI1", source, 16, 8), caps.rgtcTextures, 1},
        {"BC5 encoded", "ATI2", encode("ATI2", source, 16, 8), caps.rgtcTextures, 1},
    };
    krtest::TempDirectory folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.supported) {
            std::cout << "the driver cannot sample " << c.fourCC << "\n";
            continue;
        }
        const auto path = krtest::DdsWriter(c.fourCC, 16, 8).data(c.level0).writeTo(folder / "level.dds");
        KRRhiFormat format = KRRhiFormat::None;
        testing::internal::CaptureStdout();
        auto texture = KRTexture::loadCompressedDDSTexture(path.string(), "Albedo", &format);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(texture);
        Bytes readBack(16 * 8 * 4);
        ASSERT_TRUE(texture->readbackRGBA8(0, 0, readBack.data(), readBack.size()));
        const Bytes decoded = KRBCDecode::decodeLevel(c.fourCC, reinterpret_cast<const std::uint8_t*>(c.level0.data()),
                                                      c.level0.size(), 16, 8);
        ASSERT_EQ(decoded.size(), readBack.size());
        EXPECT_LE(largestDifference(decoded, readBack), c.tolerance);
        if (c.tolerance == 0) {
            EXPECT_EQ(decoded, readBack);
        }
    }
}

TEST(LegacyTextureReadback, LegacyImagesReadBackInTheirChannelOrder)
{
    KR_OPEN_GL(gl, 8, 8);
    DeviceScope scope(gl->device());
    // Red 31, green 16, blue 1; and an opaque-bit-less texel that cut-out makes transparent.
    const std::uint16_t colour = (31 << 10) | (16 << 5) | 1;
    const struct {
        const char* label;
        std::vector<std::uint16_t> pixels;
        bool alphaFlags;
        int upscale;
        int width;
        Bytes first, last;
    } cases[] = {
        {"plain", {colour, 0x0000}, false, 1, 2, {8, 132, 255, 255}, {0, 0, 0, 255}},
        {"cut-out", {colour, 0x0000}, true, 1, 2, {8, 132, 255, 255}, {8, 132, 255, 0}},
        {"upscaled", {colour, colour}, false, 3, 6, {8, 132, 255, 255}, {8, 132, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing::internal::CaptureStdout();
        KRTexture texture(c.pixels, c.pixels.size(), 1, 2, false, c.alphaFlags, c.upscale);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(texture.albedo());
        const int height = c.upscale;
        Bytes readBack(static_cast<std::size_t>(c.width * height * 4));
        ASSERT_TRUE(texture.albedo()->readbackRGBA8(0, 0, readBack.data(), readBack.size()));
        EXPECT_EQ(Bytes(readBack.begin(), readBack.begin() + 4), c.first);
        EXPECT_EQ(Bytes(readBack.end() - 4, readBack.end()), c.last);
    }
}

TEST(LegacyTextureReadback, RGBATexturesReadBackWhatWasUploaded)
{
    KR_OPEN_GL(gl, 8, 8);
    const Bytes source = pattern();
    KRTextureRGBA texture(gl->device(), source, 16, 8, 4, false);
    EXPECT_EQ(texture.readBackRGBA(), source);
    const KRTextureRGBA grey(gl->device(), Bytes{10, 20, 30, 40}, 2, 2, 1, false);
    const Bytes readBack = grey.readBackRGBA();
    ASSERT_EQ(readBack.size(), 16u);
    EXPECT_EQ(Bytes(readBack.begin() + 12, readBack.end()), (Bytes{40, 0, 0, 255})) << "one channel reads back as red";
}

} // namespace
