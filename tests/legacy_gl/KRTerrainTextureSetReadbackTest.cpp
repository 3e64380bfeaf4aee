// The terrain texture array and the surface material array on a real OpenGL device: every layer and
// level reads back as the CPU decodes its chain.
#include "GLTestContext.h"
#include "legacy/KRBCDecode.h"
#include "legacy/KRTerrainTextureSet.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint16_t> patternTexture(int salt)
{
    std::vector<std::uint16_t> pixels(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            pixels[y * 128 + x] = static_cast<std::uint16_t>((((x / 4 + salt) & 31) << 10) | ((y / 4) << 5) | ((x + y + salt) / 8 & 31));
    return pixels;
}

std::size_t bc1Bytes(int side)
{
    const std::size_t blocks = static_cast<std::size_t>((side + 3) / 4);
    return blocks * blocks * 8;
}

} // namespace

TEST(KRTerrainTextureSetReadback, EveryLayerAndLevelReadsBackAsTheCPUDecode)
{
    KR_OPEN_GL(gl, 8, 8);
    if (!gl->device().caps().bcTextures) KR_DISPLAY_MISSING("BC1 textures are not supported");
    KRTerrainTextureSet set;
    set.beginConversion(32, true);
    for (int salt = 0; salt < 3; ++salt) set.addTexture(patternTexture(salt * 5));
    set.createTextureArray(gl->device());
    ASSERT_NE(set.textureArray(), nullptr);
    for (int layer = 0; layer < 3; ++layer) {
        std::size_t offset = 0;
        for (int level = 0; level < set.commonMipCount(); ++level) {
            const int side = std::max(1, 32 >> level);
            const auto expected = KRBCDecode::decodeLevel("DXT1", set.chains()[layer].data() + offset, bc1Bytes(side), side, side);
            offset += bc1Bytes(side);
            std::vector<std::uint8_t> read(expected.size());
            ASSERT_TRUE(set.textureArray()->readbackRGBA8(level, layer, read.data(), read.size())) << layer << "/" << level;
            for (std::size_t i = 0; i < read.size(); ++i)
                ASSERT_NEAR(read[i], expected[i], 1) << "layer " << layer << " level " << level << " byte " << i;
        }
    }
}

TEST(KRTerrainTextureSetReadback, DerivedReliefLayersReadBackAsStored)
{
    KR_OPEN_GL(gl, 8, 8);
    KRTerrainTextureSet set;
    set.beginConversion(16, false);
    set.addTexture(patternTexture(1));
    set.addTexture(patternTexture(9));
    set.surfaceMaterials().loadHDSurfaceMaterials("", 2);
    set.surfaceMaterials().deriveTerrainRelief(set.rgbaCopies(), set.hdFlags(), 1.0f);
    set.createTextureArray(gl->device());
    const KRTerrainSurfaceMaterials& surface = set.surfaceMaterials();
    ASSERT_NE(surface.array(), nullptr);
    ASSERT_EQ(surface.layerCount(), 2);
    for (int layer = 0; layer < 2; ++layer) {
        std::vector<std::uint8_t> read(128 * 128 * 4);
        ASSERT_TRUE(surface.array()->readbackRGBA8(0, layer, read.data(), read.size()));
        const auto& stored = surface.layers()[layer];
        EXPECT_TRUE(std::equal(read.begin(), read.end(), stored.begin())) << "layer " << layer;
    }
}
