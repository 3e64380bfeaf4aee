// HD terrain chains and surface materials read from a map's HD folder, and the derived relief.
#include "legacy/KRTerrainHDChains.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "legacy/KRTerrainSurfaceMaterials.h"
#include "legacy/KRTexture.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/DdsWriter.h"
#include "support/TempDirectory.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// A BC1 block of one colour (both ends equal, all indices 0).
const std::string kGreyBlock("\x10\x84\x10\x84\0\0\0\0", 8);
// A BC4 block of one value (128), and a BC3 block with alpha 200 over grey.
const std::string kHalfBC4("\x80\x80\0\0\0\0\0\0", 8);
const std::string kNormalBlock = kHalfBC4 + kHalfBC4;
const std::string kMaterialBlock = std::string("\xC8\xC8\0\0\0\0\0\0", 8) + kGreyBlock;

struct HDSwitch {
    explicit HDSwitch(bool on) : previous(KRTexture::s_hdSurfaceMaterials) { KRTexture::s_hdSurfaceMaterials = on; }
    ~HDSwitch() { KRTexture::s_hdSurfaceMaterials = previous; }
    bool previous;
};

void writeDds(const krtest::TempDirectory& folder, const std::string& name, const std::string& fourCC, std::uint32_t side,
              int mips, const std::string& block)
{
    krtest::DdsWriter(fourCC, side, side).mipCount(mips).levelsOf(block).writeTo(folder / name);
}

struct Loaded {
    int size;
    std::vector<std::vector<std::uint8_t>> chains;
    std::vector<int> levels;
    std::string log;
};

Loaded load(const std::string& folder, int count)
{
    Loaded loaded;
    testing::internal::CaptureStdout();
    loaded.size = KRTerrainHDChains::loadHDTerrainChains(folder, count, loaded.chains, loaded.levels);
    loaded.log = testing::internal::GetCapturedStdout();
    return loaded;
}

} // namespace

TEST(KRTerrainHDChains, AcceptsSquareBC1FilesOfOneSizeAndCapsShortChains)
{
    HDSwitch hd(true);
    krtest::TempDirectory folder;
    writeDds(folder, "TEX000.dds", "DXT1", 512, 10, kGreyBlock);
    writeDds(folder, "TEX001.DDS", "DXT1", 512, 6, kGreyBlock);      // short of 1 x 1
    writeDds(folder, "TEX002.dds", "DXT5", 512, 10, kMaterialBlock);  // wrong block format
    writeDds(folder, "TEX003.dds", "DXT1", 256, 9, kGreyBlock);       // another size
    writeDds(folder, "TEX004.dds", "DXT1", 2, 1, kGreyBlock);         // too small
    krtest::writeFile(folder / "TEX005.dds", "not a dds");
    writeDds(folder, "TEX006.dds", "DXT1", 512, 10, kGreyBlock);
    const Loaded loaded = load(folder.path().string(), 8);
    EXPECT_EQ(loaded.size, 512);
    EXPECT_EQ(loaded.levels, (std::vector<int>{10, 6, 0, 0, 0, 0, 10, 0}));
    std::size_t full = 0;
    for (int level = 0; level < 10; ++level) full += std::size_t(std::max(1, 128 >> level)) * std::max(1, 128 >> level) * 8;
    EXPECT_EQ(loaded.chains[0].size(), full);
    EXPECT_TRUE(loaded.chains[2].empty());
    const std::string& log = loaded.log;
    EXPECT_THAT(log, HasSubstr("HD terrain TEX002.dds skipped: terrain array is BC1, file is DXT5"));
    EXPECT_THAT(log, HasSubstr("HD terrain TEX003.dds skipped: 256x256 but the set is 512x512"));
    EXPECT_THAT(log, HasSubstr("HD terrain TEX004.dds skipped: 2x2 is not a square power of two"));
    EXPECT_THAT(log, HasSubstr("HD terrain TEX005.dds skipped: not a DDS file"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] HD terrain: 3 of 8 textures from " + folder.path().string() +
                               " at 512x512 (the rest upscaled from the RSC); 1 with a mip chain short of 1x1, far mips capped for the whole array"));
}

TEST(KRTerrainHDChains, NothingIsLoadedWithoutAFolderTheSwitchOrAUsableFile)
{
    krtest::TempDirectory folder;
    {
        HDSwitch hd(false);
        writeDds(folder, "TEX000.dds", "DXT1", 8, 1, kGreyBlock);
        const Loaded off = load(folder.path().string(), 1);
        EXPECT_EQ(off.size, 0);
        EXPECT_THAT(off.log, HasSubstr("not used: HD Surface Materials is off"));
    }
    HDSwitch hd(true);
    EXPECT_EQ(load("", 1).size, 0);
    const Loaded missing = load((folder / "absent").string(), 1);
    EXPECT_THAT(missing.log, HasSubstr("[V2MapRscFile] HD terrain folder does not exist: "));
    const Loaded none = load(folder.path().string(), 0);
    EXPECT_THAT(none.log, HasSubstr("[V2MapRscFile] No usable HD terrain textures in "));
    const Loaded one = load(folder.path().string(), 1);
    EXPECT_EQ(one.size, 8);
    EXPECT_THAT(one.log, Not(HasSubstr("rest upscaled")));
    ASSERT_EQ(one.chains.size(), 1u);
}

TEST(KRTerrainSurfaceMaterials, PairsBecomeNormalAndMaterialLayers)
{
    HDSwitch hd(true);
    krtest::TempDirectory folder;
    writeDds(folder, "TEX000_normal.dds", "ATI2", 8, 4, kNormalBlock);
    writeDds(folder, "TEX000_material.dds", "DXT5", 8, 3, kMaterialBlock);
    writeDds(folder, "TEX003_normal.dds", "ATI2", 8, 4, kNormalBlock);       // no material
    writeDds(folder, "TEX004_normal.dds", "DXT1", 8, 4, kGreyBlock);         // wrong format
    writeDds(folder, "TEX004_material.dds", "DXT5", 8, 4, kMaterialBlock);
    writeDds(folder, "TEX005_normal.DDS", "ATI2", 16, 5, kNormalBlock);      // another size
    writeDds(folder, "TEX005_material.DDS", "DXT5", 16, 5, kMaterialBlock);
    writeDds(folder, "TEX006_normal.dds", "ATI2", 8, 4, kNormalBlock);
    writeDds(folder, "TEX006_material.dds", "DXT5", 8, 4, kMaterialBlock);
    KRTerrainSurfaceMaterials surface;
    testing::internal::CaptureStdout();
    surface.loadHDSurfaceMaterials(folder.path().string(), 7);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("Surface material TEX003 skipped: needs both TEX003_normal and TEX003_material"));
    EXPECT_THAT(log, HasSubstr("Surface material TEX004_normal.dds skipped: expected ATI2, file is DXT1"));
    EXPECT_THAT(log, HasSubstr("Surface material TEX005_normal.DDS skipped: 16x16 but the set is 8x8"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Surface materials: 2 texture(s) from " + folder.path().string() + " at 8x8, 3 mips"));
    EXPECT_EQ(surface.slots(), (std::vector<int>{0, -1, -1, -1, -1, -1, 1}));
    EXPECT_EQ(surface.setSize(), 8);
    EXPECT_EQ(surface.mipCount(), 3);
    ASSERT_EQ(surface.layerCount(), 4);
    // Normal: red and green from the two BC4 halves, blue 0, alpha 255. Material: colour and alpha.
    EXPECT_EQ(std::vector<std::uint8_t>(surface.layers()[0].begin(), surface.layers()[0].begin() + 4),
              (std::vector<std::uint8_t>{128, 128, 0, 255}));
    EXPECT_EQ(surface.layers()[1][3], 200);
    EXPECT_EQ(surface.layers()[0].size(), std::size_t(64 + 16 + 4) * 4);

    KRRhiNullDevice device({});
    surface.createSurfaceMaterialArray(device);
    ASSERT_NE(surface.array(), nullptr);
    EXPECT_EQ(surface.array()->desc().depth, 4);
    EXPECT_EQ(surface.array()->desc().mipLevels, 3);
    EXPECT_EQ(surface.array()->desc().format, KRRhiFormat::RGBA8);
    EXPECT_EQ(surface.array()->desc().sampler.wrapS, 0);
}

TEST(KRTerrainSurfaceMaterials, ReliefIsDerivedForTexturesWithoutAuthoredOrHDMaps)
{
    const std::vector<std::uint8_t> flat(128 * 128 * 4, 100);
    KRTerrainSurfaceMaterials surface;
    surface.loadHDSurfaceMaterials("", 3);
    surface.deriveTerrainRelief({flat, flat, flat}, {false, true, false}, 0.0f);
    EXPECT_EQ(surface.firstDerivedSlot(), 255) << "relief 0 derives nothing";
    EXPECT_EQ(surface.layerCount(), 0);

    testing::internal::CaptureStdout();
    surface.deriveTerrainRelief({flat, flat, flat}, {false, true, false}, 1.5f);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Terrain relief 1.5: derived 2 normal layer(s) at 128x128 in "));
    EXPECT_THAT(log, HasSubstr(", 1 HD tile(s) left flat"));
    EXPECT_EQ(surface.slots(), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(surface.firstDerivedSlot(), 0);
    EXPECT_EQ(surface.setSize(), 128);
    EXPECT_EQ(surface.mipCount(), 8);
    EXPECT_EQ(surface.layers()[0][0], 128) << "a flat texture derives a flat normal";
}

TEST(KRTerrainSurfaceMaterials, TexturesPastTheSlotTableStayFlat)
{
    // 300 textures, the first 200 with HD chains (flat, and cheap to test): 200 .. 255 derive, the
    // rest lie past the table.
    const std::vector<std::vector<std::uint8_t>> copies(300, std::vector<std::uint8_t>(128 * 128 * 4, 90));
    std::vector<bool> hdChains(300, false);
    std::fill(hdChains.begin(), hdChains.begin() + 200, true);
    KRTerrainSurfaceMaterials surface;
    surface.loadHDSurfaceMaterials("", 300);
    testing::internal::CaptureStdout();
    surface.deriveTerrainRelief(copies, hdChains, 1.0f);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("derived 56 normal layer(s) at 128x128"));
    EXPECT_THAT(log, HasSubstr(", 200 HD tile(s) left flat, 44 past the 255-slot table left flat"));
    EXPECT_EQ(surface.layerCount(), 56);
    EXPECT_EQ(surface.slotOf(200), 0);
    EXPECT_EQ(surface.slotOf(255), 55);
    EXPECT_EQ(surface.slotOf(256), -1);
    EXPECT_EQ(surface.slotOf(199), -1);
}

TEST(KRTerrainSurfaceMaterials, DerivedSlotsFollowTheAuthoredOnesAtTheSetSize)
{
    HDSwitch hd(true);
    krtest::TempDirectory folder;
    writeDds(folder, "TEX000_normal.dds", "ATI2", 8, 4, kNormalBlock);
    writeDds(folder, "TEX000_material.dds", "DXT5", 8, 4, kMaterialBlock);
    writeDds(folder, "TEX003_normal.dds", "ATI2", 8, 4, kNormalBlock);   // its material is missing
    KRTerrainSurfaceMaterials surface;
    testing::internal::CaptureStdout();
    surface.loadHDSurfaceMaterials(folder.path().string(), 4);
    const std::vector<std::vector<std::uint8_t>> copies(4, std::vector<std::uint8_t>(128 * 128 * 4, 100));
    surface.deriveTerrainRelief(copies, {false, false, true, false}, 1.0f);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Surface material TEX003 skipped: needs both TEX003_normal and TEX003_material"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Terrain relief 1: derived 2 normal layer(s) at 8x8 in "));
    EXPECT_THAT(log, HasSubstr(" ms, beside 1 authored, 1 HD tile(s) left flat\n"));
    // Texture 0 is authored (layers 0 and 1); textures 1 and 3 derive slots 1 and 2 (layers 2 and 3).
    EXPECT_EQ(surface.slots(), (std::vector<int>{0, 1, -1, 2}));
    EXPECT_EQ(surface.firstDerivedSlot(), 1);
    EXPECT_EQ(surface.setSize(), 8) << "derived layers take the authored size";
    EXPECT_EQ(surface.mipCount(), 4);
    ASSERT_EQ(surface.layerCount(), 4);
    EXPECT_EQ(surface.layers()[3].size(), std::size_t(64 + 16 + 4 + 1) * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(surface.layers()[3].begin(), surface.layers()[3].begin() + 4),
              (std::vector<std::uint8_t>{128, 128, 255, 255}))
        << "a flat texture derives a flat normal";
}
